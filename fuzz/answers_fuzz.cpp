// An answer as the channel hands it over: decoded by the charset it names, loaded, and read
// the way the answer checks read it, ending in the event log and its text form. Input:
// header lines, NUL, the body's bytes. The first header byte's low bit picks UTF-8 whatever
// is named (as for Trading), else the charset named (as for the rest).
#include "fuzzsupport.h"

#include "common/cp1252.h"
#include "common/numbers.h"
#include "common/xml.h"
#include "common/xmlgetters.h"
#include "core/clsErrorPool.h"
#include "core/recipetext.h"
#include "transfer/dispatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 2);
    const QString headers = cp1252::decode(p[0]);
    const bool utf8Always = !p[0].isEmpty() && (p[0].at(0) & 1);
    (void)f_AnswerCharset(headers, cp1252::decode(p[1]));
    QByteArray utf8;
    const QString text = f_DecodeAnswer(p[1], headers, utf8Always, &utf8);
    FUZZ_CHECK(!text.startsWith(QChar(0xFEFF)), text);
    FUZZ_CHECK(utf8.isEmpty() || QString::fromUtf8(utf8) == text, text);

    XmlDocument doc;
    const bool loaded = doc.loadXML(text);
    if (!utf8.isEmpty()) {
        // The bytes load to the very document the text loads to, or fail the same way.
        XmlDocument fromBytes;
        FUZZ_CHECK(fromBytes.loadUtf8(utf8) == loaded, text);
        FUZZ_CHECK(fromBytes.parseError().reason == doc.parseError().reason, text);
        FUZZ_CHECK(fromBytes.parseError().filepos == doc.parseError().filepos, text);
        FUZZ_CHECK(fromBytes.xml() == doc.xml(), text);
    }
    if (!loaded)
        return 0;
    clsErrorPool log;
    const QString id = f_GetXMLListItemText(doc.getElementsByTagName(QStringLiteral("ms:errorMessage/error/errorId")),
                                            QString(), 0);
    const XmlNode root = doc.documentElement();
    const QString rootId = f_GetXMLListItemText(root.selectNodes(QStringLiteral("error/errorId")), QString(), 0);
    QString ack = f_GetXMLListItemText(doc.getElementsByTagName(QStringLiteral("Ack")), QString(), 0);
    if (ack.isEmpty())
        ack = f_GetXMLListItemText(doc.getElementsByTagName(QStringLiteral("ack")), QString(), 0);
    const XmlNodeList findingErrors = doc.getElementsByTagName(QStringLiteral("errorMessage/error"));
    const QString message = f_GetXMLListItemText(findingErrors, QStringLiteral("message"), 0);
    const QString entryText = QStringLiteral("API: ") + f_ReplaceEntitiesByText(message) + QStringLiteral(" (#") +
                              QString::number(f_AnswerLong(id + rootId)) + QStringLiteral(")");
    log.Add(entryText, MSGTYPE_ERROR, QStringLiteral("4711"), 0);
    const XmlNodeList errors = doc.getElementsByTagName(QStringLiteral("Errors"));
    for (qint32 i = 0; i < errors.length() && i < 16; ++i) {
        const XmlNode e = errors.item(i);
        const QString code = e.selectSingleNode(QStringLiteral("ErrorCode")).text();
        const QString longMessage = e.selectSingleNode(QStringLiteral("LongMessage")).text();
        log.Add(QStringLiteral("API: ") + longMessage + QStringLiteral(" (#") +
                    QString::number(f_IsAnswerLong(code) ? f_AnswerLong(code) : -1) + QStringLiteral(")"),
                ack == QLatin1String("Warning") ? MSGTYPE_WARNING : MSGTYPE_ERROR);
    }
    log.RequestDebugReport(doc.xml(), QString(), QStringLiteral("4711"), 0);
    const QString logText = f_MakeTextLogLines(log, true);
    FUZZ_CHECK(logText.contains(entryText), logText);
    FUZZ_CHECK(log.DebugSite() == doc.xml(), QStringLiteral("the debug report lost the answer"));
    return 0;
}
