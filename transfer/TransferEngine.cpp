/*
 * Holds the engine pointer the rest of the program reaches through transferEngine(), counts busy
 * channels by the transfer mode of the queue records they carry, and turns the stop button and a
 * given-up transfer into queue changes. The QPointer clears itself when the engine is destroyed,
 * so transferEngine() then returns nullptr.
 */
#include "transfer/TransferEngine.h"

#include "common/files.h"
#include "core/inetlog.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "transfer/TransferChannels.h"
#include "transfer/TransferUi.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QPointer>

namespace {
QPointer<TransferEngine> g_engine;
}

TransferEngine* transferEngine()
{
    return g_engine.data();
}

TransferEngine::TransferEngine(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TransferEngine"));
    // A later engine replaces an earlier one here.
    g_engine = this;
    // Every transfer-log line ends with the number of busy channels.
    setBusyChannelCounter([] {
        const TransferEngine* engine = transferEngine();
        return engine ? int(engine->f_CountOpenHTTPPorts()) : 0;
    });
}

TransferEngine::~TransferEngine() = default;

void TransferEngine::setChannels(std::unique_ptr<TransferChannels> channels)
{
    m_channels = std::move(channels);
}

qint32 TransferEngine::f_CountOpenHTTPPorts(qint32& lRunningAPIcalls, qint32& lRunningSHOPPINGcalls,
                                            qint32& lRunningPROMOcalls, qint32& lRunningFINDINGAPIcalls) const
{
    // The four counters are zeroed first, so they read 0 even when there are no channels or no
    // queue.
    lRunningAPIcalls = lRunningSHOPPINGcalls = lRunningPROMOcalls = lRunningFINDINGAPIcalls = 0;
    if (!m_channels)
        return 0;
    const QStringList keys = m_channels->busyKeys();
    // With the queue released no record can be looked up, so only the total is given.
    if (g_DLbuffer.released())
        return qint32(keys.size());
    clsDLbuffer& queue = g_DLbuffer.get();
    for (const QString& key : keys) {
        // A channel whose record was cleared away still counts as busy.
        if (!queue.Exists(key))
            continue;
        switch (queue.Item(key)->TransferMode) {
        case TM_TRADING_API: ++lRunningAPIcalls; break;
        case TM_SHOPPING_API: ++lRunningSHOPPINGcalls; break;
        case TM_FINDING_API: ++lRunningFINDINGAPIcalls; break;
        case TM_PROMO: ++lRunningPROMOcalls; break;
        default: break;
        }
    }
    // The total counts every busy channel, also those whose record is gone or of another mode, so
    // it can exceed the sum of the four counters.
    return qint32(keys.size());
}

qint32 TransferEngine::f_CountOpenHTTPPorts() const
{
    qint32 a = 0, s = 0, p = 0, f = 0;
    return f_CountOpenHTTPPorts(a, s, p, f);
}

void TransferEngine::STOPclick()
{
    if (!g_DLbuffer.released() && g_DLbuffer->CountBuffer() > 0)
        s_STOPAllInetTranfer(true);
    g_UserCancel = true;
    emit cancelRequested();
}

void TransferEngine::s_GiveUpTransfer(const QString& key)
{
    if (g_DLbuffer.released() || !g_DLbuffer->Exists(key))
        return;
    clsDLbuffer& queue = g_DLbuffer.get();
    const auto rec = queue.Item(key);
    if (rec->TransferMode == TM_PICTURE) {
        queue.Remove(key);
        // Marks the row; a viewer waiting for this picture closes, which may stop everything.
        if (m_ui)
            m_ui->pictureFailed(rec->ArticleNo);
    } else if (isCounterKind(rec->TransferMode)) {
        queue.Remove(key);
    } else {
        // The record stays in the queue marked finished and its key is listed as finished, so the
        // consumer waiting on it takes it with its error.
        rec->Finished = true;
        queue.AddFinishedKey(key);
    }
}
