/*
 * Checks the tester's file helpers, registry reader and XML check by their results alone. Text is
 * encoded to one byte per character, and the log is written over an older file and into a newly
 * made folder. The tests also cover path existence, a value read back after SaveSetting wrote it,
 * and the text of tag1 taken from several documents. The registry test works on the real registry
 * file, so it first expects the value to be empty.
 */
#include "komptest/files.h"
#include "komptest/registry.h"
#include "komptest/xmlcheck.h"
#include "platform/registry.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

TEST(KomptestFiles, Cp1252OneByteACharacter)
{
    // Each character that has a single-byte code maps to exactly one byte, so the result has as
    // many bytes as the input has characters, blanks included.
    EXPECT_EQ(toCp1252(QString::fromUtf8("Schließen ä € „x“ Ÿ")), QByteArray("Schlie\xdf" "en \xe4 \x80 \x84x\x93 \x9f"));
    // Without a code: one "?" per character, also outside the basic plane.
    EXPECT_EQ(toCp1252(QString::fromUtf8("Ω😀\u0081")), QByteArray("???"));
}

TEST(KomptestFiles, TheLogIsWrittenAsItIsAndReplacesTheOldOne)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("komptest.log");
    // The older file is longer than the new text, so a write that only overwrote its start would
    // leave trailing x bytes and fail the comparison below.
    writeBytes(path, QByteArray(300, 'x'));
    ASSERT_TRUE(f_WriteLogFile(path, QString::fromUtf8("a\r\nö")));
    // The CR LF passes unchanged and the umlaut becomes one byte, so the text is encoded as it is,
    // with no line-break rewriting and no UTF-8.
    EXPECT_EQ(readBytes(path), QByteArray("a\r\n\xf6"));
    // An empty path gives false instead of writing anywhere.
    EXPECT_FALSE(f_WriteLogFile(QString(), "a"));
    // A missing folder is made; a file where the folder should be, or a folder where the log
    // should be, cannot be written.
    EXPECT_TRUE(f_WriteLogFile(tmp.filePath("none/komptest.log"), "a"));
    writeBytes(tmp.filePath("afile"), "x");
    EXPECT_FALSE(f_WriteLogFile(tmp.filePath("afile/komptest.log"), "a"));
    // mkpath makes a directory under the log's own name, so opening that path as a file has to
    // fail.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("folder/komptest.log")));
    EXPECT_FALSE(f_WriteLogFile(tmp.filePath("folder/komptest.log"), "a"));
}

TEST(KomptestFiles, PathExists)
{
    QTemporaryDir tmp;
    EXPECT_TRUE(f_PathExists(tmp.path()));
    EXPECT_FALSE(f_PathExists(QString()));
    EXPECT_FALSE(f_PathExists(tmp.filePath("nothing")));
}

TEST(KomptestRegistry, ReadsWhatKobrintaWrote)
{
    // Reader and writer share one file, so what SaveSetting stores is what readRegistryValue sees.
    EXPECT_EQ(kobrintaRegistryFile(), registryFilePath());
    EXPECT_EQ(readRegistryValue(kobrintaRegistryFile(), "Kobrinta4", "settings", "InstDir"), "");
    SaveSetting("Kobrinta4", "settings", "InstDir", QString::fromUtf8("/opt/jürgen/kobrinta4"));
    // The same key under another section, so the read below must match the section and not just
    // the key.
    SaveSetting("Kobrinta4", "other", "InstDir", "/wrong");
    EXPECT_EQ(readRegistryValue(kobrintaRegistryFile(), "Kobrinta4", "settings", "InstDir"),
              QString::fromUtf8("/opt/jürgen/kobrinta4"));
}

struct XmlCase {
    const char* document;
    const char* result; // nullptr: the parser's reason, whatever its words
};

class XmlCheck : public ::testing::TestWithParam<XmlCase> {};

TEST_P(XmlCheck, GivesTheTextOfTag1)
{
    const XmlCase c = GetParam();
    const QString r = xmlCheckResult(c.document);
    if (c.result) {
        EXPECT_EQ(r, c.result);
    } else {
        // A broken document must report the parser's reason, which is kept apart from the
        // missing-element text and carries no trailing line break.
        EXPECT_FALSE(r.isEmpty());
        EXPECT_NE(r, "Element not found");
        EXPECT_FALSE(r.endsWith("\r\n"));
    }
}

// The second case expects plain text, a child's text and CDATA joined in order; the third shows
// that tag1 nested below another root is not found.
INSTANTIATE_TEST_SUITE_P(Documents, XmlCheck,
                         ::testing::Values(XmlCase{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><tag1>XML-CHECK PASSED</tag1>",
                                                   "XML-CHECK PASSED"},
                                           XmlCase{"<tag1>A<b>B</b><![CDATA[C]]></tag1>", "ABC"},
                                           XmlCase{"<root><tag1>deeper</tag1></root>", "Element not found"},
                                           XmlCase{"<tag1>open", nullptr}));

TEST(XmlCheck, TheFixedDocumentPasses)
{
    // f_XmlCheck parses a document of its own and must give the pass text.
    EXPECT_EQ(f_XmlCheck(), "XML-CHECK PASSED");
}

} // namespace
