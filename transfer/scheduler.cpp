#include "transfer/scheduler.h"

#include "core/globalobjects.h"
#include "transfer/TransferChannels.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "common/files.h"
#include "core/inetlog.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

namespace {

// Answers not yet picked up; beyond this nothing new is started.
constexpr qint32 kMaxFinishedKeys = 50;
constexpr qint32 kMaxTradingCalls = 1;
constexpr qint32 kMaxFindingCalls = 1;
constexpr qint32 kMaxShoppingCalls = 6;
constexpr qint32 kMaxPromoCalls = 3;
// Every channel outside Trading and Shopping calls counts here.
constexpr qint32 kMaxGeneralChannels = 20;

// The log line of a refusal, or "" when the record's kind may start.
QString refusal(qint32 mode, qint32 busy, qint32 api, qint32 shopping, qint32 promo, qint32 finding)
{
    switch (mode) {
    case TM_TRADING_API:
        return api >= kMaxTradingCalls ? QStringLiteral("Alle API-Kanäle belegt: raus") : QString();
    case TM_FINDING_API:
        return finding >= kMaxFindingCalls ? QStringLiteral("Alle API Kanäle belegt: raus") : QString();
    case TM_SHOPPING_API:
        return shopping >= kMaxShoppingCalls ? QStringLiteral("Alle SHOPPING-Kanäle belegt: raus") : QString();
    case TM_PROMO:
        return promo >= kMaxPromoCalls ? QStringLiteral("Alle PROMO-Kanäle belegt: raus") : QString();
    default:
        return busy - api - shopping >= kMaxGeneralChannels ? QStringLiteral("Alle SHOPPING-Kanäle belegt: raus")
                                                              : QString();
    }
}

} // namespace

void PushNextDownload()
{
    if (g_DLbuffer.released())
        return;
    clsDLbuffer& queue = g_DLbuffer.get();
    // Normally one pass; a record that no channel could take is completed as failed and the
    // next one gets its chance in the same call.
    for (;;) {
        if (queue.CountBuffer() == 0) {
            s_STOPAllInetTranfer(false);
            return;
        }
        QString key;
        if (queue.CountFinishedKeys() >= kMaxFinishedKeys) {
            // The answers nobody has picked up hold back new transfers, but never one that a
            // wait waits for: only its answer lets that wait go on, and the waits are what
            // empties the list.
            key = queue.GetNextDownloadKeyOf(f_AwaitedKeys());
            if (key.isEmpty()) {
                f_AddLogFile(QStringLiteral("Lastausgleich: voll"));
                return;
            }
        }
        TransferEngine* engine = transferEngine();
        if (!engine || !engine->channels())
            return;
        qint32 api = 0, shopping = 0, promo = 0, finding = 0;
        const qint32 busy = engine->f_CountOpenHTTPPorts(api, shopping, promo, finding);

        if (key.isEmpty())
            key = queue.GetNextDownloadKey();
        if (key.isEmpty()) {
            f_AddLogFile(QStringLiteral("Kein weiterer Download vorhanden..."));
            return;
        }
        const QString refused = refusal(queue.Item(key)->TransferMode, busy, api, shopping, promo, finding);
        if (!refused.isEmpty()) {
            f_AddLogFile(refused);
            return;
        }
        f_AddLogFile(QStringLiteral("Beauftrage nächsten Download"));
        if (engine->channels()->start(key))
            return;
        if (g_DLbuffer.released())
            return;
        if (queue.Exists(key)) {
            const auto rec = queue.Item(key);
            rec->Downloading = false;
            if (rec->ErrorCode == 0 && rec->ErrorMsg.isEmpty()) {
                rec->ErrorCode = 5;
                rec->ErrorMsg = QStringLiteral("Transfer could not be started");
            }
            engine->s_GiveUpTransfer(key);
        }
    }
}
