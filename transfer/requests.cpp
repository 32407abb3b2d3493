/*
 * Turns transfer requests into records in the shared queue g_DLbuffer and blocks callers until
 * their answers finish. Every request wrapper goes through queueRecord, which adds the record and
 * calls PushNextDownload. The waits run a local event loop, woken by queue changes, engine cancels
 * or a heartbeat, and take answers out of the queue's finished list. A process-wide count of
 * awaited keys lets PushNextDownload start awaited calls even when unclaimed answers have reached
 * its limit. s_STOPAllInetTranfer halts the channels, clears the queue and resets g_UserCancel.
 */
#include "transfer/requests.h"

#include "core/globalobjects.h"
#include "core/globals.h"
#include "transfer/TransferChannels.h"
#include "transfer/TransferEngine.h"
#include "transfer/TransferUi.h"
#include "transfer/clsDLbuffer.h"
#include "common/files.h"
#include "core/inetlog.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QEventLoop>

#include <algorithm>
#include <QTimer>

namespace {

// How often a wait looks again without being woken (for cancel flags set elsewhere).
constexpr int kHeartbeatMs = 10;

// When the queue has been released, no record is added and "" comes back, but the scheduler is
// still kicked.
QString queueRecord(const QString& URL, qint32 mode, const QString& ArticleNo, const QString& CommandString,
                    qint16 Prio, const QString& APIXMLInput, const QString& APICallName, qint16 APISiteID,
                    qint32 APICompatibilityLevel, qint16 APIRetries)
{
    QString key;
    if (!g_DLbuffer.released())
        key = g_DLbuffer->Add(URL, mode, ArticleNo, CommandString, Prio, APIXMLInput, APICallName, APISiteID,
                              APICompatibilityLevel, APIRetries);
    PushNextDownload();
    return key;
}

// The keys the running waits wait for, each with the number of waits for it (waits nest).
QHash<QString, int>& awaitedKeys()
{
    // A function-local static, created on first use and shared by all waits, nested ones included.
    static QHash<QString, int> keys;
    return keys;
}

// Marks keys as waited for while it lives.
class AwaitedKeys {
public:
    explicit AwaitedKeys(const QStringList& keys) : m_keys(keys)
    {
        for (const QString& k : m_keys)
            ++awaitedKeys()[k];
    }
    ~AwaitedKeys()
    {
        QHash<QString, int>& all = awaitedKeys();
        for (const QString& k : m_keys) {
            const auto it = all.find(k);
            // A key leaves only with its last waiter: two nested waits on key A count 2, the inner
            // wait's end leaves 1, so A stays awaited until the outer wait ends too.
            if (it != all.end() && --it.value() <= 0)
                all.erase(it);
        }
    }
    // A copy would decrement the same keys twice in the two destructors.
    AwaitedKeys(const AwaitedKeys&) = delete;
    AwaitedKeys& operator=(const AwaitedKeys&) = delete;

private:
    const QStringList m_keys;
};

// True only for a record still queued that has neither started nor finished, which is what the
// finished-key limit can hold back.
bool waitingToStart(const QString& key)
{
    if (g_DLbuffer.released() || !g_DLbuffer->Exists(key))
        return false;
    const auto rec = g_DLbuffer->Item(key);
    return !rec->Downloading && !rec->Finished;
}

} // namespace

QSet<QString> f_AwaitedKeys()
{
    const QHash<QString, int>& all = awaitedKeys();
    // Returns a copy of the keys, so later waits starting or ending do not change a set already
    // handed out.
    return QSet<QString>(all.keyBegin(), all.keyEnd());
}

QString f_INETrequest(const QString& URL, qint32 TransferMode, const QString& ArticleNo,
                      const QString& CommandString, qint16 Prio, const QString& APIXMLInput)
{
    if (g_UserCancel)
        return QString();
    // Prio is clamped to 0..2, so 5 becomes 2 and -1 becomes 0.
    return queueRecord(URL, TransferMode, ArticleNo, CommandString, qint16(qBound(0, int(Prio), 2)), APIXMLInput,
                       QString(), 0, 0, 0);
}

QString f_FINDINGAPIrequest(const QString& APIXMLInput, const QString& APICallName, qint16 APISiteID,
                            qint32 APICompatibilityLevel, const QString& ArticleNo,
                            const QString& CommandString, qint16 APIRetries, qint16 Prio)
{
    if (g_UserCancel || g_Closing)
        return QString();
    return queueRecord(QString(), TM_FINDING_API, ArticleNo, CommandString, Prio, APIXMLInput, APICallName,
                       APISiteID, APICompatibilityLevel, APIRetries);
}

QString f_APIrequest(const QString& APIXMLInput, const QString& APICallName, qint16 APISiteID,
                     qint32 APICompatibilityLevel, const QString& ArticleNo,
                     const QString& CommandString, qint16 APIRetries, qint16 Prio)
{
    if (g_UserCancel)
        return QString();
    return queueRecord(QString(), TM_TRADING_API, ArticleNo, CommandString, qint16(qBound(0, int(Prio), 2)),
                       APIXMLInput, APICallName, APISiteID, APICompatibilityLevel, APIRetries);
}

QString f_PROMOrequest(const QString& APIXMLInput, qint32 APIRetries)
{
    if (g_UserCancel)
        return QString();
    // Retries are clamped into the qint16 range, so 40000 becomes 32767.
    return queueRecord(QString(), TM_PROMO, QString(), QString(), 0, APIXMLInput, QString(), 0, 0,
                       qint16(qBound<qint32>(-32768, APIRetries, 32767)));
}

QString f_WaitForDownloadFinishedKey(const QString& key, bool* cancelled)
{
    // An empty key becomes an empty list, for which none_of is true, so the loop leaves on its
    // first pass.
    return f_WaitForAnyFinishedKey(key.isEmpty() ? QStringList() : QStringList{key}, cancelled);
}

QString f_WaitForAnyFinishedKey(const QStringList& keys, bool* cancelled)
{
    QString result;
    bool wasCancelled = false;
    if (!g_DLbuffer.released()) {
        // Registered before the scheduler is kicked, so PushNextDownload already exempts these
        // keys. Registration ends on every way out of this block.
        const AwaitedKeys awaited(keys);
        // A call held back before anybody waited for it (the limit of answers nobody has
        // picked up) may start now.
        if (std::any_of(keys.begin(), keys.end(), [](const QString& k) { return waitingToStart(k); }))
            PushNextDownload();
        QEventLoop loop;
        QTimer heartbeat;
        heartbeat.setInterval(kHeartbeatMs);
        // The heartbeat wakes the loop because g_UserCancel can be set without any of the signals
        // firing.
        QObject::connect(&heartbeat, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&g_DLbuffer.get(), &clsDLbuffer::changed, &loop, &QEventLoop::quit);
        if (TransferEngine* engine = transferEngine())
            QObject::connect(engine, &TransferEngine::cancelRequested, &loop, &QEventLoop::quit);
        for (;;) {
            // The program may have shut the queue down while this wait handled events.
            if (g_DLbuffer.released())
                break;
            clsDLbuffer& queue = g_DLbuffer.get();
            // An answer that is ready is taken even after a stop.
            result = queue.TakeFirstFinishedKeyOf(keys);
            if (!result.isEmpty())
                break;
            // All records gone without an answer counts as a cancel only if g_UserCancel is
            // already set.
            if (std::none_of(keys.begin(), keys.end(), [&queue](const QString& k) { return queue.Exists(k); })) {
                wasCancelled = g_UserCancel;
                break;
            }
            if (g_UserCancel) {
                wasCancelled = true;
                break;
            }
            // Started only once the wait actually blocks, so an answer that is already there costs
            // no timer.
            if (!heartbeat.isActive())
                heartbeat.start();
            loop.exec();
        }
        // Giving up, this wait was the only one to take the answers: their records and keys
        // go now, and an answer arriving later finds no record and is dropped by the channel.
        if (result.isEmpty())
            s_DropTransfers(keys);
    }
    // Freed channels are refilled; on an empty queue this stops everything, which clears
    // g_UserCancel through the stop button.
    PushNextDownload();
    // Restored after PushNextDownload, which on an empty queue stops everything and clears the
    // flag.
    if (wasCancelled)
        g_UserCancel = true;
    if (cancelled)
        *cancelled = wasCancelled;
    return result;
}

// DropFinishedKey runs even when the record is gone, so a key left in the finished list is cleared
// as well.
void s_DropTransfers(const QStringList& keys)
{
    if (g_DLbuffer.released())
        return;
    clsDLbuffer& queue = g_DLbuffer.get();
    for (const QString& k : keys) {
        if (queue.Exists(k))
            queue.Remove(k);
        queue.DropFinishedKey(k);
    }
}

QString f_WaitForINETtransfer(const QString& URL, QString& ErrorText)
{
    // Clears a stop left from an earlier call, otherwise f_INETrequest would refuse and return ""
    // at once.
    g_UserCancel = false;
    ErrorText.clear();
    const QString key = f_INETrequest(URL, TM_HTML, QString(), QString(), 1, QString());
    bool cancelled = false;
    if (f_WaitForDownloadFinishedKey(key, &cancelled).isEmpty()) {
        ErrorText = cancelled || g_UserCancel ? QStringLiteral("Abbruch durch Benutzer")
                                              : QStringLiteral("Fehler beim Warten auf Seite");
        return QString();
    }
    // A taken key whose record has since been removed yields this error rather than an empty page.
    if (g_DLbuffer.released() || !g_DLbuffer->Exists(key)) {
        ErrorText = QStringLiteral("Fehler beim Warten auf Seite");
        return QString();
    }
    const auto rec = g_DLbuffer->Item(key);
    // The page is still returned next to an error. For example ErrorCode 5 with "Transfer could
    // not be started" gives "Transfer could not be started (#5)".
    if (!rec->ErrorMsg.isEmpty())
        ErrorText = rec->ErrorMsg + QStringLiteral(" (#") + QString::number(rec->ErrorCode) + QStringLiteral(")");
    const QString page = rec->Site;
    // The record is removed once the page is copied, since this caller is the only one reading it.
    g_DLbuffer->Remove(key);
    return page;
}

void s_STOPAllInetTranfer(bool ShowStatus)
{
    TransferEngine* engine = transferEngine();
    TransferUi* ui = engine ? engine->ui() : nullptr;
    TransferChannels* channels = engine ? engine->channels() : nullptr;
    if (ShowStatus && ui)
        ui->s_ShowStatusText(QStringLiteral("Die Übertragung wird abgebrochen, bitte warten ..."));
    // Channels stop before the queue is cleared, and g_UserCancel is reset only after everything,
    // so requests made after the stop are accepted again.
    if (channels) {
        channels->stopTimeoutCheck();
        channels->stopAll();
    }
    if (!g_DLbuffer.released())
        g_DLbuffer->Clear();
    if (ui) {
        ui->s_ResetLoadingThumbs();
        ui->s_SetStopButton(false);
    }
    g_UserCancel = false;
    if (ShowStatus && ui)
        ui->s_ShowStatusText(QStringLiteral("Die Übertragung wurde abgebrochen."));
    f_AddLogFile(QStringLiteral("<<< TRANSFER STOPPED >>>"));
}
