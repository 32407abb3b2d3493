/*
 * Tests the program settings layer. f_ReadProgramSettings loads INI values into globals, then
 * pushes window placement, grid layout, search history and the saved search form through the
 * SettingsWindowSeam. s_WriteProgramSettings collects those back into the INI file and the search
 * mask file. Each fixture test gets its own QTemporaryDir, with g_DataPath, g_INIFile and
 * g_SearchFile pointing into it and a FakeWindow installed as the seam; these globals are shared
 * state that SetUp and TearDown reset. Most tests write keys, scramble the globals, read and
 * compare. Writer tests check file text, check bytes against a key-by-key reference writer, and
 * use inotify to count how often the file appears.
 */
#include "common/cp1252.h"
#include "core/globals.h"
#include "common/cipher.h"
#include "common/clsSearchmask.h"
#include "common/crc32.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/recipetext.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The main window as the settings code sees it.
class FakeWindow final : public SettingsWindowSeam {
public:
    // Stands in for the main window. It records what the settings code applies and returns what
    // the test puts in its public fields, so each test can both steer and inspect the seam.
    FakeWindow()
    {
        // At 15 twips per pixel, 800 pixels are 12000 twips, which is the unit the placement
        // expectations use throughout.
        metrics.twipsPerPixelX = metrics.twipsPerPixelY = 15.0;
        metrics.screenPixels = QSize(1024, 768);
        metrics.availablePixels = {QRect(0, 0, 1024, 738)};
        // Holds 21 flags so that columns 1 to 20 can be indexed directly, matching gridColCount;
        // index 0 is never counted.
        visible.assign(21, false);
    }
    ScreenMetrics screenMetrics() const override { return metrics; }
    // Keeps only the last placement, and counts calls so a test can check that one read applies
    // exactly one placement.
    void applyMainPlacement(const MainPlacement& p) override
    {
        applied = p;
        ++placements;
    }
    // Returns `current`, not `applied`, so the writer saves what the test set up rather than what
    // the last read produced.
    MainPlacement mainPlacement() const override { return current; }
    QString gridLayout() const override { return layout; }
    void setGridLayout(const QString& l) override
    {
        layout = l;
        // A layout from the file decides the columns; "none" shows no column at all.
        std::fill(visible.begin(), visible.end(), l != u"none");
    }
    QString gridSortLayout() const override { return sortLayout; }
    void setGridSortLayout(const QString& l) override { sortLayout = l; }
    int gridColCount() const override { return 20; }
    // Starts at begin()+1 so the unused index 0 is left out; after setGridLayout("all") this gives
    // 20.
    int countVisibleCols() const override { return int(std::count(visible.begin() + 1, visible.end(), true)); }
    // Every third column is a default one: columns 3, 6, …, 18, six in all. The fallback checks
    // expect exactly that pattern.
    bool isDefaultVisibleColumn(int column) const override { return column % 3 == 0; }
    void setGridColVisible(int column, bool v) override { visible.at(column) = v; }
    void sortByEndTime() override { ++sortRuns; }
    QStringList searchHistory() const override { return history; }
    void addSearchHistory(const QString& text) override { history << text; }
    // Records which mask key was requested and fetches its search_text from the shared
    // g_Searchmask. The test therefore sees what the mask file actually supplied.
    void loadSearchMaskFromDAT(const QString& key) override
    {
        loadedMasks << key;
        loadedForm = (*g_Searchmask).ColValueByKey(key, QStringLiteral("search_text"));
    }
    // Stores the current `form` text as a new record under the given key in g_Searchmask. The
    // writer then saves it to the search file.
    QString addNewMaskToDAT(const QString& key) override
    {
        (*g_Searchmask).AddField(QStringLiteral("key"), key);
        (*g_Searchmask).AddField(QStringLiteral("search_text"), form);
        (*g_Searchmask).AddItem(key);
        return key;
    }
    // Snapshots the grid globals at call time, which proves they were already set when the window
    // was asked to use them.
    void useGlobalViewOptions() override
    {
        ++viewOptions;
        rowHeightSeen = g_GridRowHeight;
        fontSizeSeen = g_GridFontSize;
    }

    ScreenMetrics metrics;
    MainPlacement applied, current;
    int placements = 0;
    QString layout, sortLayout;
    std::vector<bool> visible;
    int sortRuns = 0;
    QStringList history, loadedMasks;
    QString form, loadedForm;
    int viewOptions = 0, rowHeightSeen = 0, fontSizeSeen = 0;
};

// Reads a one-record text into the shared mask list and deletes that record again, so each test
// starts without records left by an earlier one.
void emptySearchmask()
{
    (*g_Searchmask).ReadText(QStringLiteral("|key=x|\r\n"));
    (*g_Searchmask).DelItem(QStringLiteral("x"));
}

// Moves the settings globals the tests check away from their defaults. A later read must then
// visibly set each one, whether from the file or from its default.
void scramble()
{
    g_InetTimeout = 1;
    g_UseProxy = true;
    g_ProxyUsername = QStringLiteral("?");
    g_ProxyPort = QStringLiteral("?");
    g_ProxyServer = QStringLiteral("?");
    g_ProxyType = 1;
    g_ProxyPW = QStringLiteral("?");
    g_ProxyAuth = true;
    g_BrowserIE = true;
    g_LoadXXLPic = false;
    g_RemindDefault = 5;
    g_UpdateCheck = false;
    g_PCTimeDiff = 9;
    g_ConvertToEUR = false;
    g_SearchManyHits = false;
    g_OpenWithSingleClick = true;
    g_SaveMaskOnExit = false;
    g_GridRowHeight = 99;
    g_GridFontSize = 19;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The path ends with '/' so the file names below can be appended directly.
        g_DataPath = dir.path() + u'/';
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_SearchFile = g_DataPath + QStringLiteral("search.dat");
        g_VersionString = QStringLiteral("4.1.0");
        // The seam pointer is global; TearDown resets it to null so no later test reaches this
        // fixture's destroyed window.
        emptySearchmask();
        setSettingsWindowSeam(&window);
    }
    void TearDown() override { setSettingsWindowSeam(nullptr); }

    void ini(const QString& section, const QString& key, const QString& value)
    {
        // Writes one key at a time; ASSERT here only leaves this helper, and the gtest failure
        // still marks the test.
        ASSERT_TRUE(f_WriteINIValue(section, key, value, g_INIFile));
    }
    QString ini(const QString& section, const QString& key) { return f_ReadINIValue(g_INIFile, section, key); }
    QString fileText(const QString& path)
    {
        QFile f(path);
        // Decodes with code page 1252; an unopenable file yields an empty string, so `contains`
        // checks on it fail.
        return f.open(QIODevice::ReadOnly) ? cp1252::decode(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    FakeWindow window;
};

TEST_F(Settings, MissingFileGivesTheDefaults)
{
    scramble();
    // With no INI file present, every value must come from the built-in defaults, and the read
    // still reports success.
    ASSERT_TRUE(f_ReadProgramSettings());
    EXPECT_EQ(g_InetTimeout, 30);
    EXPECT_FALSE(g_UseProxy);
    EXPECT_EQ(g_ProxyType, 3);
    EXPECT_EQ(g_ProxyPW, QString());
    EXPECT_EQ(g_ProxyUsername, QString());
    EXPECT_FALSE(g_ProxyAuth);
    EXPECT_FALSE(g_BrowserIE);
    EXPECT_TRUE(g_LoadXXLPic);
    EXPECT_EQ(g_RemindDefault, 30);
    EXPECT_TRUE(g_UpdateCheck);
    EXPECT_EQ(g_PCTimeDiff, 0.0);
    EXPECT_TRUE(g_ConvertToEUR);
    EXPECT_TRUE(g_SearchManyHits);
    EXPECT_FALSE(g_OpenWithSingleClick);
    EXPECT_TRUE(g_SaveMaskOnExit);
    EXPECT_EQ(g_GridRowHeight, 30);
    EXPECT_EQ(g_GridFontSize, 8);

    // 1024 pixels wide: 800 x 600 pixels, normal, centred.
    ASSERT_EQ(window.placements, 1);
    EXPECT_EQ(window.applied.state, 0);
    // First start centres an 800 x 600 pixel window: width 12000 twips, left 1024*15/2 − 6000 =
    // 1680, top 768*15/2 − 4500 = 1260.
    EXPECT_DOUBLE_EQ(window.applied.width, 800 * 15.0);
    EXPECT_DOUBLE_EQ(window.applied.height, 600 * 15.0);
    EXPECT_DOUBLE_EQ(window.applied.left, 1024 * 15.0 / 2 - 6000);
    EXPECT_DOUBLE_EQ(window.applied.top, 768 * 15.0 / 2 - 4500);

    // No stored grid layout, so the default columns (every third) are shown.
    for (int col = 1; col <= 20; ++col)
        EXPECT_EQ(window.visible[col], col % 3 == 0) << col;
    // Without a stored sort layout the reader sorts by end time once; the round trip below expects
    // no sort when one is stored.
    EXPECT_EQ(window.sortRuns, 1);
    EXPECT_TRUE(window.history.isEmpty());
    // save_mask_on_exit defaults to true, so the reader loads the mask stored under
    // "search_form_save".
    EXPECT_EQ(window.loadedMasks, QStringList{QStringLiteral("search_form_save")});
    EXPECT_EQ(window.viewOptions, 1);
    EXPECT_EQ(window.rowHeightSeen, 30);
    EXPECT_EQ(window.fontSizeSeen, 8);
}

TEST_F(Settings, FirstStartOpensAsWideAsTheWindowWantsWhereTheScreenAllows)
{
    const struct {
        int screenWidth;
        int wanted;
        int width;  // pixels
    } cases[] = {
        {1024, 0, 800},     // no wish: the classic size
        {1024, 700, 800},   // never narrower than that
        {1280, 960, 960},
        {1024, 1100, 1024}, // no wider than the available area
    };
    // No INI file exists in this loop, so each case goes through the first-start path with only
    // the screen and the wanted width changed.
    for (const auto& c : cases) {
        window.metrics.screenPixels = QSize(c.screenWidth, 768);
        window.metrics.availablePixels = {QRect(0, 0, c.screenWidth, 738)};
        window.metrics.wantedWidth = c.wanted;
        f_ReadProgramSettings();
        EXPECT_EQ(window.applied.state, 0) << c.wanted;
        // For screen width 1280 and wanted width 960: width 960*15 = 14400 twips, and left
        // 1280*15/2 − 7200 = 2400.
        EXPECT_DOUBLE_EQ(window.applied.width, c.width * 15.0) << c.wanted;
        // Still centred.
        EXPECT_DOUBLE_EQ(window.applied.left, c.screenWidth * 15.0 / 2 - c.width * 15.0 / 2) << c.wanted;
    }
    // A stored width is kept whatever the window wishes.
    window.metrics.wantedWidth = 960;
    // 12000 twips is 800 pixels; the stored value wins over the wanted 960.
    ini(QStringLiteral("screen"), QStringLiteral("main_width"), QStringLiteral("12000"));
    f_ReadProgramSettings();
    EXPECT_DOUBLE_EQ(window.applied.width, 12000.0);
}

TEST_F(Settings, SmallScreenOpensMaximised)
{
    window.metrics.screenPixels = QSize(800, 600);
    window.metrics.availablePixels = {QRect(0, 0, 800, 570)};
    window.metrics.wantedWidth = 960;
    f_ReadProgramSettings();
    // On an 800 x 600 screen the window opens maximised (state 2), with a restore size of 700 x
    // 500 pixels, i.e. 10500 x 7500 twips.
    EXPECT_EQ(window.applied.state, 2);
    EXPECT_DOUBLE_EQ(window.applied.width, 700 * 15.0);
    EXPECT_DOUBLE_EQ(window.applied.height, 500 * 15.0);
}

TEST_F(Settings, RoundTripOfEveryKey)
{
    g_InetTimeout = 45;
    g_UseProxy = true;
    g_ProxyUsername = QStringLiteral("otto");
    g_ProxyPort = QStringLiteral("3128");
    // Embedded quotes must survive, since the INI reader may strip quotes around a value.
    g_ProxyServer = QStringLiteral("\"proxy.lan\"");
    g_ProxyType = 1;
    // Umlauts and the characters '#', '=' and ';' must survive the encryption and the INI syntax.
    g_ProxyPW = QStringLiteral("Pässwört!#=;");
    g_ProxyAuth = true;
    g_BrowserIE = true;
    g_LoadXXLPic = false;
    g_RemindDefault = -1;
    g_UpdateCheck = false;
    g_PCTimeDiff = -0.000115740740740741;
    g_ConvertToEUR = false;
    g_SearchManyHits = false;
    g_OpenWithSingleClick = true;
    g_SaveMaskOnExit = true;
    g_GridRowHeight = 16;
    g_GridFontSize = 20;
    // Fields in order: state 2 (maximised), left 300, top 450, width 9000, height 6000, all in
    // twips.
    window.current = {2, 300, 450, 9000, 6000};
    window.layout = QStringLiteral("layout|a=1");
    window.sortLayout = QStringLiteral("sort|ends");
    window.history = {QStringLiteral("leica m6"), QStringLiteral("\"exakte phrase\""), QStringLiteral("ä € ß")};
    window.form = QStringLiteral("zuletzt gesucht");
    s_WriteProgramSettings();

    EXPECT_EQ(ini(QStringLiteral("general"), QStringLiteral("version")), QStringLiteral("4.1.0"));
    EXPECT_EQ(ini(QStringLiteral("general"), QStringLiteral("browser_ie")), QStringLiteral("True"));
    EXPECT_EQ(ini(QStringLiteral("general"), QStringLiteral("load_xxl_pic")), QStringLiteral("False"));
    // The password is stored as f_Encrypt output under the fixed key, and the next check confirms
    // the plain text is absent from the file.
    EXPECT_EQ(ini(QStringLiteral("internet"), QStringLiteral("proxy_pw")), f_Encrypt(g_ProxyPW, QStringLiteral("k7rw2vemqot5")));
    EXPECT_FALSE(fileText(g_INIFile).contains(QStringLiteral("Pässwört")));

    // A fresh window, an emptied mask list and scrambled globals mean every value below can only
    // come from the two files.
    scramble();
    FakeWindow fresh;
    setSettingsWindowSeam(&fresh);
    emptySearchmask();
    ASSERT_TRUE(f_ReadProgramSettings());
    EXPECT_EQ(g_InetTimeout, 45);
    EXPECT_TRUE(g_UseProxy);
    EXPECT_EQ(g_ProxyUsername, QStringLiteral("otto"));
    EXPECT_EQ(g_ProxyPort, QStringLiteral("3128"));
    EXPECT_EQ(g_ProxyServer, QStringLiteral("\"proxy.lan\""));
    EXPECT_EQ(g_ProxyType, 1);
    EXPECT_EQ(g_ProxyPW, QStringLiteral("Pässwört!#=;"));
    EXPECT_TRUE(g_ProxyAuth);
    EXPECT_TRUE(g_BrowserIE);
    EXPECT_FALSE(g_LoadXXLPic);
    EXPECT_EQ(g_RemindDefault, -1);
    EXPECT_FALSE(g_UpdateCheck);
    EXPECT_NEAR(g_PCTimeDiff, -0.000115740740740741, 1e-18);
    EXPECT_FALSE(g_ConvertToEUR);
    EXPECT_FALSE(g_SearchManyHits);
    EXPECT_TRUE(g_OpenWithSingleClick);
    EXPECT_TRUE(g_SaveMaskOnExit);
    EXPECT_EQ(g_GridRowHeight, 16);
    EXPECT_EQ(g_GridFontSize, 20);
    EXPECT_EQ(fresh.applied.state, 2);
    EXPECT_DOUBLE_EQ(fresh.applied.left, 300);
    EXPECT_DOUBLE_EQ(fresh.applied.top, 450);
    EXPECT_DOUBLE_EQ(fresh.applied.width, 9000);
    EXPECT_DOUBLE_EQ(fresh.applied.height, 6000);
    EXPECT_EQ(fresh.layout, QStringLiteral("layout|a=1"));
    EXPECT_EQ(fresh.sortLayout, QStringLiteral("sort|ends"));
    // A stored sort layout is applied as is, so no extra sort by end time runs.
    EXPECT_EQ(fresh.sortRuns, 0);
    EXPECT_EQ(fresh.history, window.history);  // the phrase keeps its quotes
    // The form reached the search file through addNewMaskToDAT and comes back through
    // loadSearchMaskFromDAT.
    EXPECT_EQ(fresh.loadedForm, QStringLiteral("zuletzt gesucht"));
    EXPECT_EQ(fresh.rowHeightSeen, 16);
}

TEST_F(Settings, TimeDifferenceIsWrittenLocaleFree)
{
    struct Case {
        double value;
        const char* text;
    };
    // Non-negative numbers get a leading space and negative ones their minus sign, always with '.'
    // as the decimal mark and no locale grouping.
    const Case cases[] = {{0.0, " 0"}, {0.25, " 0.25"}, {-1.5, "-1.5"}};
    for (const Case& c : cases) {
        g_PCTimeDiff = c.value;
        s_WriteProgramSettings();
        EXPECT_TRUE(fileText(g_INIFile).contains(QStringLiteral("pc_time_diff=") + QString::fromUtf8(c.text) + QStringLiteral("\r\n")))
            << c.text;
        // Reset to a value the file does not hold, so the read must really parse the written text.
        g_PCTimeDiff = 42;
        f_ReadProgramSettings();
        EXPECT_DOUBLE_EQ(g_PCTimeDiff, c.value);
    }
}

TEST_F(Settings, ValuesOutOfBoundsGetTheirDefaults)
{
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        std::function<double()> value;
        double expected;
    };
    const auto rowHeight = [] { return double(g_GridRowHeight); };
    const auto fontSize = [] { return double(g_GridFontSize); };
    const auto timeout = [] { return double(g_InetTimeout); };
    const auto proxyType = [] { return double(g_ProxyType); };
    const auto remind = [] { return double(g_RemindDefault); };
    const auto timeDiff = [] { return g_PCTimeDiff; };
    // Row height accepts 16 and 300 but rejects 12 and 301; font size accepts 6 to 20. A negative
    // timeout is rejected while 0 is kept, and an unparsable number falls back to its default.
    const std::vector<Case> cases = {
        {"grid", "grid_row_height", "12", rowHeight, 30},
        {"grid", "grid_row_height", "301", rowHeight, 30},
        {"grid", "grid_row_height", "x", rowHeight, 30},
        {"grid", "grid_row_height", "-20", rowHeight, 30},
        {"grid", "grid_row_height", "16", rowHeight, 16},
        {"grid", "grid_row_height", "300", rowHeight, 300},
        {"grid", "grid_font_size", "5", fontSize, 8},
        {"grid", "grid_font_size", "21", fontSize, 8},
        {"grid", "grid_font_size", "6", fontSize, 6},
        {"grid", "grid_font_size", "20", fontSize, 20},
        {"internet", "inet_timeout", "-5", timeout, 30},
        {"internet", "inet_timeout", "abc", timeout, 30},
        {"internet", "inet_timeout", "0", timeout, 0},
        {"internet", "inet_timeout", "45", timeout, 45},
        {"internet", "proxy_type", "x", proxyType, 3},
        {"internet", "proxy_type", "0", proxyType, 0},
        {"general", "remind_default", "-1", remind, -1},
        {"general", "remind_default", "bald", remind, 30},
        {"general", "pc_time_diff", " -1.25E-02", timeDiff, -0.0125},
        {"general", "pc_time_diff", "abc", timeDiff, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a file holding only its one key, and scramble() forces the reader
        // to re-establish the value.
        QFile::remove(g_INIFile);
        ini(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.text));
        scramble();
        f_ReadProgramSettings();
        // The lambdas read the globals after the read call, so one table can cover settings of
        // different types.
        EXPECT_DOUBLE_EQ(c.value(), c.expected) << c.key << " = '" << c.text << "'";
    }
}

TEST_F(Settings, BooleansInAnyOfTheirSpellings)
{
    struct Case {
        const char* key;
        const char* text;
        std::function<bool()> value;
        bool expected;
    };
    const auto proxy = [] { return g_UseProxy; };       // default off
    const auto pictures = [] { return g_LoadXXLPic; };  // default on
    // " JA ", "wahr", "-1" and "True" read as true, while "1" and "nein" read as false. An
    // unrecognised word such as "vielleicht" leaves the default, which is true for load_xxl_pic.
    const std::vector<Case> cases = {
        {"use_proxy", " JA ", proxy, true}, {"use_proxy", "wahr", proxy, true},
        {"use_proxy", "-1", proxy, true},   {"use_proxy", "True", proxy, true},
        {"use_proxy", "1", proxy, false},   {"use_proxy", "nein", proxy, false},
        {"load_xxl_pic", "falsch", pictures, false}, {"load_xxl_pic", "no", pictures, false},
        {"load_xxl_pic", "0", pictures, false},      {"load_xxl_pic", "vielleicht", pictures, true},
    };
    for (const Case& c : cases) {
        QFile::remove(g_INIFile);
        // use_proxy lives in [internet] and load_xxl_pic in [general]. The key not written in a
        // case falls back to its default.
        const QString section = QString::fromUtf8(c.key) == u"use_proxy" ? QStringLiteral("internet") : QStringLiteral("general");
        ini(section, QString::fromUtf8(c.key), QString::fromUtf8(c.text));
        g_UseProxy = !proxy();
        g_LoadXXLPic = !pictures();
        f_ReadProgramSettings();
        EXPECT_EQ(c.value(), c.expected) << c.key << " = '" << c.text << "'";
    }
}

TEST_F(Settings, WindowStateAndPosition)
{
    struct Case {
        const char* what;
        const char* state;
        const char* left;
        const char* top;
        int expectedState;
        double expectedLeft, expectedTop;
    };
    // With a width of 800 px and a height of 600 px on a 1024 x 738 area, a window far off to the
    // right and down is clamped to left (1024−800)*15 and top (738−600)*15. A window at 13500
    // twips (900 px) is expected at 15360 twips, the second screen's left edge. One at 22500 (1500
    // px) fits within the second screen and stays.
    const Case cases[] = {
        {"minimised opens normal", "1", "300", "450", 0, 300, 450},
        {"maximised", "2", "300", "450", 2, 300, 450},
        {"no window state", "3", "300", "450", 0, 300, 450},
        {"far beyond any state", "77", "300", "450", 0, 300, 450},
        {"one pixel over the edge comes back", "0", "-15", "-15", 0, 0, 0},
        {"over its screen's edge comes back onto it", "0", "13500", "450", 0, 1024 * 15.0, 450},
        {"off to the right and down comes back", "0", "100000", "100000", 0, 224 * 15.0, 138 * 15.0},
        {"off to the left and up comes back", "0", "-50000", "-50000", 0, 0, 0},
        {"on the second screen stays", "0", "22500", "450", 0, 22500, 450},
    };
    // Adds a second screen to the right of the first, from pixel 1024 to 2304.
    window.metrics.availablePixels << QRect(1024, 0, 1280, 1024);
    for (const Case& c : cases) {
        QFile::remove(g_INIFile);
        ini(QStringLiteral("screen"), QStringLiteral("main_state"), QString::fromUtf8(c.state));
        ini(QStringLiteral("screen"), QStringLiteral("main_left"), QString::fromUtf8(c.left));
        ini(QStringLiteral("screen"), QStringLiteral("main_top"), QString::fromUtf8(c.top));
        ini(QStringLiteral("screen"), QStringLiteral("main_width"), QStringLiteral("12000"));
        ini(QStringLiteral("screen"), QStringLiteral("main_height"), QStringLiteral("9000"));
        f_ReadProgramSettings();
        EXPECT_EQ(window.applied.state, c.expectedState) << c.what;
        EXPECT_DOUBLE_EQ(window.applied.left, c.expectedLeft) << c.what;
        EXPECT_DOUBLE_EQ(window.applied.top, c.expectedTop) << c.what;
        EXPECT_DOUBLE_EQ(window.applied.width, 12000) << c.what;
    }
}

TEST_F(Settings, GridLayoutWithoutVisibleColumnsFallsBackToTheDefaults)
{
    // The fake hides every column for "none", so the reader must fall back to the default columns.
    ini(QStringLiteral("grid"), QStringLiteral("grid_layout2"), QStringLiteral("none"));
    f_ReadProgramSettings();
    for (int col = 1; col <= 20; ++col)
        EXPECT_EQ(window.visible[col], col % 3 == 0) << col;

    ini(QStringLiteral("grid"), QStringLiteral("grid_layout2"), QStringLiteral("all"));
    f_ReadProgramSettings();
    // A layout that shows columns is kept as it is, so no default is forced.
    EXPECT_EQ(window.countVisibleCols(), 20);
}

TEST_F(Settings, HistoryStopsAtTheFirstGap)
{
    // query_4 is missing, so query_5 is never reached.
    for (int i : {1, 2, 3, 5})
        ini(QStringLiteral("search"), QStringLiteral("query_%1").arg(i), QStringLiteral("t%1").arg(i));
    f_ReadProgramSettings();
    EXPECT_EQ(window.history, (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
}

TEST_F(Settings, HistoryKeepsAtMostAHundred)
{
    for (int i = 1; i <= 120; ++i)
        ini(QStringLiteral("search"), QStringLiteral("query_%1").arg(i), QStringLiteral("t%1").arg(i));
    f_ReadProgramSettings();
    // Reading takes all 120 entries; only the writer applies the limit of 100.
    ASSERT_EQ(window.history.size(), 120);
    s_WriteProgramSettings();
    EXPECT_EQ(ini(QStringLiteral("search"), QStringLiteral("query_1")), QStringLiteral("t1"));
    EXPECT_EQ(ini(QStringLiteral("search"), QStringLiteral("query_100")), QStringLiteral("t100"));
    // Entries 101 to 120 are removed from the file, so a later read gets exactly 100.
    for (int i = 101; i <= 120; ++i)
        EXPECT_FALSE(fileText(g_INIFile).contains(QStringLiteral("query_%1=").arg(i))) << i;

    FakeWindow again;
    setSettingsWindowSeam(&again);
    f_ReadProgramSettings();
    EXPECT_EQ(again.history.size(), 100);
}

TEST_F(Settings, ShrinkingHistoryLeavesNoOldEntries)
{
    for (int i = 1; i <= 10; ++i)
        ini(QStringLiteral("search"), QStringLiteral("query_%1").arg(i), QStringLiteral("old%1").arg(i));
    window.history = {QStringLiteral("neu1"), QStringLiteral("neu2")};
    // Only two entries are written; query_3 to query_10 must be removed rather than left behind.
    s_WriteProgramSettings();
    FakeWindow again;
    setSettingsWindowSeam(&again);
    f_ReadProgramSettings();
    EXPECT_EQ(again.history, window.history);
    EXPECT_FALSE(fileText(g_INIFile).contains(QStringLiteral("old")));
}

TEST_F(Settings, SearchFormIsKeptInTheMaskFile)
{
    // The file holds another mask that must survive, plus a stale "search_form_save" record that
    // must be replaced.
    ASSERT_TRUE(f_WriteFile(g_SearchFile, QStringLiteral("|key=mine|search_text=eigene Maske|\r\n"
                                                          "|key=search_form_save|search_text=alt|\r\n")));
    g_SaveMaskOnExit = true;
    window.form = QStringLiteral("kamera \"leica m6\"");
    s_WriteProgramSettings();
    emptySearchmask();
    (*g_Searchmask).ReadText(f_ReadFile(g_SearchFile));
    EXPECT_EQ((*g_Searchmask).ItemCount(), 2);
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("mine"), QStringLiteral("search_text")), QStringLiteral("eigene Maske"));
    EXPECT_EQ((*g_Searchmask).ColValueByKey(QStringLiteral("search_form_save"), QStringLiteral("search_text")),
              QStringLiteral("kamera \"leica m6\""));

    emptySearchmask();
    f_ReadProgramSettings();
    EXPECT_EQ(window.loadedForm, QStringLiteral("kamera \"leica m6\""));

    // Switched off: the file stays as it is and no form is loaded.
    const QString before = f_ReadFile(g_SearchFile);
    // The reader takes save_mask_on_exit from the file, so turning it off here disables both
    // loading and saving the form.
    ini(QStringLiteral("general"), QStringLiteral("save_mask_on_exit"), QStringLiteral("False"));
    FakeWindow off;
    setSettingsWindowSeam(&off);
    f_ReadProgramSettings();
    EXPECT_FALSE(g_SaveMaskOnExit);
    EXPECT_TRUE(off.loadedMasks.isEmpty());
    off.form = QStringLiteral("anders");
    s_WriteProgramSettings();
    // The mask file stays byte-for-byte unchanged, even though the window now holds a different
    // form.
    EXPECT_EQ(f_ReadFile(g_SearchFile), before);
}

TEST_F(Settings, WithoutAMainWindowOnlyTheValuesAreTouched)
{
    ini(QStringLiteral("search"), QStringLiteral("query_1"), QStringLiteral("bleibt"));
    // Without a seam the writer skips the screen, grid-layout and history keys. The existing
    // query_1 survives, and no main_state is written.
    setSettingsWindowSeam(nullptr);
    g_GridRowHeight = 44;
    s_WriteProgramSettings();
    EXPECT_EQ(ini(QStringLiteral("search"), QStringLiteral("query_1")), QStringLiteral("bleibt"));
    EXPECT_EQ(ini(QStringLiteral("screen"), QStringLiteral("main_state")), QString());
    g_GridRowHeight = 0;
    EXPECT_TRUE(f_ReadProgramSettings());
    // Reading without a seam still sets the globals from the file.
    EXPECT_EQ(g_GridRowHeight, 44);
}

// The writer as it was when it replaced the file once per key: every value went through
// f_WriteINIValue on its own, in this order. The new writer must leave the very same bytes.
bool writeSettingsKeyByKey()
{
    const QString general = QStringLiteral("general"), internet = QStringLiteral("internet"),
                  screen = QStringLiteral("screen"), grid = QStringLiteral("grid"), search = QStringLiteral("search");
    const auto boolText = [](bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); };
    const auto numberText = [](double v) {
        // Uses 15 significant digits with an upper-case exponent, and prefixes a space unless
        // negative. For example, 0.25 becomes " 0.25" and −1.5 becomes "-1.5".
        QString s = QString::number(v, 'g', 15).toUpper();
        return v >= 0 ? u' ' + s : s;
    };
    const auto queryKey = [](int i) { return QStringLiteral("query_%1").arg(i); };
    bool failed = false;
    const auto write = [&](const QString& section, const QString& key, const QString& value) {
        // Passing a null QString is how `remove` deletes a key, so a value that happens to be null
        // is written as an empty string instead.
        if (!f_WriteINIValue(section, key, value.isNull() ? QStringLiteral("") : value, g_INIFile))
            failed = true;
    };
    const auto remove = [&](const QString& section, const QString& key) {
        if (!f_WriteINIValue(section, key, QString(), g_INIFile))
            failed = true;
    };
    write(general, QStringLiteral("browser_ie"), boolText(g_BrowserIE));
    write(general, QStringLiteral("version"), g_VersionString);
    write(general, QStringLiteral("load_xxl_pic"), boolText(g_LoadXXLPic));
    write(general, QStringLiteral("remind_default"), QString::number(g_RemindDefault));
    write(general, QStringLiteral("update_check"), boolText(g_UpdateCheck));
    write(general, QStringLiteral("pc_time_diff"), numberText(g_PCTimeDiff));
    write(general, QStringLiteral("convert_to_eur"), boolText(g_ConvertToEUR));
    write(general, QStringLiteral("search_many_hits"), boolText(g_SearchManyHits));
    write(general, QStringLiteral("open_with_single_click"), boolText(g_OpenWithSingleClick));
    write(general, QStringLiteral("save_mask_on_exit"), boolText(g_SaveMaskOnExit));
    write(internet, QStringLiteral("inet_timeout"), QString::number(g_InetTimeout));
    write(internet, QStringLiteral("use_proxy"), boolText(g_UseProxy));
    write(internet, QStringLiteral("proxy_username"), g_ProxyUsername);
    write(internet, QStringLiteral("proxy_pw"), f_Encrypt(g_ProxyPW, kProxyPWKey));
    write(internet, QStringLiteral("proxy_auth"), boolText(g_ProxyAuth));
    write(internet, QStringLiteral("proxy_port"), g_ProxyPort);
    write(internet, QStringLiteral("proxy_server"), g_ProxyServer);
    write(internet, QStringLiteral("proxy_type"), QString::number(g_ProxyType));
    // Screen, grid-layout and history keys are written only when a window is installed; row height
    // and font size are written either way.
    SettingsWindowSeam* seam = settingsWindowSeam();
    if (seam) {
        const MainPlacement p = seam->mainPlacement();
        write(screen, QStringLiteral("main_top"), QString::number(qRound(p.top)));
        write(screen, QStringLiteral("main_left"), QString::number(qRound(p.left)));
        write(screen, QStringLiteral("main_width"), QString::number(qRound(p.width)));
        write(screen, QStringLiteral("main_height"), QString::number(qRound(p.height)));
        write(screen, QStringLiteral("main_state"), QString::number(p.state));
        write(grid, QStringLiteral("grid_layout2"), seam->gridLayout());
        write(grid, QStringLiteral("grid_sorting2"), seam->gridSortLayout());
    }
    write(grid, QStringLiteral("grid_row_height"), QString::number(g_GridRowHeight));
    write(grid, QStringLiteral("grid_font_size"), QString::number(g_GridFontSize));
    if (seam) {
        const QStringList history = seam->searchHistory();
        // Positions 1 to kMaxSearchHistory are written from the history, and positions beyond its
        // length are deleted, so a shorter history leaves no stale entries.
        for (int i = 1; i <= kMaxSearchHistory; ++i) {
            if (i <= history.size())
                write(search, queryKey(i), history[i - 1]);
            else
                remove(search, queryKey(i));
        }
        // Keys past the limit are deleted one by one until the first absent key, with 9999 as a
        // hard stop. In the file with query_101, query_102 and query_104, the first two are
        // removed and the loop ends at query_103.
        for (int i = kMaxSearchHistory + 1; i <= 9999 && !f_ReadINIValue(g_INIFile, search, queryKey(i)).isEmpty(); ++i)
            remove(search, queryKey(i));
    }
    // Any failed write turns the result false, which the comparison test matches against the files
    // s_WriteProgramSettings reports as unwritten.
    return !failed;
}

TEST_F(Settings, OneReplacementWritesTheBytesThatKeyByKeyWritingDid)
{
    const struct {
        const char* name;
        bool exists;
        QByteArray bytes;
    } files[] = {
        {"no file", false, {}},
        {"an empty file", true, {}},
        {"other parts' sections", true, "[user]\r\nemail=otto@example.de\r\n[monitor]\r\ncol_1=120\r\n"},
        {"own keys in other case and order, quoted, commented",
         true,
         "; von Hand\r\n[General]\r\nVERSION=\"3.0\"\r\n  browser_ie = \"True\" \r\n\r\n[internet]\r\nproxy_pw=\"abc\"\r\n"
         "Proxy_Type=9\r\n[grid]\r\ngrid_layout2=\"a=b\" ;x\r\n"},
        {"LF lines, blank lines, a doubled section, no final line end",
         true,
         "[general]\nversion=1\n\n\n[general]\nload_xxl_pic=False\n[search]\nquery_1=alt\nquery_3=x\nquery_101=a\n"
         "query_102=b\nquery_104=c"},
        {"keys before any section, code-page bytes, stray CRs",
         true,
         "lose=1\r\n[grid]\r\ngrid_layout2=\xe4\xf6\xfc\x80\r\n[ screen ] ; Bildschirm\r\nmain_top=-15\r\r\n"
         "[user]\r\nx=\x81\x8d\x8f\x90\x9d\r\nkein Gleichheitszeichen\r\n"},
        {"a long history beyond the limit",
         true,
         [] {
             QByteArray b = "[search]\r\n";
             for (int i = 1; i <= 130; ++i)
                 b += "query_" + QByteArray::number(i) + "=t" + QByteArray::number(i) + "\r\n";
             return b + "[general]\r\nsave_mask_on_exit=True\r\n";
         }()},
    };
    const auto withWindow = [&](int n) {
        // Uses a negative top, and state 2 only for n == 2. For n == 2 the layout contains quotes
        // and the history has 120 entries, exceeding the limit.
        window.current = {n == 2 ? 2 : 0, 300, -450, 9000, 6000};
        window.layout = n == 2 ? QStringLiteral("layout|a=1 \"q\"") : QStringLiteral("");
        window.sortLayout = QStringLiteral("sort|ends");
        window.history.clear();
        for (int i = 1; i <= (n == 2 ? 120 : 3); ++i)
            window.history << QStringLiteral("Suche %1 \"ä\"").arg(i);
        setSettingsWindowSeam(&window);
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
    } states[] = {
        {"the values as they are, without a main window", [] { setSettingsWindowSeam(nullptr); }},
        {"a few history entries", [&] { withWindow(1); }},
        {"changed values and a history of 120",
         [&] {
             scramble();
             g_ProxyUsername = QStringLiteral("Jörg \"J\"");
             g_ProxyPW = QStringLiteral("Pässwört!#=;");
             g_PCTimeDiff = -0.000115740740740741;
             g_RemindDefault = -1;
             withWindow(2);
         }},
        {"a value the file cannot hold", [&] {
             withWindow(1);
             // A server name containing CR LF and a section header, which one INI line cannot
             // hold, exercises the failure path of both writers.
             g_ProxyServer = QStringLiteral("proxy\r\n[general]");
         }},
    };
    for (const auto& state : states) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(state.name) + ", " + file.name);
            // Both writers start from the same file bytes and the same globals; prepare() runs
            // last so its settings win.
            const auto start = [&] {
                QFile::remove(g_INIFile);
                if (file.exists) {
                    QFile f(g_INIFile);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write(file.bytes);
                }
                g_VersionString = QStringLiteral("4.1.0");
                g_SaveMaskOnExit = false;
                state.prepare();
            };
            start();
            const bool oldWritten = writeSettingsKeyByKey();
            // Placeholder text ensures that a missing or unreadable file is not mistaken for an
            // empty one.
            const QByteArray oldBytes = QFile::exists(g_INIFile) ? [&] {
                QFile f(g_INIFile);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
            }()
                                                                 : QByteArray("missing");
            start();
            const QStringList unwritten = s_WriteProgramSettings();
            QFile f(g_INIFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), oldBytes);
            // s_WriteProgramSettings returns the paths it could not write; the INI file must be
            // listed exactly when the key-by-key writer failed.
            EXPECT_EQ(unwritten.contains(g_INIFile), !oldWritten);
        }
    }
    // The globals outlive this test, so the unholdable server name is cleared before later tests
    // run.
    g_ProxyServer.clear();
}

TEST_F(Settings, ClosingReplacesTheFileOnceAndLeavesNothingBeside)
{
    for (int i = 1; i <= 10; ++i)
        ini(QStringLiteral("search"), QStringLiteral("query_%1").arg(i), QStringLiteral("alt%1").arg(i));
    ini(QStringLiteral("user"), QStringLiteral("email"), QStringLiteral("otto@example.de"));
    window.history = {QStringLiteral("leica"), QStringLiteral("nikon")};
    g_ProxyServer = QStringLiteral("proxy.lan");
    g_SaveMaskOnExit = false;

    // Every file that appears under the name kobrinta.ini, by creation or by rename.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    EXPECT_TRUE(s_WriteProgramSettings().isEmpty());
    int replacements = 0;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        // The descriptor is non-blocking, so read returns −1 once the events queued during the
        // synchronous write are drained, ending the loop.
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && QByteArray(e->name) == "kobrinta.ini")
                ++replacements;
            // Each event has a fixed header followed by `len` name bytes; stepping by both lands
            // on the next event.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(replacements, 1);

    // No temporary or backup file may be left in the directory after the replacement.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kobrinta.ini")});
    EXPECT_EQ(ini(QStringLiteral("search"), QStringLiteral("query_2")), QStringLiteral("nikon"));
    // The history shrank from ten entries to two, so query_3 onward is gone, while the unrelated
    // [user] section is kept.
    EXPECT_EQ(ini(QStringLiteral("search"), QStringLiteral("query_3")), QString());
    EXPECT_EQ(ini(QStringLiteral("user"), QStringLiteral("email")), QStringLiteral("otto@example.de"));
}

// Runs outside the fixture against the real screen query, so it needs a display; it checks that at
// least one available area and positive metrics are reported.
TEST(SettingsScreen, MetricsComeFromTheLogicalDpi)
{
    const ScreenMetrics m = f_CurrentScreenMetrics();
    ASSERT_FALSE(m.availablePixels.isEmpty());
    EXPECT_GT(m.twipsPerPixelX, 0.0);
    EXPECT_GT(m.screenPixels.width(), 0);
}

} // namespace
