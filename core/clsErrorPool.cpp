/*
 * Collects the log entries of the current action in the order they are added, each stamped with
 * the current time and counted as critical when its type is MSGTYPE_ERROR. RequestDebugReport
 * notes the first request after Clear together with Count() at that moment, so it points at the
 * entry added last before it. f_MakeTextLogLines walks the entries from 1 to Count() and can mark
 * that entry with "!". Clear resets the entries and the request but keeps m_DebugDate.
 */
#include "core/clsErrorPool.h"

#include "core/globalobjects.h"
#include "core/runtimeerror.h"
#include "common/datetime.h"
#include "platform/clock.h"


namespace {

// The platform's "now" has whole seconds; the log and the debug report show them so.
DateValue nowValue()
{
    const QDateTime now = Clock::now();
    const QTime t = now.time();
    // Building a new time from the hour, minute and second drops any fraction, so 10:11:12.750
    // becomes 10:11:12.
    return datevalue::fromDateTime(QDateTime(now.date(), QTime(t.hour(), t.minute(), t.second())));
}

} // namespace

QString clsErrorPool::DebugDate() const
{
    return f_DefaultDateTimeText(m_DebugDate);
}

void clsErrorPool::RequestDebugReport(const QString& Site, const QString& URL, const QString& ArticleNo,
                                      qint32 lngFolder)
{
    // Later requests are ignored until Clear resets this flag.
    if (m_DebugAlreadyRequested)
        return;
    m_DebugURL = URL;
    m_DebugSite = Site;
    m_DebugDate = nowValue();
    m_DebugArticleNo = ArticleNo;
    // With three entries logged the request points at entry 3; with none it is 0, which no log
    // line matches.
    m_DebugMsgNumber = Count();
    m_DebugFolder = lngFolder;
    m_DebugAlreadyRequested = true;
}

void clsErrorPool::Add(const QString& strErrMsg, qint32 intMsgType, const QString& ArticleNo, qint32 lFolderID)
{
    auto entry = std::make_unique<clsErrorItem>();
    entry->setErrorDate(nowValue());
    entry->setErrorType(intMsgType);
    entry->setErrorMsg(strErrMsg);
    entry->setErrorArticleNo(ArticleNo);
    entry->setErrorFolder(lFolderID);
    m_entries.push_back(std::move(entry));
    // Only type 3 counts, so IsErrMaxReached turns true at the tenth such entry.
    if (intMsgType == MSGTYPE_ERROR)
        ++m_criticalCount;
}

void clsErrorPool::Clear()
{
    m_entries.clear();
    m_DebugURL.clear();
    m_DebugSite.clear();
    m_DebugAlreadyRequested = false;
    m_DebugArticleNo.clear();
    m_DebugMsgNumber = 0;
    m_DebugAlreadySent = false;
    m_criticalCount = 0;
    // After Clear the folder reads -1, while a new pool starts at 0.
    m_DebugFolder = -1;
}

const clsErrorItem* clsErrorPool::Item(qint64 Index) const
{
    // Positions count from 1; 0 or Count()+1 is reported through s_HandleRuntimeError and gives
    // null.
    if (Index < 1 || Index > qint64(m_entries.size())) {
        s_HandleRuntimeError(QStringLiteral("clsErrorItem.Item"), QString(),
                             rterr::subscript());
        return nullptr;
    }
    return m_entries[size_t(Index - 1)].get();
}

clsErrorItem* clsErrorPool::Item(qint64 Index)
{
    // Reuses the const overload's range check and failure report.
    return const_cast<clsErrorItem*>(std::as_const(*this).Item(Index));
}

QString f_ErrorTypeWord(qint32 msgType)
{
    switch (msgType) {
    case MSGTYPE_INFO:
        return QStringLiteral("Info");
    case MSGTYPE_WARNING:
        return QStringLiteral("Warnung");
    case MSGTYPE_ERROR:
        return QStringLiteral("Fehler");
    default:
        // An unknown type yields an empty word, so its log line reads "... () text".
        return QString();
    }
}

QString f_MakeTextLogLines(const clsErrorPool& pool, bool bMarkDebugMsg)
{
    QString out;
    for (qint32 i = 1; i <= pool.Count(); ++i) {
        const clsErrorItem* entry = pool.Item(i);
        // The mark goes before the number, as in "!3. 08.12.2026 ...".
        if (i == pool.DebugMsgNumber() && bMarkDebugMsg)
            out += QLatin1Char('!');
        // The fixed pattern ignores the locale, unlike DebugDate.
        out += QString::number(i) + QLatin1String(". ")
            + datevalue::toDateTime(entry->ErrorDate()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
            + QLatin1String(" (") + f_ErrorTypeWord(entry->ErrorType()) + QLatin1String(") ")
            + entry->ErrorMsg();
        // The bracketed article number is added only when the entry has one.
        if (!entry->ErrorArticleNo().isEmpty())
            out += QLatin1String(" [") + entry->ErrorArticleNo() + QLatin1Char(']');
        out += QLatin1String("\r\n");
    }
    return out;
}

QString f_MakeTextLogLines(bool bMarkDebugMsg)
{
    return f_MakeTextLogLines(*g_ErrorPool, bMarkDebugMsg);
}
