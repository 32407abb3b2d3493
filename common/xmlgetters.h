#pragma once
// The getters through which the answer parsers read values: a missing element, attribute or
// list entry gives "" instead of an error.
#include "common/xml.h"

#include <QString>
#include <QtGlobal>

// The text of the index-th node (from 0) that the path selects from the node; "" for an empty
// path, an empty selection or an index beyond it.
QString f_GetXMLNodeTextByIndex(const XmlNode& node, const QString& path, qint32 index);
// The named attribute's value; "" when the node or the attribute is missing.
QString f_GetXMLAttributeValue(const XmlNode& node, const QString& attributeName);
// The named attribute of the list's index-th node; "" when either is missing.
QString f_GetXMLListAttribute(const XmlNodeList& list, const QString& attributeName, qint32 index);
// Empty path: the text of the list's index-th node. Otherwise the text of the first node the
// path selects from that node. "" when nothing is there.
QString f_GetXMLListItemText(const XmlNodeList& list, const QString& path, qint32 index);
