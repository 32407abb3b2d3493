#pragma once
// The waits for the answers of eBay's Finding and Trading APIs and of the discount search.
// Each one waits for the request queued under key, takes its record out of the queue and
// decides whether the answer is usable. A usable answer is left parsed in doc (status
// WAIT_OK). Passing faults of the page or the service are retried by queueing the same call
// again, ahead of the calls queued behind it, and waiting for the new key; eBay's verdicts on
// the search itself are final. Every failure the user should know of is in the event log
// when the wait returns, so callers look at the status only.
//
// status: WAIT_OK, WAIT_NOKEY (no answer came), WAIT_CANCELLED (no answer came because the
// user stopped), WAIT_ERROR (the transfer failed, the page was unusable or eBay reported an
// error). The scheduler is kicked on every way out; a stop seen during the wait stays set
// in g_UserCancel for the caller.
#include "common/xml.h"

#include <QSet>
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

// Calls queued together whose answers are taken as they finish: the pages of a search, the
// articles of a refresh, the subtrees of the category update. A call that must be sent again
// stays in the set under its new key, queued ahead of the calls behind it, and the answers of
// the others are taken meanwhile: one call's retry never holds up the rest of the set, whose
// untaken answers would otherwise fill the finished list until nothing starts any more.
struct AnswerSet {
    // The calls not answered yet.
    QStringList keys;
    // The wait's own memory: calls sent again whose earlier attempt already decided a stop.
    QSet<QString> stopDecided;

    void add(const QString& key);
    bool isEmpty() const { return keys.isEmpty(); }
    // Drops the records and answers of the calls left (a run that stops reading them).
    void drop();
};

// Whichever call of the set answers first, checked like a single call; its key leaves the
// set. WAIT_NOKEY once no call of the set is left; a wait that gives up empties the set.
void s_WaitForAnyFINDINGAPIresponse(AnswerSet& calls, XmlDocument& doc, qint16& status, qint32 folderId,
                                    QString& articleNo, QString& commandString);
void s_WaitForAnyAPIresponse(AnswerSet& calls, XmlDocument& doc, qint16& status, qint32 folderId,
                             QString& articleNo, QString& commandString);

// The discount search (f_PROMOrequest). Its entries belong to no article and no folder (-1).
void s_WaitForPROMOresponse(const QString& key, XmlDocument& doc, qint16& status);
