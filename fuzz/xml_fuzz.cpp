// The XML layer and its getters over any text: a document that loads serialises to a text
// that loads to the same document; one that does not gives a reason and a position inside
// the text. The first line of the input is the path the getters look for.
#include "fuzzsupport.h"

#include "common/xml.h"
#include "common/xmlgetters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const QString input = QString::fromUtf8(fuzz::bytes(data, size));
    const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
    const QString path = lineEnd < 0 ? QStringLiteral("a") : input.left(lineEnd);
    const QString text = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    XmlDocument doc;
    if (!doc.loadXML(text)) {
        const XmlParseError& e = doc.parseError();
        FUZZ_CHECK(e.reason.endsWith(QStringLiteral("\r\n")) && e.reason.size() > 2, e.reason);
        FUZZ_CHECK(e.filepos >= 0 && e.filepos <= qMax<qint64>(text.size(), 1),
                   QStringLiteral("position %1 in a text of %2").arg(e.filepos).arg(text.size()));
        FUZZ_CHECK(doc.documentElement().isNull(), QStringLiteral("a failed load left a document"));
        return 0;
    }
    FUZZ_CHECK(!doc.documentElement().isNull(), QStringLiteral("loaded without a root"));

    // What xml() writes loads again, and from then on stays the same. (Text of nothing but
    // whitespace written as references comes out as raw whitespace, which the parser drops on
    // the next load: the first round may lose it, later rounds must not change anything.)
    const QString serialised = doc.xml();
    XmlDocument again;
    FUZZ_CHECK(again.loadXML(serialised), again.parseError().reason + serialised);
    const QString second = again.xml();
    XmlDocument third;
    FUZZ_CHECK(third.loadXML(second), third.parseError().reason + second);
    FUZZ_CHECK(third.xml() == second, second + QStringLiteral("\n---\n") + third.xml());
    FUZZ_CHECK(third.text() == again.text(), QStringLiteral("the text changed"));

    const XmlNodeList byName = doc.getElementsByTagName(path);
    const XmlNodeList byNameAgain = again.getElementsByTagName(path);
    FUZZ_CHECK(byName.length() == byNameAgain.length(), path);
    for (qint32 i = 0; i < byName.length() && i < 8; ++i) {
        const XmlNode n = byName.item(i);
        (void)n.nodeName();
        (void)n.xml();
        (void)n.selectNodes(path).length();
        (void)n.selectSingleNode(path).text();
        (void)f_GetXMLNodeTextByIndex(n, path, i);
        (void)f_GetXMLAttributeValue(n, path);
        const XmlNamedNodeMap attributes = n.attributes();
        (void)attributes.getNamedItem(path).text();
    }
    (void)f_GetXMLListItemText(byName, path, 0);
    (void)f_GetXMLListAttribute(byName, path, 0);
    (void)doc.selectNodes(path).length();
    return 0;
}
