#include "common/xmlgetters.h"

// An index beyond the selection gives "" like an empty selection: the callers' loops run to
// lengths they read themselves, and a stale one must not bring the parse down.

QString f_GetXMLNodeTextByIndex(const XmlNode& node, const QString& path, qint32 index)
{
    if (path.isEmpty())
        return QString();
    // The first node is the first in document order either way; it is found without
    // listing the others.
    if (index == 0)
        return node.selectSingleNode(path).text();
    return node.selectNodes(path).item(index).text();
}

QString f_GetXMLAttributeValue(const XmlNode& node, const QString& attributeName)
{
    return node.attributes().getNamedItem(attributeName).text();
}

QString f_GetXMLListAttribute(const XmlNodeList& list, const QString& attributeName, qint32 index)
{
    return f_GetXMLAttributeValue(list.item(index), attributeName);
}

QString f_GetXMLListItemText(const XmlNodeList& list, const QString& path, qint32 index)
{
    const XmlNode node = list.item(index);
    if (path.isEmpty())
        return node.text();
    // The first node the path selects, found without listing the others.
    return node.selectSingleNode(path).text();
}
