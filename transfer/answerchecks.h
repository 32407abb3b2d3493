#pragma once
// The waits for the answers of eBay's Finding and Trading APIs and of the discount search.
// Each one waits for the request queued under key, takes its record out of the queue and
// decides whether the answer is usable. A usable answer is left parsed in doc (status
// WAIT_OK). Passing faults of the page or the service are retried by queueing the same call
// again and waiting for the new key; eBay's verdicts on the search itself are final. Every
// failure the user should know of is in the event log when the wait returns, so callers
// look at the status only.
//
// status: WAIT_OK, WAIT_NOKEY (no answer came), WAIT_CANCELLED (no answer came because the
// user stopped), WAIT_ERROR (the transfer failed, the page was unusable or eBay reported an
// error). The scheduler is kicked on every way out; a stop seen during the wait stays set
// in g_UserCancel for the caller.
#include "common/xml.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Finding API calls (f_FINDINGAPIrequest). articleNo and commandString receive the record's
// values; folderId and the article number go with every event-log entry. Measures the
// clock difference to eBay (g_PCTimeDiff) from every answer that parses.
void s_WaitForFINDINGAPIresponse(const QString& key, XmlDocument& doc, qint16& status, qint32 folderId,
                                 QString& articleNo, QString& commandString);

// Trading API calls (f_APIrequest): item refresh and category update. Arguments as above.
// typoSearchInDesc: the running search is a typing-error search in descriptions too, so eBay's
// "too complex" is the search's own fault and final rather than a passing one.
void s_WaitForAPIresponse(const QString& key, XmlDocument& doc, qint16& status, qint32 folderId,
                          QString& articleNo, QString& commandString, bool typoSearchInDesc = false);

// The same for a set of Trading calls queued together, whose answers are taken as they
// finish: waits for whichever of keys answers first and takes its key out of keys (a call
// that is retried is then waited for alone). WAIT_NOKEY once no call of the set is left.
void s_WaitForAnyAPIresponse(QStringList& keys, XmlDocument& doc, qint16& status, qint32 folderId,
                             QString& articleNo, QString& commandString);

// The discount search (f_PROMOrequest). Its entries belong to no article and no folder (-1).
void s_WaitForPROMOresponse(const QString& key, XmlDocument& doc, qint16& status);
