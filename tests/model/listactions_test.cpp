/*
 * Tests the actions behind the result grid: article, tool, seller and affiliate links from the
 * HTML key pool, the choice of browser windows to open, copy texts, deleting selected rows, notes,
 * and text search with its ini settings. It also tests handing articles to two bidding programs
 * through a CSV file or registry settings. Link tests fill g_HTMLKeyPool through setKey and reset
 * the global objects around each test. The Grid fixture pairs a ResultModel with a selection model
 * and a watch file in a temporary directory. The Moltaro fixture sets German number format and
 * checks program starts through a RecordingOpener.
 */
#include "common/clsWatch.h"
#include "common/datevalue.h"
#include "common/numbers.h"
#include "core/DataFile.h"
#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/ResultModel.h"
#include "model/articlelinks.h"
#include "model/listactions.h"
#include "model/moltaro.h"
#include "model/textsearch.h"
#include "model/watchlist.h"
#include "platform/messagebox.h"
#include "platform/registry.h"

#include "support/FileBytes.h"
#include "support/RecordingOpener.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text goes in as entry 0 and an end mark as entry 1, which closes the key. A failing Add is a
// fatal failure that returns from this helper, not from the test.
void setKey(qint32 keyNo, const QString& text)
{
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    ASSERT_TRUE(pool.Add(keyNo, 0, 26, text));
    ASSERT_TRUE(pool.Add(keyNo, 1, clsHTMLKeyPool::kEndMark, QString()));
}

tArticle article(const QString& no, const QString& title = QString())
{
    tArticle a;
    a.ArticleNo = no;
    a.ArticleName = title.isEmpty() ? QStringLiteral("Artikel ") + no : title;
    return a;
}

// A grid of rows numbered "1001", "1002", ... with a selection model over it.
class Grid : public ::testing::Test {
protected:
    // Each test gets its own watch file and starts and ends with a reset watch list and reset
    // global objects, so keys and watched records do not carry over.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        g_WatchFile = dir.filePath(QStringLiteral("watch.dat"));
        g_Watch.resetForTests();
        resetGlobalObjectsForTests();
    }
    void TearDown() override
    {
        g_Watch.resetForTests();
        resetGlobalObjectsForTests();
    }
    void fill(int rows)
    {
        model.setRowCount(rows);
        for (int r = 1; r <= rows; ++r)
            model.s_DisplayArticleDataInGrid(r, article(QString::number(1000 + r)));
    }
    void select(int first, int last)
    {
        // The range spans every column and is added to what is already selected, so repeated calls
        // build several runs.
        sel.select(QItemSelection(model.index(first - 1, 0), model.index(last - 1, model.columnCount() - 1)),
                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void setCurrent(int row)
    {
        sel.setCurrentIndex(model.index(row - 1, 0), QItemSelectionModel::NoUpdate);
    }
    int current() const { return sel.currentIndex().isValid() ? sel.currentIndex().row() + 1 : 0; }

    QTemporaryDir dir;
    ResultModel model;
    // Declared after the model, so it is built after the model and destroyed before it.
    QItemSelectionModel sel{&model};
};

} // namespace

// --- links ------------------------------------------------------------------------------

TEST(ArticleLinks, AffiliateSiteByTheFirstContainedDomain)
{
    // The site and tracking value come from the domain the address contains. The .com.au address
    // gets 15 although it also contains .com. Any other address, including an upper-case domain,
    // falls back to the values of .de.
    resetGlobalObjectsForTests();
    setKey(7, QStringLiteral("mkrid=%%mkrid%%&siteid=%%siteid%%"));
    const struct {
        const char* url;
        qint32 site;
        const char* tracking;
    } cases[] = {
        {"https://www.ebay.at/itm/1", 16, "3765-90076-73536-6"},
        {"https://www.ebay.com.au/itm/1", 15, "211-78014-74120-5"},
        {"https://www.befr.ebay.be/itm/1", 23, "9281-60969-66161-6"},
        {"https://www.ebay.ca/itm/1", 2, "878-91709-65609-1"},
        {"https://www.ebay.ch/itm/1", 193, "9150-80817-21102-1"},
        {"https://www.ebay.es/itm/1", 186, "4549-78085-37173-5"},
        {"https://www.ebay.fr/itm/1", 71, "256-92130-56817-8"},
        {"https://www.ebay.ie/itm/1", 205, "7175-08704-20123-7"},
        {"https://www.ebay.it/itm/1", 101, "258-17085-93704-7"},
        {"https://www.ebay.nl/itm/1", 146, "4659-17216-87564-7"},
        {"https://www.ebay.pl/itm/1", 212, "2142-009629-67036-4"},
        {"https://www.ebay.co.uk/itm/1", 3, "173-08923-91001-3"},
        {"https://www.ebay.com/itm/1", 0, "175-31458-61799-2"},
        {"https://www.ebay.de/itm/1", 77, "093-96782-33014-4"},
        {"https://www.example.org/", 77, "093-96782-33014-4"},
        {"https://www.EBAY.FR/itm/1", 77, "093-96782-33014-4"},  // the test is case-sensitive
    };
    // Key 7, with both placeholders filled, is appended after a question mark.
    for (const auto& c : cases) {
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(f_AffiliateSiteOf(url).siteId, c.site) << c.url;
        EXPECT_EQ(f_MakeAffiliateLink(url),
                  url + "?mkrid=" + QString::fromLatin1(c.tracking) + "&siteid=" + QString::number(c.site))
            << c.url;
    }
    // An address that already has a query gets the parameters after an ampersand instead.
    EXPECT_EQ(f_MakeAffiliateLink("https://www.ebay.fr/sch?x=1"), "https://www.ebay.fr/sch?x=1&mkrid=256-92130-56817-8&siteid=71");
    resetGlobalObjectsForTests();
}

// Key 6 builds the article page, which gets key 7 appended with the site of its own domain, here
// 77. Tools 2, 8 and 6 use keys 20, 22 and 23 and get nothing appended. Sellers 2 and 5 use keys
// 26 and 29 and get the site of their domain, 0 and 3. Tool 3 and sellers 1 and 6 give an empty
// text.
TEST(ArticleLinks, ArticlePagesAndSellerLinksAreWrappedToolsAreNot)
{
    resetGlobalObjectsForTests();
    setKey(6, QStringLiteral("https://www.ebay.de/itm/%%article_no%%"));
    setKey(7, QStringLiteral("s=%%siteid%%"));
    setKey(20, QStringLiteral("https://tool.example/w?i=%%article_no%%"));
    setKey(22, QStringLiteral("https://tool.example/b?i=%%article_no%%"));
    setKey(23, QStringLiteral("https://tool.example/c?s=%%seller%%"));
    setKey(26, QStringLiteral("https://www.ebay.com/sch/%%seller%%/m.html"));
    setKey(29, QStringLiteral("https://www.ebay.co.uk/usr/%%seller%%"));
    EXPECT_EQ(f_ArticlePageLink("123"), "https://www.ebay.de/itm/123?s=77");
    EXPECT_EQ(f_ToolLink(2, "123", "x"), "https://tool.example/w?i=123");
    EXPECT_EQ(f_ToolLink(8, "123", "x"), "https://tool.example/b?i=123");
    // The seller placeholder is percent-encoded, so a space becomes %20 and an ampersand becomes
    // %26.
    EXPECT_EQ(f_ToolLink(6, "123", "a&b c"), "https://tool.example/c?s=a%26b%20c");
    EXPECT_EQ(f_ToolLink(3, "123", "x"), "");
    // A seller name is data: "&", "#" and "?" in it cannot change the address.
    EXPECT_EQ(f_SellerLink(2, "h&m#1?"), "https://www.ebay.com/sch/h%26m%231%3F/m.html?s=0");
    EXPECT_EQ(f_SellerLink(5, "anna"), "https://www.ebay.co.uk/usr/anna?s=3");
    EXPECT_EQ(f_SellerLink(1, "anna"), "");
    EXPECT_EQ(f_SellerLink(6, "anna"), "");
    resetGlobalObjectsForTests();
}

TEST(ArticleLinks, OnlyHttpAndHttpsAreWebAddresses)
{
    // The scheme is matched without regard to case, and a host must follow it; other schemes and
    // plain paths are refused.
    EXPECT_TRUE(f_IsWebAddress("https://www.ebay.de/itm/1"));
    EXPECT_TRUE(f_IsWebAddress("HTTP://www.ebay.de/"));
    for (const char* bad : {"mailto:a@b.de", "file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "",
                            "https://", "ftp://x.de/"})
        EXPECT_FALSE(f_IsWebAddress(QString::fromLatin1(bad))) << bad;
}

// With no current row nothing opens. With at most one selected, or with ie off, only the current
// row opens. Only with a current row, several selected and ie on is the callback asked, once, with
// the selected count: Yes opens all, No opens the current row, and Cancel opens nothing.
TEST(ArticleLinks, BrowserQuestionMatrix)
{
    const struct {
        bool hasCurrent;
        qint32 selected;
        bool ie;
        qint32 answer;  // 0: no question expected
        OpenSelection plan;
    } cases[] = {
        {false, 3, true, 0, OpenSelection::Nothing},
        {true, 0, true, 0, OpenSelection::CurrentOnly},
        {true, 1, true, 0, OpenSelection::CurrentOnly},
        {true, 3, false, 0, OpenSelection::CurrentOnly},
        {true, 3, true, vbYes, OpenSelection::AllSelected},
        {true, 3, true, vbNo, OpenSelection::CurrentOnly},
        {true, 3, true, vbCancel, OpenSelection::Nothing},
    };
    for (const auto& c : cases) {
        QList<qint32> asked;
        const OpenSelection plan = f_PlanOpenSelection(c.hasCurrent, c.selected, c.ie, [&](qint32 n) {
            asked.append(n);
            return c.answer;
        });
        EXPECT_EQ(plan, c.plan) << c.selected << c.ie << c.answer;
        // The callback must be called exactly once with the selected count, or not at all.
        EXPECT_EQ(asked, c.answer ? QList<qint32>{c.selected} : QList<qint32>{}) << c.selected << c.ie;
    }
    EXPECT_EQ(f_ManyWindowsQuestion(3),
              "Sollen wirklich 3 Browser-Fenster für alle selektierten Artikel geöffnet werden?\r\n\r\n"
              "Klicke 'Ja', um alle Fenster zu öffnen. Klicke 'Nein', um nur den Artikel mit aktuellem Fokus zu öffnen.");
}

// --- copy, delete, note --------------------------------------------------------------------

TEST(ListActions, CopyStatusTexts)
{
    // Numbers are joined with a comma and a space. One number is named in the status text, while
    // several are only counted.
    EXPECT_EQ(f_JoinArticleNumbers({"1", "22", "333"}), "1, 22, 333");
    EXPECT_EQ(f_JoinArticleNumbers({"1"}), "1");
    EXPECT_EQ(f_CopyStatusText({"110012345678"}), "Die Artikelnummer 110012345678 wurde in die Zwischenablage kopiert.");
    EXPECT_EQ(f_CopyStatusText({"1", "2", "3"}), "3 Artikelnummern wurden in die Zwischenablage kopiert.");
}

TEST_F(Grid, DeleteTable)
{
    // rows and current describe the grid before the delete, and leftRows and newCurrent describe
    // it after. Runs and rows are one-based.
    const struct {
        int rows;
        QList<QPair<int, int>> blocks;  // the selected runs
        int current;
        int leftRows, newCurrent;
        const char* currentNo;  // the article that is current afterwards
    } cases[] = {
        {10, {{3, 5}}, 3, 7, 3, "1006"},   // the row that followed the block
        {10, {{8, 10}}, 8, 7, 7, "1007"},  // the last rows: the last remaining row
        {10, {{3, 5}}, 1, 7, 1, "1001"},   // current row not selected: stays
        {10, {{3, 5}}, 7, 7, 3, "1006"},   // current row not selected: the row above it, moved up
        {3, {{1, 3}}, 1, 0, 0, ""},        // everything
        // Scattered rows go in one pass; the rule for the current row is the same.
        {10, {{2, 3}, {6, 6}, {9, 10}}, 6, 5, 4, "1007"},
        {10, {{1, 1}, {3, 3}, {5, 5}}, 3, 7, 2, "1004"},
        {10, {{9, 10}, {1, 2}}, 5, 6, 2, "1004"},
    };
    // In the first case rows 1003 to 1005 go, so 1006 moves up from row 6 to row 3 and becomes
    // current. In the scattered case with current row 6, row 7 follows its run and lands at 4 once
    // rows 2, 3 and 6 are gone.
    for (const auto& c : cases) {
        model.clear();
        sel.clear();
        fill(c.rows);
        setCurrent(c.current);
        // kept is the expected order of the numbers left after the delete.
        QStringList kept;
        for (int r = 1; r <= c.rows; ++r)
            kept << QString::number(1000 + r);
        for (const auto& [first, last] : c.blocks) {
            select(first, last);
            for (int r = first; r <= last; ++r)
                kept.removeOne(QString::number(1000 + r));
        }
        SCOPED_TRACE(c.blocks.size());
        // The return value is the new current row, the same as current(), and 0 when no row
        // remains.
        EXPECT_EQ(s_DeleteSelectedRows(model, sel), c.newCurrent) << c.current;
        EXPECT_EQ(model.rowCountAll(), c.leftRows);
        EXPECT_EQ(current(), c.newCurrent);
        if (c.newCurrent > 0) {
            EXPECT_EQ(model.row(c.newCurrent).a.ArticleNo, c.currentNo);
        }
        // The rows left keep their order, and the article index finds each of them and none
        // of those removed.
        for (int r = 1; r <= model.rowCountAll(); ++r) {
            EXPECT_EQ(model.row(r).a.ArticleNo, kept.value(r - 1)) << r;
            EXPECT_EQ(model.f_GetRowByKey(kept.value(r - 1)), r);
        }
        for (int r = 1; r <= c.rows; ++r) {
            if (!kept.contains(QString::number(1000 + r))) {
                EXPECT_EQ(model.f_GetRowByKey(QString::number(1000 + r)), 0) << r;
            }
        }
    }
    model.clear();
    sel.clear();
    fill(2);
    EXPECT_EQ(s_DeleteSelectedRows(model, sel), 0);  // nothing selected
    EXPECT_EQ(model.rowCountAll(), 2);
}

TEST_F(Grid, DeletingAWatchedArticleRemovesItFromTheWatchList)
{
    // Row 2 becomes watched both in the grid and in the watch list, and 9999 is watched without
    // being in the grid. Deleting rows 2 and 3 drops only 1002 from the list.
    fill(4);
    tArticle watched = model.row(2).a;
    watched.Watched = true;
    model.s_DisplayArticleDataInGrid(2, watched);
    s_AddItemRecordsetByAD(watched);
    s_AddItemRecordsetByAD(article("9999"));
    setCurrent(2);
    select(2, 3);
    s_DeleteSelectedRows(model, sel);
    EXPECT_FALSE(g_Watch->IsArticleWatched("1002"));
    EXPECT_TRUE(g_Watch->IsArticleWatched("9999"));
    // At most 100 watched: the file follows at once.
    EXPECT_NE(readBytes(g_WatchFile), "<missing>");
    EXPECT_FALSE(readBytes(g_WatchFile).contains("1002"));
}

TEST_F(Grid, NoteOnSeveralRowsCancelMarkAndClearing)
{
    fill(3);
    tArticle a = model.row(1).a;
    a.Memo = QStringLiteral("alt");
    a.Watched = true;
    model.s_DisplayArticleDataInGrid(1, a);
    s_AddItemRecordsetByAD(a);
    select(1, 1);
    // The note editor starts with the memo of a single selected row and is empty for several; the
    // cancel mark returns false and changes nothing.
    EXPECT_EQ(f_NoteStartText(model, sel), "alt");
    select(2, 2);
    EXPECT_EQ(f_NoteStartText(model, sel), "");  // several rows start empty

    EXPECT_FALSE(s_ApplyNoteToSelectedRows(model, sel, kNoteCancelMark));
    EXPECT_EQ(model.row(1).a.Memo, "alt");

    // A note goes to every selected row and to the watch record of each watched one, while
    // unwatched rows get no record.
    EXPECT_TRUE(s_ApplyNoteToSelectedRows(model, sel, QStringLiteral("Zeile 1\r\nZeile 2")));
    EXPECT_EQ(model.row(1).a.Memo, "Zeile 1\r\nZeile 2");
    EXPECT_EQ(model.row(2).a.Memo, "Zeile 1\r\nZeile 2");
    EXPECT_EQ(model.row(3).a.Memo, "");
    EXPECT_EQ(g_Watch->ColValueByArticleNo("1001", "memo"), "Zeile 1\r\nZeile 2");
    EXPECT_FALSE(g_Watch->IsArticleWatched("1002"));  // unwatched: no record appears

    // An empty note is not a cancel: it returns true and clears the memo in both the row and the
    // watch record.
    EXPECT_TRUE(s_ApplyNoteToSelectedRows(model, sel, QString()));
    EXPECT_EQ(model.row(1).a.Memo, "");
    EXPECT_EQ(g_Watch->ColValueByArticleNo("1001", "memo"), "");
}

// --- find in list ----------------------------------------------------------------------------

TEST(FindInList, MatchTable)
{
    // Matching ignores case unless matchCase is set. wholeWord needs a non-letter on both sides,
    // so the hyphen and the space count as boundaries while ß counts as a letter. Subtitle and
    // memo are searched only with inSub, and the search text may hold spaces.
    const struct {
        const char* title;
        const char* subtitle;
        const char* memo;
        const char* text;
        bool matchCase, wholeWord, inSub;
        bool hit;
    } cases[] = {
        {"LEGO Technik", "", "", "Lego", false, false, false, true},
        {"LEGO Technik", "", "", "Lego", true, false, false, false},
        {"Legostein", "", "", "Lego", false, true, false, false},
        {"Lego-Stein", "", "", "Lego", false, true, false, true},
        {"Lego 42083", "", "", "Lego", false, true, false, true},
        {"Straße", "", "", "Stra", false, true, false, false},
        {"Straße", "", "", "Stra", false, false, false, true},
        {"Tisch", "", "nur in der Notiz", "Notiz", false, false, false, false},
        {"Tisch", "", "nur in der Notiz", "Notiz", false, false, true, true},
        {"Tisch", "Eiche massiv", "", "eiche", false, true, true, true},
        // The CR between the fields keeps words apart.
        {"Lampe", "Schirm", "", "Lampe", false, true, true, true},
        {"Lampe", "nschirm", "", "Lampenschirm", false, false, true, false},
        {"Zwei Worte", "", "", "i W", false, false, false, true},
    };
    for (const auto& c : cases) {
        tArticle a;
        a.ArticleName = QString::fromUtf8(c.title);
        a.SubTitle = QString::fromUtf8(c.subtitle);
        a.Memo = QString::fromUtf8(c.memo);
        const TextSearchOptions o{c.matchCase, c.wholeWord, c.inSub};
        EXPECT_EQ(f_ArticleMatchesText(a, QString::fromUtf8(c.text), o), c.hit) << c.title << " / " << c.text;
    }
}

// The current row is one-based and the search starts at the next row; 0 or the last row start from
// row 1. The scan wraps once and may end on the current row itself. No hit or an empty text gives
// 0, and default options ignore case.
TEST(FindInList, StepsAfterTheCurrentRowAndWrapsOnce)
{
    ResultModel model;
    model.setRowCount(5);
    const char* titles[] = {"Lego A", "Puppe", "Lego B", "Auto", "Ball"};
    for (int r = 1; r <= 5; ++r)
        model.s_DisplayArticleDataInGrid(r, article(QString::number(r), QString::fromLatin1(titles[r - 1])));
    const TextSearchOptions o;
    EXPECT_EQ(f_FindNextRowInList(model, 0, "lego", o), 1);
    EXPECT_EQ(f_FindNextRowInList(model, 1, "lego", o), 3);
    EXPECT_EQ(f_FindNextRowInList(model, 3, "lego", o), 1);  // wrapped
    EXPECT_EQ(f_FindNextRowInList(model, 5, "lego", o), 1);  // last row current: from row 1
    EXPECT_EQ(f_FindNextRowInList(model, 2, "puppe", o), 2);  // the only hit is found again
    EXPECT_EQ(f_FindNextRowInList(model, 2, "zug", o), 0);
    EXPECT_EQ(f_FindNextRowInList(model, 2, "", o), 0);
}

TEST(FindInList, SettingsReadBackAndFaultyValues)
{
    // g_INIFile is swapped for a temporary file and put back at the end, with s_ForgetDataFiles
    // called after each switch.
    QTemporaryDir dir;
    const QString ini = dir.filePath("kobrinta.ini");
    const QString before = std::exchange(g_INIFile, ini);
    s_ForgetDataFiles();
    s_WriteTextSearchSettings(1500, 3000, QStringLiteral("Lego Stein"), TextSearchOptions{true, false, true});
    // The file has a textsearch section, CRLF line ends, positions in twips and booleans written
    // as 1 or 0.
    EXPECT_EQ(readBytes(ini), "[textsearch]\r\nform_top=1500\r\nform_left=3000\r\nsearchtext=Lego Stein\r\n"
                              "upperlower=1\r\nfullword=0\r\nincludesub=1\r\n");
    TextSearchSettings s = f_ReadTextSearchSettings();
    EXPECT_EQ(s.topTwips, 1500);
    EXPECT_EQ(s.leftTwips, 3000);
    EXPECT_EQ(s.searchText, "Lego Stein");
    EXPECT_EQ(s.matchCase, true);
    EXPECT_EQ(s.wholeWord, false);
    EXPECT_EQ(s.includeSubtitleAndNote, true);

    // A value that does not parse, or a boolean other than 0 or 1, comes back unset rather than as
    // a default, and so does a missing key.
    writeBytes(ini, "[textsearch]\r\nform_top=oben\r\nform_left=20\r\nupperlower=-1\r\nfullword=x\r\n");
    s = f_ReadTextSearchSettings();
    EXPECT_FALSE(s.topTwips.has_value());
    EXPECT_EQ(s.leftTwips, 20);
    EXPECT_FALSE(s.matchCase.has_value());
    EXPECT_FALSE(s.wholeWord.has_value());
    EXPECT_FALSE(s.includeSubtitleAndNote.has_value());
    g_INIFile = before;
    s_ForgetDataFiles();
}

// --- bidding programs ------------------------------------------------------------------------

namespace {

// Every article gets currency 1 and the same end time, so only price, number, title and bids
// differ.
tArticle bidArticle(const char* no, const char* title, double price, double bin, qint32 bids)
{
    tArticle a;
    a.ArticleNo = QString::fromLatin1(no);
    a.ArticleName = QString::fromUtf8(title);
    a.Price = price;
    a.BuyItNowPrice = bin;
    a.BidCount = bids;
    a.CurrencyID = 1;
    a.EndTime = datevalue::make(2026, 12, 24, 18, 5, 9);
    return a;
}

class Moltaro : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // German number format, so prices are written with a decimal comma.
        s_SetUserNumberLocale(NumberLocale::german());
    }
    void TearDown() override
    {
        // Removes the install folders that the tests saved in the settings.
        DeleteSetting(kMoltaroRegistryApp, kMoltaroProSection, "InstallDir");
        DeleteSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "InstallDir");
    }
    QTemporaryDir dir;
    RecordingOpener opener;
};

} // namespace

// Each line holds price, bids, title, number, end time and currency, separated by semicolons.
// Titles with a semicolon or quote are quoted, with inner quotes doubled. A CRLF becomes two
// spaces and a LF one space. The Ä is a single Latin-1 byte. Lines are joined by CRLF, with none
// after the last.
TEST_F(Moltaro, CsvFileByteForByte)
{
    const QString folder = dir.filePath("Moltaro Pro");
    ASSERT_TRUE(QDir().mkpath(folder));
    SaveSetting(kMoltaroRegistryApp, kMoltaroProSection, "InstallDir", folder);
    const QList<tArticle> articles{
        bidArticle("101", "Lampe; Messing", 12.5, 0, 3),
        bidArticle("102", "Zoll \"19\" Rack", 0, 99.9, 0),  // fixed price: its Buy-It-Now price
        bidArticle("103", "Zwei\r\nZeilen\nÄrger", 1234.25, 0, 1),
    };
    EXPECT_EQ(s_HandOverToMoltaroPro(articles), "MoltaroPro wurde erfolgreich gestartet.");
    EXPECT_EQ(readBytes(folder + "/bwmoltar.csv"),
              "12,5;3;\"Lampe; Messing\";101;24.12.2026 18:05:09;1\r\n"
              "99,9;0;\"Zoll \"\"19\"\" Rack\";102;24.12.2026 18:05:09;1\r\n"
              "1234,25;1;Zwei  Zeilen \xC4rger;103;24.12.2026 18:05:09;1");
    // The program is started once, from the install folder, with -bay.
    ASSERT_EQ(opener.starts.size(), 1);
    EXPECT_EQ(opener.starts[0], (QStringList{folder + "/moltaropro.exe", "-bay"}));
}

TEST_F(Moltaro, AFileThatCannotBeWrittenIsAFailureAndNothingStarts)
{
    // The install folder does not exist, so the CSV file cannot be written.
    SaveSetting(kMoltaroRegistryApp, kMoltaroProSection, "InstallDir", dir.filePath("fehlt/ordner"));
    EXPECT_EQ(s_HandOverToMoltaroPro({bidArticle("1", "x", 1, 0, 0)}), "Fehler beim Aufruf von MoltaroPro!");
    EXPECT_TRUE(opener.starts.isEmpty());
}

TEST_F(Moltaro, PlusGetsOneArticleThroughTheRegistry)
{
    // The folder is not created here, and the hand-over still succeeds.
    const QString folder = dir.filePath("Moltaro Plus");
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "InstallDir", folder);
    // The price is 0, so the Buy-It-Now price 12.5 is handed over as the current bid, with a
    // decimal comma.
    EXPECT_EQ(s_HandOverToMoltaroPlus(bidArticle("555", "Uhr", 0, 12.5, 0)), "MoltaroPlus wurde erfolgreich gestartet.");
    EXPECT_EQ(GetSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "AuktionTitel"), "Uhr");
    EXPECT_EQ(GetSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "endet"), "24.12.2026 18:05:09");
    EXPECT_EQ(GetSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "itemID"), "555");
    EXPECT_EQ(GetSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "currencyID"), "1");
    EXPECT_EQ(GetSetting(kMoltaroRegistryApp, kMoltaroPlusSection, "currentbid"), "12,5");
    ASSERT_EQ(opener.starts.size(), 1);
    EXPECT_EQ(opener.starts[0], (QStringList{folder + "/moltaroplus.exe", "-bay"}));

    // A start that fails is reported as a failure.
    opener.startResult = false;
    EXPECT_EQ(s_HandOverToMoltaroPlus(bidArticle("555", "Uhr", 1, 0, 1)), "Fehler beim Aufruf von MoltaroPlus!");
}
