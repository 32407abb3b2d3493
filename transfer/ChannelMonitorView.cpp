/*
 * Keeps the registered monitor view. When none is registered, it falls back to the running
 * engine's channel pool if that pool implements the view.
 */
#include "transfer/ChannelMonitorView.h"

#include "transfer/TransferChannels.h"
#include "transfer/TransferEngine.h"

namespace {
const ChannelMonitorView* g_view = nullptr;
}

void setChannelMonitorView(const ChannelMonitorView* view)
{
    g_view = view;
}

const ChannelMonitorView* channelMonitorView()
{
    if (g_view)
        return g_view;
    if (TransferEngine* engine = transferEngine())
        return dynamic_cast<const ChannelMonitorView*>(engine->channels());
    return nullptr;
}
