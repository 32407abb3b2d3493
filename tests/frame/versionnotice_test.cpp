/*
 * Tests the start-up version check. s_CheckProgramVersion takes the minimum version from key 3 of
 * the global HTML key pool and the current release from g_SMProgramVersion. It compares both with
 * the build's own version, as f_GetProgramVersions reports them. Depending on the result it may
 * show a box, open the home page held in key 10, and end the process. s_ShowVersionNotice is also
 * driven directly with hand-built ProgramVersions to prove that comparison is numeric. The XML
 * parser self-test and its start-up wrapper s_FixXMLDriver are checked last.
 */
#include "buildinfo.h"
#include "common/text.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/languagemodule.h"
#include "core/recipetext.h"
#include "core/settings.h"
#include "frame/versionnotice.h"
#include "frame/xmlselftest.h"
#include "platform/process.h"
#include "support/RecordingMessageService.h"
#include "support/RecordingOpener.h"

#include <gtest/gtest.h>

namespace {

// The home page stored as key 10; the opener must receive exactly this text.
const QString kHome = QStringLiteral("https://www.kobrinta.invalid/");

// Version elements without an enclosing root, in the form the version parser reads.
QString versionXml(int major, int minor, int revision)
{
    return QStringLiteral("<major>%1</major><minor>%2</minor><revision>%3</revision>").arg(major).arg(minor).arg(revision);
}

QString plain(int major, int minor, int revision)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision);
}

// The versions around the build's own one.
struct Offset {
    int major, minor, revision;
};
// Adds the offsets to the build's own major, minor and revision. For example, {0, 1, 0} gives one
// minor version above the build, and {-1, 0, 0} gives one major version below it.
QString ownPlus(Offset d, bool asXml)
{
    const int ma = KOB_VERSION_MAJOR + d.major, mi = KOB_VERSION_MINOR + d.minor, re = KOB_VERSION_REVISION + d.revision;
    return asXml ? versionXml(ma, mi, re) : plain(ma, mi, re);
}
const QString kOwnPlain = plain(KOB_VERSION_MAJOR, KOB_VERSION_MINOR, KOB_VERSION_REVISION);

// The exact expected prompt of the unsupported-version box, with CRLF line ends, filled with the
// plain version texts.
QString unsupportedText(const QString& own, const QString& min, const QString& cur)
{
    return QStringLiteral("Diese Kobrinta Version wird nicht mehr unterstützt!\r\n\r\nDiese Version: v") + own
        + QStringLiteral("\r\nMindestens erforderliche Version: v") + min + QStringLiteral("\r\nAktuell verfügbare Version: v")
        + cur
        + QStringLiteral("\r\n\r\nRegistierte Kunden erhalten automatisch per E-Mail Nachricht, wenn ein relevantes Update "
                         "verfügbar ist. Weitere Informationen findest Du auf der Kobrinta Homepage.\r\n\r\nMöchtest Du "
                         "die Kobrinta Homepage jetzt besuchen?");
}

// The exact expected prompt of the new-version box.
QString newVersionText(const QString& own, const QString& cur)
{
    return QStringLiteral("Eine neue Kobrinta Version steht zur Verfügung!\r\n\r\nDiese Version: v") + own
        + QStringLiteral("\r\nNeue Version: v") + cur
        + QStringLiteral("\r\n\r\nDieser Hinweis kann in den Programmoptionen abgeschaltet werden.\r\n\r\nMöchtest Du "
                         "die Kobrinta Homepage besuchen, um weitere Informationen zur aktuellen Programmversion zu "
                         "erhalten?");
}

class VersionNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobalObjectsForTests();
        setProcessEndHook([this](int code) { ends << code; });
        // The new-version notice is on unless a case switches it off.
        g_UpdateCheck = true;
        g_SMProgramVersion.clear();
    }
    void TearDown() override
    {
        setProcessEndHook(nullptr);
        resetGlobalObjectsForTests();
        g_SMProgramVersion.clear();
    }
    // Key 3 (the minimum version) and key 10 (the home page) as the module sets them.
    void setKeys(const QString& minimum)
    {
        // Reset clears the keys of the previous case before the new ones are added.
        clsHTMLKeyPool& pool = *g_HTMLKeyPool;
        pool.Reset();
        // A null string leaves key 3 out entirely; an empty string would still add it.
        if (!minimum.isNull()) {
            ASSERT_TRUE(pool.Add(3, 0, 26, minimum));
            // Each key's list is closed by a second entry carrying kEndMark.
            ASSERT_TRUE(pool.Add(3, 1, clsHTMLKeyPool::kEndMark, QString()));
        }
        ASSERT_TRUE(pool.Add(10, 0, 26, kHome));
        ASSERT_TRUE(pool.Add(10, 1, clsHTMLKeyPool::kEndMark, QString()));
    }

    QList<int> ends;
    RecordingMessageService boxes;
    RecordingOpener browser;
};

TEST_F(VersionNotice, MinimumAndCurrentAgainstTheBuildsOwnVersion)
{
    enum Box { None, Unsupported, NewVersion };
    struct Case {
        const char* what;
        QString minimum;   // null: no key 3
        QString current;   // g_SMProgramVersion
        bool updateCheck;
        int answer;
        Box box;
        bool browser;
        bool ends;
    };
    // The build's own version as XML, used as minimum and current where a case needs no
    // difference.
    const QString own = ownPlus({0, 0, 0}, true);
    // Rules traced by these rows: a minimum above the build always gives the unsupported box and
    // ends the program, whatever the answer or g_UpdateCheck, and opens the browser only on OK. A
    // newer current version gives the new-version box only while g_UpdateCheck is set, opens the
    // browser on Yes, and never ends. Missing or unreadable versions show nothing.
    const Case cases[] = {
        {"all the same", own, own, true, vbOK, None, false, false},
        {"older current, newer than minimum", ownPlus({0, 0, -0}, true), ownPlus({-1, 0, 0}, true), true, vbYes, None, false, false},
        {"minimum above own, OK", ownPlus({0, 1, 0}, true), ownPlus({0, 2, 0}, true), true, vbOK, Unsupported, true, true},
        {"minimum above own, Cancel", ownPlus({0, 0, 1}, true), ownPlus({0, 0, 1}, true), true, vbCancel, Unsupported, false, true},
        {"minimum above own, notice off", ownPlus({1, 0, 0}, true), ownPlus({1, 0, 0}, true), false, vbCancel, Unsupported, false, true},
        {"newer current, Yes", own, ownPlus({0, 0, 2}, true), true, vbYes, NewVersion, true, false},
        {"newer current, No", own, ownPlus({0, 9, 0}, true), true, vbNo, NewVersion, false, false},
        {"newer current, notice off", own, ownPlus({1, 0, 0}, true), false, vbYes, None, false, false},
        {"no key 3, no program_version", QString(), QString(), true, vbYes, None, false, false},
        {"key 3 without version elements", QStringLiteral("kaputt"), QStringLiteral("<x/>"), true, vbYes, None, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setKeys(c.minimum);
        g_SMProgramVersion = c.current;
        g_UpdateCheck = c.updateCheck;
        boxes.boxes.clear();
        boxes.answers = {c.answer};
        browser.urls.clear();
        ends.clear();

        // The plain texts from here fill the expected prompts, so the check covers the box wording
        // rather than how versions are formatted.
        const ProgramVersions v = f_GetProgramVersions();
        s_CheckProgramVersion();

        EXPECT_EQ(v.ownPlain, kOwnPlain);
        switch (c.box) {
        case None:
            EXPECT_TRUE(boxes.boxes.isEmpty());
            break;
        case Unsupported:
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, unsupportedText(kOwnPlain, v.minPlain, v.curPlain));
            EXPECT_EQ(boxes.boxes[0].style, vbCritical | vbOKCancel);
            EXPECT_EQ(boxes.boxes[0].title, "Kobrinta");
            break;
        case NewVersion:
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, newVersionText(kOwnPlain, v.curPlain));
            EXPECT_EQ(boxes.boxes[0].style, vbInformation | vbYesNo);
            EXPECT_EQ(boxes.boxes[0].title, "Neue Kobrinta Version");
            break;
        }
        EXPECT_EQ(browser.urls, c.browser ? QStringList{kHome} : QStringList{});
        EXPECT_EQ(ends.size(), c.ends ? 1 : 0);
        // A case that ended the program has released the global objects, so they are rebuilt
        // before the next case.
        resetGlobalObjectsForTests();
    }
}

// Versions compare by their numbers, not as plain texts: 4.10.0 is newer than 4.3.7.
TEST_F(VersionNotice, TwoDigitPartsCompareByNumber)
{
    // Reads the text of one element from the version XML, passed to s_ParseVersionInfo as its
    // reader.
    const auto reader = [](const QString& text, const QString& tag) { return f_GetElementByTag(text, tag, false); };
    const auto parsed = [&](const QString& xml, QString& sortable, QString& plainText) {
        QString ownS, ownP;
        // Only the sortable and plain forms of the given XML are kept; the own-version outputs are
        // thrown away.
        s_ParseVersionInfo(xml, sortable, ownS, plainText, ownP, reader);
    };
    ProgramVersions v410;
    // As plain text "4.10.0" sorts before "4.3.7", so these two show that the sortable form orders
    // by number.
    parsed(versionXml(4, 10, 0), v410.ownSortable, v410.ownPlain);
    QString s437, p437;
    parsed(versionXml(4, 3, 7), s437, p437);
    ASSERT_EQ(v410.ownPlain, "4.10.0");
    ASSERT_EQ(p437, "4.3.7");

    struct Case {
        const char* what;
        bool ownIs410;       // else own is 4.3.7
        bool minimumIsOther; // the other version as minimum, else as current
        int boxes;
        QString title;
    };
    // Worked: own 4.3.7 with minimum 4.10.0 gives the unsupported box and ends; with current
    // 4.10.0 it gives the new-version box. With the roles reversed, nothing is shown.
    const Case cases[] = {
        {"own 4.10.0, minimum 4.3.7", true, true, 0, ""},
        {"own 4.10.0, current 4.3.7", true, false, 0, ""},
        {"own 4.3.7, minimum 4.10.0", false, true, 1, "Kobrinta"},
        {"own 4.3.7, current 4.10.0", false, false, 1, "Neue Kobrinta Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramVersions v;
        v.ownSortable = c.ownIs410 ? v410.ownSortable : s437;
        v.ownPlain = c.ownIs410 ? v410.ownPlain : p437;
        const QString otherS = c.ownIs410 ? s437 : v410.ownSortable;
        const QString otherP = c.ownIs410 ? p437 : v410.ownPlain;
        if (c.minimumIsOther) {
            v.minSortable = otherS;
            v.minPlain = otherP;
        } else {
            v.curSortable = otherS;
            v.curPlain = otherP;
        }
        // Key 3 is left out; s_ShowVersionNotice works only from v, with key 10 there for the home
        // page.
        setKeys(QString());
        boxes.boxes.clear();
        // No is not OK, so the unsupported box opens no browser yet still ends the program.
        boxes.answers = {vbNo};
        ends.clear();
        s_ShowVersionNotice(v);
        ASSERT_EQ(boxes.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.boxes[0].title, c.title);
            EXPECT_TRUE(boxes.boxes[0].prompt.contains("v4.3.7")) << qPrintable(boxes.boxes[0].prompt);
            EXPECT_TRUE(boxes.boxes[0].prompt.contains("v4.10.0")) << qPrintable(boxes.boxes[0].prompt);
        }
        // Only the unsupported box ends the program.
        EXPECT_EQ(ends.size(), c.minimumIsOther && c.boxes ? 1 : 0);
        resetGlobalObjectsForTests();
    }
}

TEST(XMLSelfTest, ParsesTheTestDocumentAndRefusesBrokenOnes)
{
    // Without arguments the built-in test document is used, and it must pass.
    EXPECT_TRUE(f_TestXMLParser());
    struct Case {
        const char* document;
        bool ok;
    };
    // Worked: the document must be complete, with exactly one tag1 root; a wrong root, a missing
    // end tag, an empty text or two roots fail.
    for (const Case& c : {Case{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><tag1>OK</tag1>", true},
                          Case{"<tag1/>", true}, Case{"<tag2>OK</tag2>", false}, Case{"<tag1>OK", false},
                          Case{"", false}, Case{"<tag1/><tag1/>", false}}) {
        SCOPED_TRACE(c.document);
        QString reason;
        EXPECT_EQ(f_TestXMLParser(QString::fromUtf8(c.document), &reason), c.ok);
        // A reason is filled in exactly when the check fails.
        EXPECT_EQ(reason.isEmpty(), c.ok);
    }
}

TEST(XMLSelfTest, AFailureIsReportedAndStartUpGoesOn)
{
    // A local service; the boxes are read from it with nothing else registering it.
    RecordingMessageService boxes;
    QList<int> ends;
    setProcessEndHook([&ends](int code) { ends << code; });

    // The default probe passes, so no box appears.
    s_FixXMLDriver();
    EXPECT_TRUE(boxes.boxes.isEmpty());

    boxes.answers = {vbOK};
    // A probe given an unclosed tag fails, and s_FixXMLDriver reports this through the
    // runtime-error box under its own module name.
    s_FixXMLDriver([](QString* reason) { return f_TestXMLParser(QStringLiteral("<tag1>"), reason); });
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Kobrinta Laufzeitfehler");
    EXPECT_TRUE(boxes.boxes[0].prompt.contains("Modul: s_FixXMLDriver"));
    EXPECT_TRUE(boxes.boxes[0].prompt.contains("Description: XML-Parser Selbsttest fehlgeschlagen"));
    // The answer was OK, so start-up goes on and nothing ends.
    EXPECT_TRUE(ends.isEmpty());
    setProcessEndHook(nullptr);
    resetGlobalObjectsForTests();
}

} // namespace
