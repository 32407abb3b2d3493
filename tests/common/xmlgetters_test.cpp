/*
 * Tests for the XML getter helpers, run against one small document parsed in the fixture. The
 * checks read list items' text by path and index, read a node's text by selection index, and read
 * attribute values. Every missing node, out-of-range index, empty list or null node yields an
 * empty string.
 */
#include "common/xmlgetters.h"

#include <gtest/gtest.h>

namespace {

class XmlGetters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Item 1 holds two pic elements and item 2 two sellers, so the tests can tell a first
        // match from an indexed selection.
        ASSERT_TRUE(doc.loadXML("<r>"
                                "<item><id>1</id><price cur=\"EUR\">2.50</price><pic>a</pic><pic>b</pic></item>"
                                "<item><id>2</id><seller><name>s</name><score>7</score></seller>"
                                "<seller><name>t</name></seller></item>"
                                "</r>"));
        items = doc.getElementsByTagName("item");
        ASSERT_EQ(items.length(), 2);
    }
    XmlDocument doc;
    XmlNodeList items;
};

} // namespace

TEST_F(XmlGetters, ListItemText)
{
    struct Case {
        QString path;
        int index;
        QString text;
    };
    // An empty path gives the item's whole text with child texts joined: "1"+"2.50"+"a"+"b" =
    // "12.50ab"; indices 2 and -1 fall outside the two items.
    const Case cases[] = {
        {"", 0, "12.50ab"},
        {"", 1, "2s7t"},
        {"id", 1, "2"},
        {"pic", 0, "a"},            // two matches: the first
        {"seller/name", 1, "s"},
        {"missing", 0, ""},
        {"price", 1, ""},
        {"", 2, ""},                 // beyond the list
        {"id", 2, ""},
        {"id", -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_GetXMLListItemText(items, c.path, c.index), c.text) << c.path.toStdString() << " " << c.index;
    EXPECT_EQ(f_GetXMLListItemText(XmlNodeList(), "", 0), "");
    EXPECT_EQ(f_GetXMLListItemText(doc.getElementsByTagName("none"), "id", 0), "");
}

TEST_F(XmlGetters, NodeTextByIndex)
{
    const XmlNode second = items.item(1);
    struct Case {
        QString path;
        int index;
        QString text;
    };
    // Index picks the nth node the path selects, so "seller" at 1 is the second seller's text "t".
    const Case cases[] = {
        {"seller", 1, "t"},
        {"seller", 0, "s7"},          // child elements' text included
        {"seller", 2, ""},            // beyond the selection
        {"", 0, ""},
        {"nothing", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f_GetXMLNodeTextByIndex(second, c.path, c.index), c.text) << c.path.toStdString() << " " << c.index;
    EXPECT_EQ(f_GetXMLNodeTextByIndex(doc.documentElement(), "item/pic", 1), "b");
    EXPECT_EQ(f_GetXMLNodeTextByIndex(XmlNode(), "item", 0), "");
}

TEST_F(XmlGetters, Attributes)
{
    const XmlNode price = items.item(0).selectSingleNode("price");
    EXPECT_EQ(f_GetXMLAttributeValue(price, "cur"), "EUR");
    EXPECT_EQ(f_GetXMLAttributeValue(price, "missing"), "");
    EXPECT_EQ(f_GetXMLAttributeValue(XmlNode(), "cur"), "");
    // An attribute node has no attributes of its own, so any lookup on it gives "".
    EXPECT_EQ(f_GetXMLAttributeValue(price.attributes().getNamedItem("cur"), "x"), "");

    const XmlNodeList prices = doc.getElementsByTagName("price");
    EXPECT_EQ(f_GetXMLListAttribute(prices, "cur", 0), "EUR");
    // Only item 1 has a price, so the list holds one node and index 1 is beyond it.
    EXPECT_EQ(f_GetXMLListAttribute(prices, "cur", 1), "");
    EXPECT_EQ(f_GetXMLListAttribute(prices, "nope", 0), "");
    EXPECT_EQ(f_GetXMLListAttribute(XmlNodeList(), "cur", 0), "");
}
