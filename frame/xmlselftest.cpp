/*
 * Self-test of the XML parser, run once at start-up. f_TestXMLParser parses a test document and
 * checks for its "tag1" node. s_FixXMLDriver turns a failure into a runtime error, with the
 * parser's reason attached when there is one.
 */
#include "frame/xmlselftest.h"

#include "common/xml.h"
#include "core/runtimeerror.h"

namespace {
const QString kTestDocument = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><tag1>OK</tag1>");
} // namespace

bool f_TestXMLParser(const QString& document, QString* reason)
{
    XmlDocument doc;
    if (!doc.loadXML(document)) {
        if (reason)
            *reason = doc.parseError().reason.trimmed();
        return false;
    }
    // Fewer than one "tag1" node counts as a failure, even though the document parsed.
    if (doc.selectNodes(QStringLiteral("tag1")).length() < 1) {
        if (reason)
            *reason = QStringLiteral("tag1 fehlt");
        return false;
    }
    return true;
}

bool f_TestXMLParser()
{
    return f_TestXMLParser(kTestDocument, nullptr);
}

void s_FixXMLDriver(const std::function<bool(QString* reason)>& selfTest)
{
    QString reason;
    // A missing self-test counts as passed, and so does a passing one; either returns without a
    // report.
    if (!selfTest || selfTest(&reason))
        return;
    RuntimeError error;
    error.description = QStringLiteral("XML-Parser Selbsttest fehlgeschlagen");
    // The description is "…fehlgeschlagen" alone when the test gave no reason, otherwise that
    // text, ": " and the reason.
    if (!reason.isEmpty())
        error.description += QStringLiteral(": ") + reason;
    error.source = QStringLiteral("pugixml");
    s_HandleRuntimeError(QStringLiteral("s_FixXMLDriver"), QString(), error);
}

void s_FixXMLDriver()
{
    s_FixXMLDriver([](QString* reason) { return f_TestXMLParser(kTestDocument, reason); });
}
