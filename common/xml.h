#pragma once
// The XML layer every answer parser reads through: a DOM document, node lists and nodes over
// pugixml, with the operations and path rules the program relies on.
//
// - XmlDocument::loadXML parses the text as UTF-8 whatever its declaration says (the text is
//   already decoded; loadUtf8 takes it as UTF-8 bytes) and refuses a document without exactly
//   one root element, and whatever a conforming parser refuses that pugixml lets pass: a lone "&", an undefined entity, a
//   repeated attribute, a character XML does not allow, stray markup in the document type
//   declaration. xml() of a loaded document loads again to the same document.
// - getElementsByTagName takes a name or a "/" path of names, the first may carry a namespace
//   prefix that is matched literally ("ms:errorMessage/error/errorId"); it returns, in document
//   order, every element ending such a path wherever the path starts. Names are case-sensitive.
// - selectNodes/selectSingleNode take XPath relative to the node; plain child paths
//   ("a/b/c") are walked directly, other expressions are compiled once and reused.
// - text is all descendant character data, concatenated.
// Nodes and lists keep their document alive, so they stay valid after the document object is
// gone or has loaded another text. A null node answers every question with "" or nothing.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

class XmlNodeList;
class XmlNamedNodeMap;
struct XmlElementIndex;

class XmlNode {
public:
    XmlNode() = default;

    bool isNull() const;
    explicit operator bool() const { return !isNull(); }

    // Element or attribute name as written, prefix included.
    QString nodeName() const;
    // Character data of the node and all its descendants; an attribute's value.
    QString text() const;
    XmlNodeList selectNodes(const QString& path) const;
    XmlNode selectSingleNode(const QString& path) const;
    XmlNamedNodeMap attributes() const;
    // The node serialised.
    QString xml() const;

private:
    friend class XmlDocument;
    friend class XmlNodeList;
    friend class XmlNamedNodeMap;
    friend class XmlFields;
    XmlNode(std::shared_ptr<const pugi::xml_document> doc, pugi::xml_node node);
    XmlNode(std::shared_ptr<const pugi::xml_document> doc, pugi::xml_attribute attr);
    XmlNode(std::shared_ptr<const pugi::xml_document> doc, const pugi::xpath_node& node);

    std::shared_ptr<const pugi::xml_document> m_doc;
    pugi::xml_node m_node;
    pugi::xml_attribute m_attr;
};

class XmlNodeList {
public:
    XmlNodeList() = default;

    qint32 length() const { return static_cast<qint32>(m_nodes.size()); }
    // 0-based; a null node outside the list.
    XmlNode item(qint32 index) const;

private:
    friend class XmlNode;
    friend class XmlDocument;
    friend class XmlFields;
    XmlNodeList(std::shared_ptr<const pugi::xml_document> doc, std::vector<pugi::xpath_node> nodes);

    std::shared_ptr<const pugi::xml_document> m_doc;
    std::vector<pugi::xpath_node> m_nodes;
};

class XmlNamedNodeMap {
public:
    XmlNamedNodeMap() = default;

    qint32 length() const;
    // The attribute of that name (case-sensitive), or a null node.
    XmlNode getNamedItem(const QString& name) const;

private:
    friend class XmlNode;
    XmlNamedNodeMap(std::shared_ptr<const pugi::xml_document> doc, pugi::xml_node element);

    std::shared_ptr<const pugi::xml_document> m_doc;
    pugi::xml_node m_element;
};

// Paths read together from many nodes of one shape, such as the fields of the items of an
// answer page. The paths are split once; XmlFields then finds the first node of every plain
// child path ("a/b/c") of one node in a single walk over its children, and over the children
// of those a path goes on into, instead of one search per path. Any other expression is
// answered as the node's own selection answers it.
class XmlPathSet {
public:
    explicit XmlPathSet(const QStringList& paths);

    qsizetype size() const { return qsizetype(m_paths.size()); }

private:
    friend class XmlFields;
    // The paths' steps as a tree: an edge per step name, and at each node the paths ending there.
    struct Edge {
        quint32 hash;
        std::string name;
        qint32 to;
        qint32 next;  // the next edge of the same step in the same slot, -1 after the last
    };
    static constexpr size_t kSlots = 32;
    struct Step {
        std::vector<Edge> edges;
        std::array<qint32, kSlots> bySlot;  // the first edge of each slot of name hashes, -1 for none
        std::vector<qint32> ending;
        Step() { bySlot.fill(-1); }
    };
    std::vector<Step> m_steps;
    QStringList m_paths;
    std::vector<bool> m_plain;
};

class XmlFields {
public:
    // Reads every path of the set from the node. The set must outlive the fields.
    XmlFields(const XmlPathSet& paths, const XmlNode& node);

    // node.selectSingleNode(path of the field), and whether there is one.
    XmlNode node(qsizetype field) const;
    bool has(qsizetype field) const;
    // node.selectSingleNode(path).text(), without a node object in between.
    QString text(qsizetype field) const;
    // The same text (empty where there is none) written into the given string, whose storage
    // is used again when it is large enough and not shared: for texts read on the spot
    // (numbers, codes), so that the fields of a page of items need no new string each.
    void text(qsizetype field, QString& into) const;
    // node.selectNodes(path of the field).
    XmlNodeList nodes(qsizetype field) const;

private:
    void walk(const pugi::xml_node& from, qint32 step);

    const XmlPathSet& m_set;
    XmlNode m_node;
    // The first node of each field, null where there is none.
    QVarLengthArray<pugi::xml_node, 32> m_first;
    // Every node found, with its field, in document order.
    QVarLengthArray<std::pair<qint32, pugi::xml_node>, 48> m_found;
};

struct XmlParseError {
    // 0 after a good load.
    qint32 errorCode = 0;
    // The parser's reason for a failed load, ending in CR LF; "" after a good load.
    QString reason;
    // 1-based character position of the fault in the text (whole characters, never past the
    // text's last one), 0 when unknown.
    qint64 filepos = 0;
};

class XmlDocument {
public:
    XmlDocument();

    // Parses the text; false, with parseError() telling why, when it is no well-formed
    // document with exactly one root element. A failed load leaves an empty document.
    bool loadXML(const QString& text);
    // The same for text received as UTF-8: loads what loadXML(QString::fromUtf8(bytes)) loads,
    // and fails as it fails, without converting valid UTF-8 to a text and back.
    bool loadUtf8(const QByteArray& bytes);
    const XmlParseError& parseError() const { return m_error; }

    // The document as a node (selecting "tag1" from it finds the root element <tag1>).
    XmlNode node() const;
    XmlNode documentElement() const;
    XmlNodeList getElementsByTagName(const QString& pattern) const;
    XmlNodeList selectNodes(const QString& path) const { return node().selectNodes(path); }
    XmlNode selectSingleNode(const QString& path) const { return node().selectSingleNode(path); }
    QString text() const { return node().text(); }
    // The serialised document, declaration included when the text had one.
    QString xml() const;

private:
    // The checks of loadXML on the text's UTF-8; textSize is the text's length in characters,
    // or -1 to count it from the bytes should a fault need a position.
    bool load(std::string_view utf8, qsizetype textSize);
    const XmlElementIndex& elementIndex() const;

    std::shared_ptr<pugi::xml_document> m_doc;
    XmlParseError m_error;
    // The document's elements by name: made by the first lookup by name, since the answer
    // checks ask for several names in turn, and dropped by the next load.
    mutable std::shared_ptr<const XmlElementIndex> m_elements;
};
