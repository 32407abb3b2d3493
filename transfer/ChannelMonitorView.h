#pragma once
// What the transfer monitor reads of the HTTP channel pool, one snapshot per channel. The
// pool implements it beside TransferChannels (the monitor finds it there) or registers a
// separate view. Read-only: the monitor never changes a channel.
#include <QString>

struct ChannelMonitorRow {
    QString key;         // the record the channel carries; "" while the channel is idle
    QString url;         // the address of the channel's current request, as the component gives it
    QString stateText;   // the component's text for the channel's state
    bool chunked = false;  // the answer arrives in chunks: its total size is not known
};

class ChannelMonitorView {
public:
    virtual ~ChannelMonitorView() = default;
    // The size of the channel table (its upper bound + 1); channels count from 0.
    virtual int channelCount() const = 0;
    virtual ChannelMonitorRow channelRow(int channel) const = 0;
};

// Registers the view the monitor reads (not owned); nullptr falls back to the channel pool
// of the running transfer engine when that pool offers the view.
void setChannelMonitorView(const ChannelMonitorView* view);
// The view in use, or nullptr when there is none.
const ChannelMonitorView* channelMonitorView();
