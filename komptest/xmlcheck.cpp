/*
 * Runs a small UTF-8 document through pugixml and reports the parser's error text, a not-found
 * note, or the text inside the first tag1 element.
 */
#include "komptest/xmlcheck.h"

#include <pugixml.hpp>

namespace komptest {

namespace {
void appendText(const pugi::xml_node& node, std::string& out)
{
    for (const pugi::xml_node& child : node.children()) {
        // Text and CDATA are gathered in document order, recursing into child elements; comments
        // and other node kinds add nothing.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, out);
    }
}
} // namespace

QString xmlCheckResult(const QByteArray& document)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(document.constData(), size_t(document.size()), pugi::parse_default | pugi::parse_declaration,
                        pugi::encoding_utf8);
    if (!parsed)
        return QString::fromUtf8(parsed.description());
    // The XPath "tag1" is relative to the document node, so it matches only a root element named
    // tag1.
    const pugi::xpath_node_set found = doc.select_nodes("tag1");
    if (found.empty())
        return QStringLiteral("Element not found");
    std::string text;
    appendText(found.first().node(), text);
    return QString::fromStdString(text);
}

QString f_XmlCheck()
{
    return xmlCheckResult(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><tag1>XML-CHECK PASSED</tag1>"));
}

} // namespace komptest
