#pragma once
// The event log of one user action, and the one debug-report request it may carry.
#include "common/datevalue.h"
#include "core/clsErrorItem.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// The message types of an entry.
enum : qint32 {
    MSGTYPE_INFO = 1,
    MSGTYPE_WARNING = 2,
    MSGTYPE_ERROR = 3,  // the only type that counts as critical
};

class clsErrorPool {
public:
    clsErrorPool() = default;
    clsErrorPool(const clsErrorPool&) = delete;
    clsErrorPool& operator=(const clsErrorPool&) = delete;

    qint32 DebugMsgNumber() const { return m_DebugMsgNumber; }
    qint32 DebugFolder() const { return m_DebugFolder; }
    QString DebugArticleNo() const { return m_DebugArticleNo; }
    QString DebugSite() const { return m_DebugSite; }
    QString DebugURL() const { return m_DebugURL; }
    // The time of the last request in the locale's short date and long time.
    QString DebugDate() const;
    DateValue DebugDateValue() const { return m_DebugDate; }
    bool DebugAlreadyRequested() const { return m_DebugAlreadyRequested; }
    bool DebugAlreadySent() const { return m_DebugAlreadySent; }
    void DebugReportSent() { m_DebugAlreadySent = true; }
    // Only the first request after Clear is kept; it points at the entry added last.
    void RequestDebugReport(const QString& Site, const QString& URL, const QString& ArticleNo, qint32 lngFolder);
    void Add(const QString& strErrMsg, qint32 intMsgType, const QString& ArticleNo = QString(),
             qint32 lFolderID = 0);
    // Starts a new action: no entries, no request, not sent. The time of the last request
    // stays for the debug report.
    void Clear();
    // Position from 1. Outside 1..Count() the failure is reported and the result is null.
    const clsErrorItem* Item(qint64 Index) const;
    clsErrorItem* Item(qint64 Index);
    qint32 Count() const { return qint32(m_entries.size()); }
    qint32 CountCriticalErrors() const { return m_criticalCount; }
    // From the tenth error on.
    bool IsErrMaxReached() const { return m_criticalCount > 9; }

private:
    std::vector<std::unique_ptr<clsErrorItem>> m_entries;
    QString m_DebugURL;
    QString m_DebugSite;  // the exchange text or the offending answer
    bool m_DebugAlreadyRequested = false;
    DateValue m_DebugDate = 0;
    QString m_DebugArticleNo;
    qint32 m_DebugMsgNumber = 0;
    bool m_DebugAlreadySent = false;
    qint32 m_criticalCount = 0;
    qint32 m_DebugFolder = 0;
};

// "Info", "Warnung" or "Fehler"; "" for any other type.
QString f_ErrorTypeWord(qint32 msgType);

// The text form of the log for the debug report: one CR LF-ended line per entry,
// "3. 08.12.2026 10:11:12 (Fehler) text [article]", the requested entry marked with a
// leading "!" when bMarkDebugMsg is set.
QString f_MakeTextLogLines(const clsErrorPool& pool, bool bMarkDebugMsg);
// The same for the program's event log.
QString f_MakeTextLogLines(bool bMarkDebugMsg);
