#pragma once
// The way into the transfer engine: queue a request and get its key, wait for that request's
// answer, fetch one page, stop everything.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Each wrapper queues one record, kicks the scheduler and returns the new key; "" when it
// refuses (g_UserCancel; for Finding calls also g_Closing) or queueing failed.
QString f_INETrequest(const QString& URL, qint32 TransferMode, const QString& ArticleNo,
                      const QString& CommandString, qint16 Prio, const QString& APIXMLInput);
QString f_FINDINGAPIrequest(const QString& APIXMLInput, const QString& APICallName, qint16 APISiteID,
                            qint32 APICompatibilityLevel, const QString& ArticleNo,
                            const QString& CommandString, qint16 APIRetries, qint16 Prio);
// Prio 1 is for a call sent again, which goes ahead of the calls queued behind it.
QString f_APIrequest(const QString& APIXMLInput, const QString& APICallName, qint16 APISiteID,
                     qint32 APICompatibilityLevel, const QString& ArticleNo,
                     const QString& CommandString, qint16 APIRetries, qint16 Prio = 0);
QString f_PROMOrequest(const QString& APIXMLInput, qint32 APIRetries);

// Waits, handling window events, until the answer of the request queued under key is ready,
// takes key out of the finished list and returns it. Answers of other requests stay in the
// list for their own waiters. Returns "" when the record has gone (stop, or removed by
// someone else), the queue ran empty or the user cancelled; *cancelled then tells a cancel,
// and g_UserCancel is set again after the closing scheduler call so that the caller and
// every loop above it see the stop. Waits nest.
QString f_WaitForDownloadFinishedKey(const QString& key, bool* cancelled = nullptr);
// The same for a set of requests whose answers are taken as they come: returns the key among
// keys whose answer finished first. Keys whose records have gone are passed over; "" when
// none of them is left or the user cancelled. A wait that gives up drops the records and
// answers of all its keys, since nobody else takes them.
QString f_WaitForAnyFinishedKey(const QStringList& keys, bool* cancelled = nullptr);
// The keys that running waits wait for: the scheduler's limit of answers not picked up
// never holds them back.
QSet<QString> f_AwaitedKeys();
// Drops the records and the waiting answers of keys: calls whose answers nobody will take.
// Left behind, their answers would fill the finished list until the scheduler starts nothing.
void s_DropTransfers(const QStringList& keys);

// Fetches one page (with high priority) and waits for it. ErrorText is "" on success,
// "Abbruch durch Benutzer" after a stop, "Fehler beim Warten auf Seite" when the transfer
// vanished, or the transfer's error followed by " (#code)".
QString f_WaitForINETtransfer(const QString& URL, QString& ErrorText);

// Stops every transfer and empties the queue; ShowStatus adds the two status texts.
void s_STOPAllInetTranfer(bool ShowStatus);
