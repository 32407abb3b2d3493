/*
 * Checks XmlDocument and its node, list, path set and field types from common/xml.h. It covers
 * which texts load and which are refused, the reason text and character position given for a
 * fault, and serialisation that loads again to the same document. It also covers finding elements
 * by slash-separated names or by XPath relative to a node. Several tests compare two routes that
 * must agree: loadUtf8 against loadXML on the same text decoded, and XmlFields, which answers a
 * set of paths on one node together, against selectSingleNode and selectNodes path by path.
 * Reasons end in CR LF, and positions count QString characters from 1.
 */
#include "common/xml.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Texts of a list's items in order, so one comparison checks count, order and content at once.
QStringList texts(const XmlNodeList& list)
{
    QStringList out;
    for (int i = 0; i < list.length(); ++i)
        out << list.item(i).text();
    return out;
}

// The paths of a table of cases, in its order.
template <typename Cases>
QStringList pathsOf(const Cases& cases)
{
    QStringList out;
    for (const auto& c : cases)
        out << c.path;
    return out;
}

// An error answer whose root carries the ms prefix and holds two unprefixed error elements.
const char* kErrorAnswer =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<ms:errorMessage xmlns:ms=\"http://www.ebay.com/marketplace/services\" "
    "xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
    "<error><errorId>11002</errorId><domain>Security</domain><severity>Error</severity>"
    "<message>Authentication failed : Invalid Application: x</message></error>"
    "<error><errorId>2000</errorId><message>second</message></error>"
    "</ms:errorMessage>";

} // namespace

// selectNodes on the document starts above the root, so a bare root name finds the root itself. A
// successful load leaves the reason empty.
TEST(Xml, SelfTestDocumentLoads)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?><tag1>OK</tag1>"));
    EXPECT_EQ(doc.parseError().reason, "");
    const XmlNodeList found = doc.selectNodes("tag1");
    ASSERT_EQ(found.length(), 1);
    EXPECT_EQ(found.item(0).text(), "OK");
    EXPECT_EQ(doc.documentElement().nodeName(), "tag1");
}

// Each text lacks exactly one root element: it is empty, blank, unclosed, has two roots, has text
// or CDATA outside the root, or has a declaration that stands alone, comes late or is repeated.
TEST(Xml, RefusesWhatIsNoSingleRootedDocument)
{
    const char* bad[] = {"", "   ", "<a>", "<a/><b/>", "<a></b>", "text<a/>", "<a/>text", "<a><![CDATA[x]]></a><![CDATA[y]]>",
                         "<?xml version='1.0'?>", "<a/><?xml version='1.0'?>", "<?xml version='1.0'?><?xml version='1.0'?><a/>"};
    for (const char* text : bad) {
        XmlDocument doc;
        EXPECT_FALSE(doc.loadXML(QString::fromUtf8(text))) << text;
        // Every refusal must give a reason, ending in CR LF like the parser's own messages, and
        // must leave no root element behind.
        EXPECT_FALSE(doc.parseError().reason.isEmpty()) << text;
        EXPECT_TRUE(doc.parseError().reason.endsWith("\r\n")) << text;
        EXPECT_TRUE(doc.documentElement().isNull()) << text;
    }
}

// pugixml keeps these as they stand; a conforming parser refuses them, with its reason and the
// position of the fault.
TEST(Xml, RefusesWhatIsNotWellFormed)
{
    struct Case {
        const char* text;
        const char* reason;
        qint64 filepos;
    };
    // filepos is the 1-based character of the fault: in <a>x & y</a> the ampersand is character 6.
    const Case cases[] = {
        {"<a>x & y</a>", "Whitespace is not allowed at this location.\r\n", 6},
        {"<a>x &y</a>", "A semi colon character was expected.\r\n", 6},
        {"<a>&1;</a>", "A name was started with an invalid character.\r\n", 4},
        {"<a>&nbsp;</a>", "Reference to undefined entity 'nbsp'.\r\n", 4},
        {"<a b=\"&foo;\"/>", "Reference to undefined entity 'foo'.\r\n", 7},
        {"<a b=\"x & y\"/>", "Whitespace is not allowed at this location.\r\n", 9},
        {"<a b=\"1\" c=\"2\" b=\"3\"/>", "Duplicate attribute.\r\n", 16},
        {"<a><b x='1' x='1'/></a>", "Duplicate attribute.\r\n", 13},
        {"<a>&#0;</a>", "Invalid unicode character.\r\n", 4},
        {"<a>&#xD800;</a>", "Invalid unicode character.\r\n", 4},
        {"<a>&#x;</a>", "A semi colon character was expected.\r\n", 4},
        {"<a>x \x0F y</a>", "An invalid character was found in text content.\r\n", 6},
        {"<a b=\"\x01\"/>", "An invalid character was found in text content.\r\n", 7},
        {"<a><!-- \x1F --></a>", "An invalid character was found in text content.\r\n", 9},
        {"<a>\xEF\xBF\xBF</a>", "An invalid character was found in text content.\r\n", 4},
        {"<!DOCTYPE a [<!Ex \"x\">]><a x=\"1\" x=\"2\"/>", "Invalid syntax for a DTD declaration.\r\n", 14},
        {"<!DOCTYPE a [<!ENTITY e \"x\"> 2><a y='&#24;'><![CDATA[ ]]></a>", "Invalid syntax for a DTD declaration.\r\n",
         30},
        {"<a>\u20AC & x</a>", "Whitespace is not allowed at this location.\r\n", 6},
        // A declaration read one way by the text scan and another by the parser must not hide
        // a reference to a forbidden character.
        {"<!DOCTYPE <?" "?>'<?'><a x='&#2;'></a>", "Invalid syntax for a DTD declaration.\r\n", 11},
        {"<!DOCTYPE <!<?" "?>\"< \">><a y=\"\" y=''></a>", "Invalid syntax for a DTD declaration.\r\n", 11},
        {"<!DOCTYPE a x'>'<!x>]><a y='1' y='2'/>", "Invalid syntax for a DTD declaration.\r\n", 0},
        {"<!DOCTYPE a[<!ENTITY <![\"]]>>><a x=\"\" x='\">]>'></a>", "Duplicate attribute.\r\n", 0},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_FALSE(doc.loadXML(text)) << c.text;
        EXPECT_EQ(doc.parseError().reason.toStdString(), c.reason) << c.text;
        // Rows with a position of 0 check only the reason.
        if (c.filepos > 0) {
            EXPECT_EQ(doc.parseError().filepos, c.filepos) << c.text;
        }
        EXPECT_TRUE(doc.documentElement().isNull()) << c.text;
    }
    // What is well-formed still loads: references of every kind, the same name on different
    // elements, markup that only looks like a reference or an attribute.
    const char* good[] = {
        "<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x20AC;</a>",
        "<a b=\"1\"><c b=\"2\"/></a>",
        "<a><![CDATA[x & y]]><!-- & --><?pi & ?></a>",
        "<a b=\"&amp;\" c='&#x41;'>t</a>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"a.dtd\" [ <!-- ] --> <?pi ]?> <!ELEMENT a (#PCDATA)> %p; ]><a/>",
        "<!DOCTYPE a><a/>",
        "<a b=\"x>y\" c=\"b='1'\"/>",
    };
    // Each text sits close to a refused one above. An internal subset holding ] in a comment and
    // in a processing instruction must not end the DOCTYPE early, and a > or a quote inside an
    // attribute value must not end the tag.
    for (const char* text : good) {
        XmlDocument doc;
        // The reason is printed with a failure to show which check refused the text.
        EXPECT_TRUE(doc.loadXML(QString::fromUtf8(text))) << text << doc.parseError().reason.toStdString();
    }
}

// What xml() writes loads again to the same document, line ends written as references included.
TEST(Xml, SerialisedDocumentLoadsToTheSame)
{
    const char* texts[] = {
        "<a>x&#13;y&#10;z</a>",
        "<a b=\"1&#13;&#10;&#9;2\">&#13;</a>",
        "<a>\r\n<!-- c --><![CDATA[x\r\ny]]></a>",
    };
    for (const char* text : texts) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(QString::fromUtf8(text))) << text;
        XmlDocument again;
        ASSERT_TRUE(again.loadXML(doc.xml())) << text;
        // A CR in text, or a tab or line end in an attribute, has to be written as a reference.
        // The XML standard turns raw ones into a line feed or a space on loading, which would make
        // the second xml() differ from the first.
        EXPECT_EQ(again.xml(), doc.xml()) << text;
        EXPECT_EQ(again.text(), doc.text()) << text;
        const XmlNode attribute = doc.documentElement().attributes().getNamedItem(QStringLiteral("b"));
        if (!attribute.isNull()) {
            XmlDocument fromAttribute;
            // The attribute's own xml() is put into a new element, so it must be a whole
            // name="value" form with its value escaped.
            ASSERT_TRUE(fromAttribute.loadXML(QStringLiteral("<a ") + attribute.xml() + QStringLiteral("/>")));
            EXPECT_EQ(fromAttribute.documentElement().attributes().getNamedItem(QStringLiteral("b")).text(),
                      attribute.text());
        }
    }
}

// The fault's position counts whole characters of the text, never past its end.
TEST(Xml, ParseErrorPositionStaysInsideTheText)
{
    // Texts with a fault after non-ASCII characters. The euro sign is three UTF-8 bytes but one
    // QString character, and U+1F600 is two QString characters, so a position counted in bytes
    // could run past the text's size.
    const QString texts[] = {
        QStringLiteral("<\u20AC"),
        QStringLiteral("<a>\u20AC\u20AC</b>"),
        QStringLiteral("<a>"),
        QStringLiteral("<a>\U0001F600"),
        QStringLiteral("<\u00E4\u00E4"),
    };
    for (const QString& text : texts) {
        XmlDocument doc;
        EXPECT_FALSE(doc.loadXML(text));
        EXPECT_GE(doc.parseError().filepos, 1) << text.toStdString();
        EXPECT_LE(doc.parseError().filepos, text.size()) << text.toStdString();
    }
    XmlDocument doc;
    EXPECT_FALSE(doc.loadXML(QStringLiteral("<\u20AC")));
    // The euro sign right after < is the fault, at character 2.
    EXPECT_EQ(doc.parseError().filepos, 2);
}

// A refused load empties the document, yet a node taken from the previous load still reads its
// text. A later good load clears the reason again.
TEST(Xml, FailedLoadLeavesEarlierNodesValid)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<a><b>kept</b></a>"));
    const XmlNode b = doc.getElementsByTagName("b").item(0);
    EXPECT_FALSE(doc.loadXML("<a/><b/>"));
    EXPECT_EQ(b.text(), "kept");
    // After the refused load, the b of the earlier document is no longer found.
    EXPECT_EQ(doc.getElementsByTagName("b").length(), 0);
    ASSERT_TRUE(doc.loadXML("<c/>"));
    EXPECT_EQ(doc.parseError().reason, "");
}

// The text is already decoded into a QString, so the declared encoding is ignored: ISO-8859-1 or
// UTF-16 in the declaration must not change how ä and € read. A leading U+FEFF is accepted.
TEST(Xml, ParsesTheTextWhateverItsDeclarationSays)
{
    const QString texts[] = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ä€</a>"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>ä€</a>"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>ä€</a>"),
        QStringLiteral("\uFEFF<a>ä€</a>"),
        QStringLiteral("<a>&#228;&#x20AC;</a>"),
    };
    for (const QString& t : texts) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(t)) << t.toStdString();
        EXPECT_EQ(doc.documentElement().text(), QStringLiteral("ä€")) << t.toStdString();
    }
    // Half of a surrogate pair is no character: it reads as "?", in a short text and in one
    // too long to convert in place.
    for (const qsizetype padding : {qsizetype(0), qsizetype(2 * 1024 * 1024)}) {
        XmlDocument doc;
        // QChar(0xD800) alone is an unpaired high surrogate. It must read as ? both in the short
        // text and when padded with 2,097,152 spaces.
        const QString text = QStringLiteral("<a>x") + QChar(0xD800) + QStringLiteral("y</a>") + QString(padding, u' ');
        ASSERT_TRUE(doc.loadXML(text)) << padding;
        EXPECT_EQ(doc.documentElement().text(), QStringLiteral("x?y")) << padding;
    }
}

// Received bytes load to exactly the document their text loads to, and fail exactly as it
// fails: same reason, same position in characters.
TEST(Xml, Utf8BytesLoadAsTheirText)
{
    // The cases include bytes that are not valid UTF-8 (a lone 0xE4, an overlong NUL, an encoded
    // surrogate, a code point past U+10FFFF), embedded NULs, one or two BOMs, and empty input.
    // QString::fromUtf8 replaces the invalid sequences, and loadUtf8 must give the same document
    // or the same refusal.
    const QByteArray cases[] = {
        "<a>plain</a>",
        "<?xml version='1.0' encoding='UTF-8'?><a x=\"\xC3\xA4\">\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80</a>",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA4</a>",  // the bytes are UTF-8 all the same
        "<a>\xE4</a>",                                                // no UTF-8: a replacement mark
        "<a>\xC0\x80 \xED\xA0\x80 \xF4\x90\x80\x80</a>",              // overlong, surrogate, past U+10FFFF
        "\xEF\xBB\xBF<a>\xC3\xA4</a>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<a/>",
        "\xEF\xBB\xBF<?xml version='1.0'?><a/>",
        QByteArray("<a>x\0y</a>", 10),
        QByteArray("<a/>\0", 5),
        "<a/><b/>",
        "\xC3\xA4\xC3\xA4<a/>",
        "<a>\xC3\xA4\xC3\xA4</b>",
        "<a>\xE4\xE4</b>",
        "<a>&nbsp;\xC3\xA4</a>",
        "",
    };
    for (const QByteArray& bytes : cases) {
        // The hex of the input names the failing case.
        SCOPED_TRACE(bytes.toHex().toStdString());
        XmlDocument fromText;
        XmlDocument fromBytes;
        const bool loaded = fromText.loadXML(QString::fromUtf8(bytes));
        EXPECT_EQ(fromBytes.loadUtf8(bytes), loaded);
        EXPECT_EQ(fromBytes.parseError().errorCode, fromText.parseError().errorCode);
        EXPECT_EQ(fromBytes.parseError().reason, fromText.parseError().reason);
        // The positions must match too, so loadUtf8 counts the fault's place in decoded
        // characters, not in bytes.
        EXPECT_EQ(fromBytes.parseError().filepos, fromText.parseError().filepos);
        EXPECT_EQ(fromBytes.xml(), fromText.xml());
        EXPECT_EQ(fromBytes.text(), fromText.text());
    }
    XmlDocument doc;
    // The declaration names ISO-8859-1 but the bytes are read as UTF-8, so the two bytes give one
    // ä, not two Latin-1 characters.
    ASSERT_TRUE(doc.loadUtf8("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA4</a>"));
    EXPECT_EQ(doc.documentElement().text(), QStringLiteral("ä"));
}

// A pattern of slash-separated names matches any element whose own name and those of its nearest
// ancestors end the pattern, at any depth, in document order. Case counts.
TEST(Xml, ElementsByTagNameFollowPathsAnywhere)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><x><a><b>1</b></a></x><a><b>2</b><c><b>no</b></c></a><B>no</B><a><b>3</b><b>4</b></a>"
                            "<deep><a><a><b>5</b></a></a></deep></r>"));
    struct Case {
        QString pattern;
        QStringList texts;
    };
    // a/b skips the b under c because its parent is c. r/a/b takes only the a elements directly
    // under r, so 1 and 5 drop out. An empty pattern or an empty step, as in a//b, matches
    // nothing.
    const Case cases[] = {
        {"b", {"1", "2", "no", "3", "4", "5"}},
        {"a/b", {"1", "2", "3", "4", "5"}},
        {"x/a/b", {"1"}},
        {"r/a/b", {"2", "3", "4"}},
        {"a/a/b", {"5"}},
        {"B", {"no"}},
        {"c/b", {"no"}},
        {"A/b", {}},
        {"nothing", {}},
        {"", {}},
        {"a//b", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(doc.getElementsByTagName(c.pattern)), c.texts) << c.pattern.toStdString();
}

// The prefix is matched as part of the name: ms:errorMessage matches and errorMessage alone does
// not. error/errorId needs no prefix, since those elements have none; their default namespace
// plays no part.
TEST(Xml, NamespacePrefixIsMatchedLiterally)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(kErrorAnswer));
    EXPECT_EQ(texts(doc.getElementsByTagName("ms:errorMessage/error/errorId")), (QStringList{"11002", "2000"}));
    EXPECT_EQ(doc.getElementsByTagName("ms:errorMessage/error/message").item(0).text(),
              "Authentication failed : Invalid Application: x");
    EXPECT_EQ(doc.getElementsByTagName("errorMessage/error").length(), 0);
    EXPECT_EQ(doc.getElementsByTagName("error/errorId").length(), 2);

    // The normal answer: default namespace only, errorMessage as a plain element.
    ASSERT_TRUE(doc.loadXML("<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
                            "<ack>Failure</ack><errorMessage><error><errorId>3</errorId></error></errorMessage>"
                            "</findItemsAdvancedResponse>"));
    // Here errorMessage has no prefix, so the prefixed path finds nothing. An error's text is all
    // its descendant text, which is 3.
    EXPECT_EQ(texts(doc.getElementsByTagName("errorMessage/error")), QStringList{"3"});
    EXPECT_EQ(doc.getElementsByTagName("ms:errorMessage/error/errorId").length(), 0);
}

// Paths are relative to the node and can be XPath with a predicate, an attribute step, or // for
// any depth. A count() expression, a broken path and an empty one select nothing.
TEST(Xml, SelectNodesTakesChildPathsRelativeToTheNode)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><item id='1'><t>one</t><p><v>1.5</v><v>2</v></p></item>"
                            "<item id='2'><t>two</t><p><v>3</v></p><p><v>4</v></p></item></r>"));
    const XmlNode r = doc.documentElement();
    struct Case {
        QString path;
        QStringList texts;
    };
    // An item's text is all its character data joined, so the first item reads one1.52.
    const Case cases[] = {
        {"item", {"one1.52", "two34"}},
        {"item/t", {"one", "two"}},
        {"item/p/v", {"1.5", "2", "3", "4"}},
        {"t", {}},
        {"item[@id='2']/p/v", {"3", "4"}},
        {"item/@id", {"1", "2"}},
        {"//v", {"1.5", "2", "3", "4"}},
        {"count(item)", {}},
        {"item[", {}},
        {"", {}},
    };
    // The node and the fields read together from it answer alike.
    const QStringList paths = pathsOf(cases);
    // XmlPathSet takes the paths once, and XmlFields answers every one of them for r; field i must
    // agree with the selections for path i.
    const XmlPathSet set(paths);
    const XmlFields fields(set, r);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(texts(r.selectNodes(c.path)), c.texts) << c.path.toStdString();
        // c.texts.value(0) is an empty string when the list is empty, so a missing node must read
        // as empty text.
        EXPECT_EQ(r.selectSingleNode(c.path).text(), c.texts.value(0)) << c.path.toStdString();
        EXPECT_EQ(texts(fields.nodes(i)), c.texts) << c.path.toStdString();
        EXPECT_EQ(fields.node(i).text(), c.texts.value(0)) << c.path.toStdString();
        EXPECT_EQ(fields.text(i), c.texts.value(0)) << c.path.toStdString();
        EXPECT_EQ(fields.has(i), !c.texts.isEmpty()) << c.path.toStdString();
    }
    EXPECT_EQ(texts(doc.selectNodes("r/item/t")), (QStringList{"one", "two"}));
    const XmlNode second = r.selectNodes("item").item(1);
    EXPECT_EQ(texts(second.selectNodes("p/v")), (QStringList{"3", "4"}));
    EXPECT_TRUE(second.selectSingleNode("missing").isNull());
}

// When the first container holds no match, the next ones are searched: g/y answers b from the
// second g rather than nothing from the first.
TEST(Xml, FirstNodeOfAChildPathIsTheFirstInDocumentOrder)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><g><x>a</x></g><g><y>b</y><yy>c</yy><y>d</y></g><g><y>e</y></g><y2>f</y2>"
                            "<h><![CDATA[<k>]]></h></r>"));
    const XmlNode r = doc.documentElement();
    struct Case {
        QString path;
        QString first;
    };
    const Case cases[] = {
        {"g/y", "b"},   // the first group has none: the next one answers
        {"g/yy", "c"},  // names are whole, not prefixes
        {"g/x", "a"},
        {"y", ""},
        {"y2", "f"},
        {"h", "<k>"},
        {"g/y/z", ""},
    };
    const QStringList paths = pathsOf(cases);
    const XmlPathSet set(paths);
    const XmlFields fields(set, r);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(r.selectSingleNode(c.path).text(), c.first) << c.path.toStdString();
        EXPECT_EQ(r.selectNodes(c.path).item(0).text(), c.first) << c.path.toStdString();
        EXPECT_EQ(fields.node(i).text(), c.first) << c.path.toStdString();
        EXPECT_EQ(fields.text(i), c.first) << c.path.toStdString();
    }
    // selectNodes gives every match across all g elements in document order: b and d from the
    // second, e from the third. The fields' list must agree.
    EXPECT_EQ(texts(r.selectNodes("g/y")), (QStringList{"b", "d", "e"}));
    EXPECT_EQ(texts(fields.nodes(paths.indexOf("g/y"))), (QStringList{"b", "d", "e"}));
}

// Many child names, each asked for by a path of its own and some paths twice: every answer
// is the one the node gives.
TEST(Xml, ManyChildNamesAndPathsAnswerAlike)
{
    QString text = QStringLiteral("<r>");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("<n%1>%1</n%1><n%1>again</n%1>").arg(i);
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(text + QStringLiteral("</r>")));
    const XmlNode r = doc.documentElement();
    QStringList paths;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i)
            paths << QStringLiteral("n%1").arg(i);
    // Field 600 asks for n300, a name the document lacks, after two rounds of the 300 names.
    paths << QStringLiteral("n300");
    const XmlPathSet set(paths);
    const XmlFields fields(set, r);
    // Fields f and f + 300 ask the same path. Both must give the number for the first match and
    // both matches in their list.
    for (qsizetype f = 0; f < 600; ++f) {
        const QString i = QString::number(f % 300);
        EXPECT_EQ(fields.text(f), i) << f;
        EXPECT_EQ(r.selectSingleNode(paths[f]).text(), i) << f;
        EXPECT_EQ(texts(fields.nodes(f)), (QStringList{i, "again"})) << f;
    }
    EXPECT_TRUE(fields.node(600).isNull());
    EXPECT_FALSE(fields.has(600));
    // A null node gives no node and an empty text for any field.
    EXPECT_TRUE(XmlFields(set, XmlNode()).node(1).isNull());
    EXPECT_EQ(XmlFields(set, XmlNode()).text(1), QString());
}

// A forbidden character is found wherever it stands in a long text, in every lane and at
// every edge of the blocks the scan tests at once, beside the tabs and line ends a text may
// hold anywhere; U+FFFF is found across a block's edge too.
TEST(Xml, ForbiddenCharacterFoundAnywhereInALongText)
{
    // The filler holds tab, line feed and CR LF, the only control characters allowed in text,
    // spread through a body of at least 300 characters.
    const QString filler = QStringLiteral("abc\tdef\nghi\r\njkl mno pqr stu vwx yz0 123 456 789 ");
    QString body;
    while (body.size() < 300)
        body += filler;
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<a>") + body + QStringLiteral("</a>")));
    // Control characters below 0x20 other than tab, LF and CR, and the non-characters U+FFFE and
    // U+FFFF, are forbidden by the XML standard.
    for (const QChar bad : {QChar(0x0F), QChar(0x01), QChar(0x1F), QChar(0xFFFF), QChar(0xFFFE)}) {
        // The bad character lands at index 3 + at of the whole text, which is position at + 4
        // counting from 1.
        for (qsizetype at = 0; at < 260; ++at) {
            QString text = body;
            text.insert(at, bad);
            const bool loaded = doc.loadXML(QStringLiteral("<a>") + text + QStringLiteral("</a>"));
            EXPECT_FALSE(loaded) << int(bad.unicode()) << " at " << at;
            EXPECT_EQ(doc.parseError().reason, QStringLiteral("An invalid character was found in text content.\r\n"))
                << int(bad.unicode()) << " at " << at;
            EXPECT_EQ(doc.parseError().filepos, at + 4) << int(bad.unicode()) << " at " << at;
        }
    }
}

// The fields read together in one walk answer exactly as a selection per path does, on
// items as odd as answers come: fields missing, repeated, only in a second container, text in
// pieces, entities, CDATA, characters beyond ASCII, comments, prefixes, nested look-alikes.
TEST(Xml, FieldsReadTogetherAnswerAsSelections)
{
    // The paths include a duplicate (title), an empty one, a wildcard, a prefixed name,
    // item/itemId that only a nested item can answer, and names no item has.
    const QStringList paths = {
        "itemId", "title", "listingInfo/startTime", "listingInfo/endTime", "sellingStatus/currentPrice",
        "paymentMethod", "shippingInfo", "shippingInfo/shippingType", "condition/conditionId", "ms:extra",
        "a/b/c", "item/itemId", "title", "", "listingInfo/*", "missing", "listingInfo/listingInfo", "xml",
    };
    const char* const items[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><item><itemId>1</itemId><title>Lampe</title><listingInfo><startTime>s</startTime>"
        "<endTime>e</endTime></listingInfo><paymentMethod>PayPal</paymentMethod></item>",
        "<item/>",
        "<item><title></title><itemId/><paymentMethod/></item>",
        // the first container lacks the field: the second one's counts
        "<item><listingInfo><endTime>e1</endTime></listingInfo><listingInfo><startTime>s2</startTime>"
        "<endTime>e2</endTime></listingInfo></item>",
        "<item><title>A &amp; B &lt;C&gt; &#228;&#x20AC; &quot;x&quot;</title><itemId>&#49;2</itemId></item>",
        "<item><title><![CDATA[<b>fett</b>]]> und <![CDATA[&amp;]]></title><itemId>9<!-- x -->9</itemId></item>",
        "<item><title>Größe 𝄞 € Ł</title><condition><conditionId>３０００</conditionId></condition></item>",
        "<item><title>vor<i>kursiv</i>nach</title><sellingStatus><currentPrice currencyId=\"USD\">1.5"
        "</currentPrice><currentPrice>2</currentPrice></sellingStatus></item>",
        "<item><paymentMethod>A</paymentMethod><itemId>1</itemId><paymentMethod>PayPal</paymentMethod>"
        "<itemId>2</itemId><paymentMethod>C</paymentMethod></item>",
        "<item><ms:extra>p</ms:extra><extra>q</extra><a><b><c>1</c></b><b><c>2</c><c>3</c></b></a>"
        "<a><b><c>4</c></b></a></item>",
        "<item><item><itemId>inner</itemId></item><itemId>outer</itemId><shippingInfo><shippingType>Flat"
        "</shippingType></shippingInfo><shippingInfo><shippingType>Free</shippingType></shippingInfo></item>",
        "<item><listingInfo><listingInfo><startTime>deep</startTime></listingInfo><x/></listingInfo></item>",
        "<item> <title> blanks kept </title>\n<itemId>\t7\t</itemId></item>",
    };
    const XmlPathSet set(paths);
    for (const char* text : items) {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML(QString::fromUtf8(text))) << text;
        // Each item is read from its root element, from the document node and from a null node, so
        // the fields must agree with the selections even where every path fails.
        for (const XmlNode& node : {doc.documentElement(), doc.node(), XmlNode()}) {
            const XmlFields fields(set, node);
            // The scratch string starts with unrelated text, so a text(i, scratch) that kept old
            // content would show.
            QString scratch = QStringLiteral("left over from before");
            for (qsizetype i = 0; i < paths.size(); ++i) {
                const XmlNode selected = node.selectSingleNode(paths[i]);
                const std::string where = std::string(text) + " / " + paths[i].toStdString();
                EXPECT_EQ(fields.has(i), !selected.isNull()) << where;
                EXPECT_EQ(fields.node(i).text(), selected.text()) << where;
                EXPECT_EQ(fields.node(i).nodeName(), selected.nodeName()) << where;
                EXPECT_EQ(fields.text(i), selected.text()) << where;
                // Null and empty must match as well, since QString compares them equal.
                EXPECT_EQ(fields.text(i).isNull(), selected.text().isNull()) << where;
                fields.text(i, scratch);
                EXPECT_EQ(scratch, selected.text()) << where;
                EXPECT_EQ(texts(fields.nodes(i)), texts(node.selectNodes(paths[i]))) << where;
            }
        }
    }
}

// A text written into a string given again keeps nothing of the text before it, and a copy
// taken of the string stays as it was.
TEST(Xml, FieldTextWrittenIntoAStringGivenAgain)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><long>a rather long text</long><short>xy</short><wide>ä</wide></r>"));
    const XmlPathSet set({"long", "short", "wide", "none"});
    const XmlFields fields(set, doc.documentElement());
    QString into;
    fields.text(0, into);
    // kept shares its data with into, so writing the next field into into must leave kept as it
    // was.
    const QString kept = into;
    fields.text(1, into);
    EXPECT_EQ(into, "xy");
    EXPECT_EQ(kept, "a rather long text");
    fields.text(2, into);
    EXPECT_EQ(into, QString::fromUtf8("ä"));
    fields.text(3, into);
    // A missing field empties the string.
    EXPECT_TRUE(into.isEmpty());
    fields.text(1, into);
    EXPECT_EQ(into, "xy");
}

// Comments and processing instructions add nothing; text, nested elements, CDATA and the decoded
// &amp; are joined in document order.
TEST(Xml, TextIsAllDescendantCharacterData)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<a>x<b>y<c>z</c></b><![CDATA[<w>]]>&amp;<!-- no --><?pi no?></a>"));
    EXPECT_EQ(doc.documentElement().text(), "xyz<w>&");
    EXPECT_EQ(doc.text(), "xyz<w>&");
    // A null node reads as empty text.
    EXPECT_EQ(XmlNode().text(), "");
}

// Names match with their case as written: currencyid does not find currencyId. The &amp; in a
// value is decoded.
TEST(Xml, AttributesByName)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<r><price currencyId=\"EUR\" Id='x &amp; y'>1.00</price></r>"));
    const XmlNode price = doc.getElementsByTagName("price").item(0);
    EXPECT_EQ(price.attributes().getNamedItem("currencyId").text(), "EUR");
    EXPECT_EQ(price.attributes().getNamedItem("Id").text(), "x & y");
    EXPECT_TRUE(price.attributes().getNamedItem("currencyid").isNull());
    EXPECT_TRUE(price.attributes().getNamedItem("none").isNull());
    EXPECT_EQ(price.attributes().length(), 2);
    // Names beyond ASCII, and long ones, are found as well.
    const QString longName = QString(70, u'q');
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<r W\u00e4hrung='EUR' %1='lang'/>").arg(longName)));
    EXPECT_EQ(doc.documentElement().attributes().getNamedItem(QStringLiteral("W\u00e4hrung")).text(), "EUR");
    EXPECT_EQ(doc.documentElement().attributes().getNamedItem(longName).text(), "lang");
    EXPECT_TRUE(XmlNode().attributes().getNamedItem("x").isNull());
}

// Whitespace-only text between elements is left out on output while the declaration is kept; a
// node's xml() gives just that element.
TEST(Xml, SerialisesTheDocument)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.loadXML("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a x=\"1\">\r\n  <b>t &amp; ä</b>\r\n</a>"));
    EXPECT_EQ(doc.xml(), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b>t &amp; ä</b></a>"));
    EXPECT_EQ(doc.getElementsByTagName("b").item(0).xml(), QStringLiteral("<b>t &amp; ä</b>"));
    XmlDocument fresh;
    // A document never loaded writes nothing.
    EXPECT_EQ(fresh.xml(), "");
}

// The list is copied out of the block and read after doc is destroyed, so its nodes must stay
// readable without their XmlDocument object.
TEST(Xml, NodesOutliveTheirDocumentObject)
{
    XmlNodeList list;
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.loadXML("<r><i>1</i><i>2</i></r>"));
        list = doc.getElementsByTagName("i");
    }
    EXPECT_EQ(texts(list), (QStringList{"1", "2"}));
    // An index past the end, or a negative one, gives a null node.
    EXPECT_TRUE(list.item(2).isNull());
    EXPECT_TRUE(list.item(-1).isNull());
}
