/*
 * Drives the options dialog and checks the global settings it edits before and after each run.
 * Tests queue handlers on a DialogDriver by window name so they can act inside the modal dialog
 * while f_Settings blocks, with a Cancel handler as a fallback when an entry is refused. The
 * fixtures reset every edited global to known start values and keep a fake grid window and a
 * message recorder for each test, so row resizing, history clearing and message boxes can be
 * observed. The connection test is run twice: once through fake transfer channels and once through
 * the real channels against a loopback server, fetching the address held in key 2.
 */
#include "common/shell.h"
#include "core/clsHTMLKeyPool.h"
#include "frame/frmOptions.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "support/ChannelPoolFixture.h"
#include "support/DialogDriver.h"
#include "support/FakeGridWindow.h"
#include "support/RecordingMessageService.h"
#include "support/TransferFixture.h"
#include "transfer/clsDLfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Every setting the dialog edits, to compare before and after.
struct Settings {
    bool useProxy, proxyAuth, browserIE, loadXXL, updateCheck, toEUR, manyHits, singleClick, saveMask;
    QString user, pw, port, server;
    qint32 proxyType, remind, rowHeight, fontSize;

    // Lists the globals in the same order as the fields, because aggregate initialisation pairs
    // them by position. Reordering either side silently mixes up the comparisons.
    static Settings current()
    {
        return {g_UseProxy,       g_ProxyAuth,          g_BrowserIE,     g_LoadXXLPic,      g_UpdateCheck,
                g_ConvertToEUR,   g_SearchManyHits,     g_OpenWithSingleClick, g_SaveMaskOnExit, g_ProxyUsername,
                g_ProxyPW,        g_ProxyPort,          g_ProxyServer,   g_ProxyType,       g_RemindDefault,
                g_GridRowHeight,  g_GridFontSize};
    }
    // Memberwise equality over all seventeen fields. Tests use it to prove that a refused or
    // closed dialog changed nothing.
    bool operator==(const Settings&) const = default;
};

// Known start values for every edited global. Row height 40 matches the three fake rows, font size
// 8 is inside 6..20, proxy type 3 is the code of the first list entry, and reminder 15 is a listed
// value.
void setStartValues()
{
    g_UseProxy = false;
    g_ProxyAuth = false;
    g_BrowserIE = false;
    g_LoadXXLPic = true;
    g_UpdateCheck = true;
    g_ConvertToEUR = false;
    g_SearchManyHits = true;
    g_OpenWithSingleClick = false;
    g_SaveMaskOnExit = true;
    g_ProxyUsername = QStringLiteral("anna");
    g_ProxyPW = QStringLiteral("geheim");
    g_ProxyPort = QStringLiteral("8080");
    g_ProxyServer = QStringLiteral("proxy.example");
    g_ProxyType = 3;
    g_RemindDefault = 15;
    g_GridRowHeight = 40;
    g_GridFontSize = 8;
}

// Shorthands that find a child control by object name and type through control<T>.
QLineEdit* edit(QWidget* w, const char* name) { return control<QLineEdit>(w, name); }
QCheckBox* check(QWidget* w, const char* name) { return control<QCheckBox>(w, name); }
QPushButton* button(QWidget* w, const char* name) { return control<QPushButton>(w, name); }
QComboBox* combo(QWidget* w, const char* name) { return control<QComboBox>(w, name); }

class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        setStartValues();
        // Three rows of the stored height 40 let later tests see whether OK resized every row.
        window.rowHeights = {40, 40, 40};
    }
    FakeGridWindow window;
    RecordingMessageService boxes;
};

TEST_F(Options, LoadsTheSettingsAndTheTwoLists)
{
    // Values other than the start ones, so the loaded selections are provably read from the
    // globals.
    g_BrowserIE = true;
    g_ProxyType = 5;
    g_RemindDefault = 1440;
    frmOptions dlg;
    EXPECT_EQ(dlg.windowTitle(), "Optionen");
    EXPECT_EQ(edit(&dlg, "txtGridRowHeight")->text(), "40");
    EXPECT_EQ(edit(&dlg, "txtGridFontSize")->text(), "8");
    EXPECT_EQ(edit(&dlg, "txtProxyServer")->text(), "proxy.example");
    EXPECT_EQ(edit(&dlg, "txtProxyPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(check(&dlg, "chkLoadXLLPicture")->isChecked());
    EXPECT_FALSE(check(&dlg, "chkShowCurrencyinEURO")->isChecked());
    const auto radios = dlg.findChildren<QRadioButton*>("optBrowserType");
    ASSERT_EQ(radios.size(), 2);
    // With g_BrowserIE true, only the radio button whose Index property is 0 is checked.
    for (QRadioButton* r : radios)
        EXPECT_EQ(r->isChecked(), r->property("Index").toInt() == 0);

    QStringList types, reminders;
    QList<int> codes, minutes;
    QComboBox* t = combo(&dlg, "comboProxyType");
    QComboBox* r = combo(&dlg, "comboDefaultReminder");
    for (int i = 0; i < t->count(); ++i) {
        types << t->itemText(i);
        codes << t->itemData(i).toInt();
    }
    for (int i = 0; i < r->count(); ++i) {
        reminders << r->itemText(i);
        minutes << r->itemData(i).toInt();
    }
    EXPECT_EQ(types, (QStringList{"WebStandard", "IE Einstellung verwenden", "Socks4", "Socks4a", "Socks5", "Relay"}));
    // The item data holds the stored proxy code, so list order is not code order. Code 5 from
    // above selects "Socks4a" at index 3.
    EXPECT_EQ(codes, (QList<int>{3, 6, 1, 5, 2, 4}));
    EXPECT_EQ(reminders, (QStringList{"Keine Erinnerung", "5 Minuten", "10 Minuten", "15 Minuten", "30 Minuten", "1 Stunde",
                                      "2 Stunden", "4 Stunden", "8 Stunden", "12 Stunden", "1 Tag", "2 Tage"}));
    // The first entry stands for no reminder, with -1 minutes. The 1440 set above selects "1 Tag".
    EXPECT_EQ(minutes, (QList<int>{-1, 5, 10, 15, 30, 60, 120, 240, 480, 720, 1440, 2880}));
    EXPECT_EQ(t->currentText(), "Socks4a");
    EXPECT_EQ(r->currentText(), "1 Tag");
}

TEST_F(Options, ProxyControlsFollowTheTwoCheckBoxes)
{
    struct State {
        bool server, port, type, auth, user, pw;
        bool operator==(const State&) const = default;
    };
    // ClickProxyTwice switches the proxy box off and on again. It checks that the user and
    // password fields then follow the auth box once more.
    enum Click { NoClick, ClickProxy, ClickAuth, ClickProxyTwice };
    struct Case {
        bool useProxy, auth;
        Click click;
        State expected;
    };
    // The rule behind the cases: server, port, type and the auth box are enabled exactly when the
    // proxy box is checked. User and password need both boxes checked. For example, proxy off with
    // auth on, then a proxy click, enables all six.
    const Case cases[] = {
        {false, false, NoClick, {false, false, false, false, false, false}},
        {false, true, NoClick, {false, false, false, false, false, false}},
        {true, false, NoClick, {true, true, true, true, false, false}},
        {true, true, NoClick, {true, true, true, true, true, true}},
        {false, false, ClickProxy, {true, true, true, true, false, false}},
        {false, true, ClickProxy, {true, true, true, true, true, true}},
        {true, true, ClickProxy, {false, false, false, false, false, false}},
        {true, false, ClickAuth, {true, true, true, true, true, true}},
        {true, true, ClickAuth, {true, true, true, true, false, false}},
        {true, true, ClickProxyTwice, {true, true, true, true, true, true}},
        {true, false, ClickProxyTwice, {true, true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        // Each frmOptions is built after the globals are set, so its initial enabling comes from
        // them.
        SCOPED_TRACE(testing::Message() << "proxy " << c.useProxy << " auth " << c.auth << " click " << c.click);
        g_UseProxy = c.useProxy;
        g_ProxyAuth = c.auth;
        frmOptions dlg;
        if (c.click == ClickProxy || c.click == ClickProxyTwice)
            check(&dlg, "chkUseProxy")->click();
        if (c.click == ClickProxyTwice)
            check(&dlg, "chkUseProxy")->click();
        if (c.click == ClickAuth)
            check(&dlg, "chkUseProxyAuth")->click();
        const State got{edit(&dlg, "txtProxyServer")->isEnabled(), edit(&dlg, "txtProxyPort")->isEnabled(),
                        combo(&dlg, "comboProxyType")->isEnabled(), check(&dlg, "chkUseProxyAuth")->isEnabled(),
                        edit(&dlg, "txtProxyUserName")->isEnabled(), edit(&dlg, "txtProxyPassword")->isEnabled()};
        EXPECT_EQ(got, c.expected);
    }
}

// Fills the entries, presses OK, and cancels when the dialog is still open afterwards.
struct Entries {
    bool proxy;
    QString server, port, rowHeight, fontSize;
};

// Queues two handlers: the first fills and presses OK. The second only comes into play if the
// dialog is still open after OK, that is after a refused entry, and leaves with Cancel. Returns
// what f_Settings returns.
bool runWith(const Entries& e, DialogDriver& driver)
{
    driver.add("frmOptions", [e](QWidget* w) {
        // Clicks only when the state differs, so the proxy box ends as requested whatever the
        // start value.
        if (check(w, "chkUseProxy")->isChecked() != e.proxy)
            check(w, "chkUseProxy")->click();
        edit(w, "txtProxyServer")->setText(e.server);
        edit(w, "txtProxyPort")->setText(e.port);
        edit(w, "txtGridRowHeight")->setText(e.rowHeight);
        edit(w, "txtGridFontSize")->setText(e.fontSize);
        button(w, "cmdOK")->click();
    });
    driver.add("frmOptions", [](QWidget* w) { button(w, "cmdCancel")->click(); });
    QWidget owner;
    owner.setObjectName("owner");
    owner.show();
    return frmOptions::f_Settings(&owner);
}

TEST_F(Options, EntriesAreCheckedInOrderWithTheirMessages)
{
    struct Case {
        Entries entries;
        QString message;  // "" = accepted
    };
    // The cases follow the order of the checks, and the first failing entry alone is reported. A
    // bad server wins over everything, even with "x" in all other fields. Blank and spaces-only
    // servers are refused. The port must be a number from 1 to 65535. With the proxy off, server
    // and port are not checked. Row height and font size each give one message for non-numbers and
    // negatives and another for numbers outside 16..300 or 6..20. "15" with a bad font still
    // reports the row height range, so each entry is checked fully before the next.
    const Case cases[] = {
        {{true, "", "80", "20", "9"}, "Ungültiger Proxyserver"},
        {{true, "   ", "80", "20", "9"}, "Ungültiger Proxyserver"},
        {{true, "", "x", "x", "x"}, "Ungültiger Proxyserver"},
        {{true, "proxy", "", "20", "9"}, "Ungültiger Proxy-Port"},
        {{true, "proxy", "a", "20", "9"}, "Ungültiger Proxy-Port"},
        {{true, "proxy", "-1", "20", "9"}, "Ungültiger Proxy-Port"},
        {{true, "proxy", "0", "20", "9"}, "Ungültiger Proxy-Port"},
        {{true, "proxy", "65536", "20", "9"}, "Ungültiger Proxy-Port"},
        {{true, "proxy", "1", "20", "9"}, ""},
        {{true, "proxy", "65535", "20", "9"}, ""},
        {{true, "proxy", "80", "20", "9"}, ""},
        {{false, "", "x", "20", "9"}, ""},
        {{false, "   ", "", "20", "9"}, ""},
        {{false, "", "", "", "9"}, "Ungültiger Wert für Zeilenhöhe"},
        {{false, "", "", "hoch", "9"}, "Ungültiger Wert für Zeilenhöhe"},
        {{false, "", "", "-20", "9"}, "Ungültiger Wert für Zeilenhöhe"},
        {{false, "", "", "15", "x"}, "Der Wert für die Zeilenhöhe muß zwischen 16 und 300 liegen."},
        {{false, "", "", "301", "9"}, "Der Wert für die Zeilenhöhe muß zwischen 16 und 300 liegen."},
        {{false, "", "", "16", "9"}, ""},
        {{false, "", "", "300", "9"}, ""},
        {{false, "", "", "20", ""}, "Ungültiger Wert für Schriftgröße"},
        {{false, "", "", "20", "groß"}, "Ungültiger Wert für Schriftgröße"},
        {{false, "", "", "20", "5"}, "Der Wert für die Schriftgröße muß zwischen 6 und 20 liegen."},
        {{false, "", "", "20", "21"}, "Der Wert für die Schriftgröße muß zwischen 6 und 20 liegen."},
        {{false, "", "", "20", "6"}, ""},
        {{false, "", "", "20", "20"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries.proxy << " '" << qPrintable(c.entries.server) << "' '"
                                        << qPrintable(c.entries.port) << "' '" << qPrintable(c.entries.rowHeight)
                                        << "' '" << qPrintable(c.entries.fontSize) << "'");
        // Reset for each case, because an accepted case stores its entries into the globals.
        setStartValues();
        const Settings before = Settings::current();
        boxes.boxes.clear();
        DialogDriver driver;
        const bool stored = runWith(c.entries, driver);
        EXPECT_FALSE(driver.timedOut);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(stored);
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_EQ(g_UseProxy, c.entries.proxy);
            EXPECT_EQ(g_GridRowHeight, c.entries.rowHeight.toInt());
            EXPECT_EQ(g_GridFontSize, c.entries.fontSize.toInt());
            // The server is stored trimmed. The ports here have no spaces, so they compare as
            // typed.
            EXPECT_EQ(g_ProxyServer, c.entries.server.trimmed());
            EXPECT_EQ(g_ProxyPort, c.entries.port);
        } else {
            EXPECT_FALSE(stored);
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, c.message);
            EXPECT_EQ(boxes.boxes[0].style, vbExclamation);
            EXPECT_EQ(boxes.boxes[0].title, "Kobrinta");
            // A refused entry stores nothing, not even the entries that passed before it.
            EXPECT_TRUE(Settings::current() == before);
        }
    }
}

TEST_F(Options, OKStoresEveryEntryTrimsTheServerAndResizesTheGrid)
{
    DialogDriver driver;
    driver.add("frmOptions", [](QWidget* w) {
        // The start values have both boxes off, so these clicks turn the proxy and its
        // authentication on.
        check(w, "chkUseProxy")->click();
        check(w, "chkUseProxyAuth")->click();
        edit(w, "txtProxyServer")->setText("  proxy.local  ");
        // Stored as "3128", so the port is trimmed. The user name below keeps its spaces.
        edit(w, "txtProxyPort")->setText(" 3128 ");
        edit(w, "txtProxyUserName")->setText(" bert ");
        edit(w, "txtProxyPassword")->setText("p w");
        // Index 4 is "Socks5", stored as code 2. Reminder index 0 is the no-reminder entry, stored
        // as -1.
        combo(w, "comboProxyType")->setCurrentIndex(4);
        combo(w, "comboDefaultReminder")->setCurrentIndex(0);
        for (QRadioButton* r : w->findChildren<QRadioButton*>("optBrowserType"))
            if (r->property("Index").toInt() == 0)
                r->click();
        // Each click inverts its start value. For example, save mask goes from true to false and
        // the EUR conversion from false to true, as the expected values below show.
        for (const char* name : {"chkSaveMaskOnExit", "chkCheckForUpdates", "chkOpenItemWithOneClick", "chkManyHits",
                                 "chkShowCurrencyinEURO", "chkLoadXLLPicture"})
            check(w, name)->click();
        edit(w, "txtGridRowHeight")->setText("55");
        button(w, "cmdOK")->click();
    });
    QWidget owner;
    owner.show();
    ASSERT_TRUE(frmOptions::f_Settings(&owner));
    EXPECT_TRUE(owner.isEnabled());
    const Settings expected{true,  true,  true,  false, false, true, false, true, false, " bert ",
                            "p w", "3128", "proxy.local", 2,     -1,   55,    8};
    EXPECT_TRUE(Settings::current() == expected);
    // A changed row height resizes every row of the fake grid and gives the recorded call
    // sequence.
    EXPECT_EQ(window.rowHeights, (QList<int>{55, 55, 55}));
    EXPECT_EQ(window.calls, (QStringList{"redraw(0)", "redraw(1)", "useGlobalViewOptions"}));

    // Only the font size: the grid gets its font, the rows keep their height.
    window.calls.clear();
    DialogDriver second;
    second.add("frmOptions", [](QWidget* w) {
        edit(w, "txtGridFontSize")->setText("12");
        button(w, "cmdOK")->click();
    });
    ASSERT_TRUE(frmOptions::f_Settings(&owner));
    EXPECT_EQ(g_GridFontSize, 12);
    EXPECT_EQ(window.rowHeights, (QList<int>{55, 55, 55}));
    // With only the font size changed, the grid gets applyGridFontSize and no redraws.
    EXPECT_EQ(window.calls, (QStringList{"applyGridFontSize", "useGlobalViewOptions"}));
}

TEST_F(Options, TheOwnerIsDisabledWhileOpenAndTheCloseBoxChangesNothing)
{
    g_UseProxy = true;
    const Settings before = Settings::current();
    QWidget owner;
    owner.show();
    // Starts true so that only the handler, run while the dialog is open, can make it false.
    bool ownerEnabledMeanwhile = true;
    DialogDriver driver;
    driver.add("frmOptions", [&](QWidget* w) {
        ownerEnabledMeanwhile = owner.isEnabled();
        check(w, "chkUseProxy")->click();
        check(w, "chkSaveMaskOnExit")->click();
        edit(w, "txtGridRowHeight")->setText("99");
        edit(w, "txtProxyServer")->setText("other");
        combo(w, "comboDefaultReminder")->setCurrentIndex(3);
        // Leaves through the close box after changing many entries. f_Settings must report false
        // and store none of them.
        w->close();
    });
    EXPECT_FALSE(frmOptions::f_Settings(&owner));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_FALSE(ownerEnabledMeanwhile);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(Settings::current() == before);
    EXPECT_EQ(window.rowHeights, (QList<int>{40, 40, 40}));
    EXPECT_TRUE(window.calls.isEmpty());
    // No frmOptions window is left after f_Settings returns.
    EXPECT_EQ(openWindow("frmOptions"), nullptr);
}

TEST_F(Options, StoredValuesOutsideTheListsShowWhatIsInForce)
{
    // A lead time of its own is kept; a proxy type no channel knows is WebStandard.
    struct Case {
        qint32 remind, proxyType;
        int pickReminder, pickType;  // -1: untouched
        qint32 expectRemind, expectType;
    };
    // A stored reminder outside the list (45, or even -5) is kept when untouched. A proxy type no
    // entry carries (7, 9) is stored back as 3. Picking entries overrides both: index 2 gives 10
    // minutes and index 5 "Relay" gives code 4.
    for (const Case& c : {Case{45, 7, -1, -1, 45, 3}, Case{45, 0, 2, 5, 10, 4}, Case{30, 1, -1, -1, 30, 1},
                          Case{-5, 9, -1, -1, -5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.remind << " " << c.proxyType);
        setStartValues();
        g_RemindDefault = c.remind;
        g_ProxyType = c.proxyType;
        DialogDriver driver;
        driver.add("frmOptions", [c](QWidget* w) {
            if (c.pickReminder >= 0)
                combo(w, "comboDefaultReminder")->setCurrentIndex(c.pickReminder);
            if (c.pickType >= 0)
                combo(w, "comboProxyType")->setCurrentIndex(c.pickType);
            button(w, "cmdOK")->click();
        });
        // A null owner is accepted.
        ASSERT_TRUE(frmOptions::f_Settings(nullptr));
        EXPECT_EQ(g_RemindDefault, c.expectRemind);
        EXPECT_EQ(g_ProxyType, c.expectType);
    }

    struct Shown {
        qint32 remind, proxyType;
        QString reminderText, typeText;
        int reminderIndex, reminderCount;
    };
    // An unlisted reminder is added as an extra entry, placed by its minutes. 45 goes between 30
    // and 60 at index 5, 1 goes at index 1 as "1 Minute", and 5000 goes after 2880 at index 12,
    // giving 13 entries. A listed 60 adds nothing and leaves 12. Unknown types 99 and 0 show as
    // WebStandard.
    for (const Shown& c : {Shown{45, 99, "45 Minuten", "WebStandard", 5, 13}, Shown{1, 0, "1 Minute", "WebStandard", 1, 13},
                           Shown{5000, 2, "5000 Minuten", "Socks5", 12, 13}, Shown{60, 4, "1 Stunde", "Relay", 5, 12}}) {
        SCOPED_TRACE(c.remind);
        g_RemindDefault = c.remind;
        g_ProxyType = c.proxyType;
        frmOptions dlg;
        QComboBox* r = combo(&dlg, "comboDefaultReminder");
        EXPECT_EQ(r->currentText(), c.reminderText);
        EXPECT_EQ(r->currentIndex(), c.reminderIndex);
        EXPECT_EQ(r->currentData().toInt(), c.remind);
        EXPECT_EQ(r->count(), c.reminderCount);
        EXPECT_EQ(r->itemText(0), "Keine Erinnerung");
        EXPECT_EQ(combo(&dlg, "comboProxyType")->currentText(), c.typeText);
    }
}

TEST_F(Options, ClearingTheHistoryAsksAndSurvivesCancel)
{
    // Cancel first, then OK, each with a fresh two-entry history.
    for (const int answer : {vbCancel, vbOK}) {
        SCOPED_TRACE(answer);
        window.history = {"lego", "puppe"};
        boxes.boxes.clear();
        // The queued answer is what the recorded confirmation box returns.
        boxes.answers = {answer};
        DialogDriver driver;
        driver.add("frmOptions", [](QWidget* w) { button(w, "cmdClearHistory")->click(); });
        driver.add("frmOptions", [](QWidget* w) { button(w, "cmdCancel")->click(); });
        EXPECT_FALSE(frmOptions::f_Settings(nullptr));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, "Bist Du sicher, daß die Suchtext-Historie gelöscht werden soll?");
        EXPECT_EQ(boxes.boxes[0].style, vbQuestion | vbOKCancel);
        EXPECT_EQ(boxes.boxes[0].title, "Historie löschen");
        // Only OK empties the history. f_Settings still returns false because the dialog is left
        // with Cancel.
        EXPECT_EQ(window.history.isEmpty(), answer == vbOK);
    }
}

TEST_F(Options, TheColumnChooserOpensOverTheDialogAndActsAtOnce)
{
    window.columns = {{"article_name", "Artikel", "", true}, {"seller", "Verkäufer", "", true}};
    DialogDriver driver;
    driver.add("frmOptions", [](QWidget* w) { button(w, "cmdFieldSelection")->click(); });
    bool optionsEnabledMeanwhile = true;
    driver.add("frmGridFields", [&](QWidget* w) {
        // The options dialog is disabled while the column chooser is open over it.
        optionsEnabledMeanwhile = openWindow("frmOptions")->isEnabled();
        control<QListWidget>(w, "List1")->item(1)->setCheckState(Qt::Unchecked);
        button(w, "cmdOK")->click();
    });
    driver.add("frmOptions", [](QWidget* w) { button(w, "cmdCancel")->click(); });
    EXPECT_FALSE(frmOptions::f_Settings(nullptr));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_FALSE(optionsEnabledMeanwhile);
    // Unchecking the second item hides that column at once, although the options dialog is then
    // cancelled.
    EXPECT_EQ(window.visibleKeys(), QStringList{"article_name"});
}

// The connection test through the transfer engine (fake channels answer).
class ConnectionTest : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Global objects and the download buffer are reset so the pool and buffer start empty.
        resetGlobalObjectsForTests();
        g_DLbuffer.resetForTests();
        setStartValues();
        clsHTMLKeyPool& pool = *g_HTMLKeyPool;
        pool.Reset();
        // Key 2 gets the module address followed by the end mark. The connection test fetches
        // exactly this address.
        ASSERT_TRUE(pool.Add(2, 0, 26, kModuleUrl));
        ASSERT_TRUE(pool.Add(2, 1, clsHTMLKeyPool::kEndMark, QString()));
    }
    void TearDown() override
    {
        TransferFixture::TearDown();
        resetGlobalObjectsForTests();
    }

    // Runs the test from the dialog, then leaves it with Cancel.
    void runTest(const std::function<void(QWidget*)>& fill = {})
    {
        DialogDriver driver;
        driver.add("frmOptions", [fill](QWidget* w) {
            if (fill)
                fill(w);
            button(w, "cmdInetTest")->click();
        });
        driver.add("frmOptions", [](QWidget* w) { button(w, "cmdCancel")->click(); });
        // Always false, because runTest leaves with Cancel even after a successful test.
        EXPECT_FALSE(frmOptions::f_Settings(nullptr));
        EXPECT_FALSE(driver.timedOut);
    }

    const QString kModuleUrl = QStringLiteral("http://127.0.0.1/lang/kobsm4.lng");
    FakeGridWindow window;
    RecordingMessageService boxes;
};

TEST_F(ConnectionTest, ReportsTheOutcomeOfTheFetch)
{
    struct Case {
        const char* what;
        FakeTransferChannels::Answer answer;
        QString message;
        int icon;
    };
    // The module page passes with tags in mixed case. An opening major tag alone, or a page
    // without it, is refused. A failed transfer reports the channel's error text followed by its
    // number in brackets.
    const Case cases[] = {
        {"module page", {"sm_version=1\r\nprogram_version=<MAJOR>4</Major><minor>1</minor>", 0, "", 5, false},
         "Verbindung OK", vbInformation},
        {"other page", {"<html>Wartungsarbeiten</html>", 0, "", 5, false},
         "Seite konnte nicht korrekt empfangen werden!", vbCritical},
        {"only an opening tag", {"<major>4", 0, "", 0, false}, "Seite konnte nicht korrekt empfangen werden!", vbCritical},
        {"transfer failed", {"", 12029, "Verbindung fehlgeschlagen", 5, false},
         "Fehler bei der Übertragung:\r\n\r\nVerbindung fehlgeschlagen (#12029)", vbCritical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList urls;
        channels->script = [&urls, &c](const clsDLfile& rec) {
            urls << rec.URL;
            return c.answer;
        };
        boxes.boxes.clear();
        runTest();
        EXPECT_EQ(urls, QStringList{kModuleUrl});
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, c.message);
        EXPECT_EQ(boxes.boxes[0].style, c.icon);
        EXPECT_EQ(boxes.boxes[0].title, "Internetverbindungstest");
        // After each run the cancel flag is clear and the download buffer is empty.
        EXPECT_FALSE(g_UserCancel);
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    }
}

TEST_F(ConnectionTest, StopDuringTheWaitIsACancel)
{
    FakeTransferChannels::Answer hang;
    hang.hang = true;
    channels->script = [hang](const clsDLfile&) { return hang; };
    // Presses Stop on the engine after 50 ms while the channel hangs. The wait then ends as a user
    // abort with an exclamation box.
    QTimer::singleShot(50, engine.get(), [this] { engine->STOPclick(); });
    runTest();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, "Abbruch durch Benutzer!");
    EXPECT_EQ(boxes.boxes[0].style, vbExclamation);
    EXPECT_FALSE(g_UserCancel);
}

TEST_F(ConnectionTest, StoresTheEntriesFirstAndRefusesInvalidOnes)
{
    FakeTransferChannels::Answer ok;
    ok.body = "<major>4</major>";
    channels->script = [ok](const clsDLfile&) { return ok; };

    // Invalid: only the entry's message, no transfer.
    runTest([](QWidget* w) { edit(w, "txtGridFontSize")->setText("30"); });
    EXPECT_TRUE(channels->started.isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, "Der Wert für die Schriftgröße muß zwischen 6 und 20 liegen.");
    EXPECT_EQ(g_GridFontSize, 8);

    // Valid: stored, and the later Cancel does not take them back.
    boxes.boxes.clear();
    // Valid entries are stored before the fetch and survive the later Cancel. The server is
    // trimmed.
    runTest([](QWidget* w) {
        check(w, "chkUseProxy")->click();
        edit(w, "txtProxyServer")->setText(" 10.0.0.1 ");
        edit(w, "txtProxyPort")->setText("8081");
    });
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, "Verbindung OK");
    EXPECT_TRUE(g_UseProxy);
    EXPECT_EQ(g_ProxyServer, "10.0.0.1");
    EXPECT_EQ(g_ProxyPort, "8081");
}

// The connection test through the real channels against the loopback server: the test
// module's address of itself (key 2) lies on the server.
class ConnectionTestOnTheWire : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        // Reset before the pool fixture sets up, so it starts from fresh global objects.
        resetGlobalObjectsForTests();
        ChannelPoolFixture::SetUp();
        // Stops setting up if the pool fixture already failed fatally.
        if (HasFatalFailure())
            return;
        setStartValues();
        // One attempt per test: a failure is reported as it is, not after three more.
        g_MaxRetries = 0;
    }
    void TearDown() override
    {
        ChannelPoolFixture::TearDown();
        resetGlobalObjectsForTests();
    }

    void runTest()
    {
        DialogDriver driver;
        driver.add("frmOptions", [](QWidget* w) { button(w, "cmdInetTest")->click(); });
        driver.add("frmOptions", [](QWidget* w) { button(w, "cmdCancel")->click(); });
        EXPECT_FALSE(frmOptions::f_Settings(nullptr));
        EXPECT_FALSE(driver.timedOut);
    }

    const QByteArray kModulePath = rebased("www.kobrinta.invalid/lang/kobsm4.lng");
    FakeGridWindow window;
    RecordingMessageService boxes;
};

TEST_F(ConnectionTestOnTheWire, ReportsWhatTheServerSent)
{
    LoopbackResponse hang = LoopbackResponse::hang();
    struct Case {
        const char* what;
        LoopbackResponse answer;
        qint32 inetTimeout;
        QString message;
        int icon;
    };
    // A 404 is refused even though its body holds the opening tag. An empty body is refused too.
    const Case cases[] = {
        {"the module itself", LoopbackResponse::ok(cp1252::encode(moduleText(7))), 30, "Verbindung OK",
         vbInformation},
        {"tags in other case", LoopbackResponse::ok("program_version=<MAJOR>4</Major>"), 30, "Verbindung OK",
         vbInformation},
        {"maintenance page", LoopbackResponse::ok("<html>Wartungsarbeiten</html>", "text/html"), 30,
         "Seite konnte nicht korrekt empfangen werden!", vbCritical},
        {"not found", LoopbackResponse::withStatus(404, "<major>"), 30,
         "Seite konnte nicht korrekt empfangen werden!", vbCritical},
        {"empty page", LoopbackResponse::ok(QByteArray()), 30, "Seite konnte nicht korrekt empfangen werden!",
         vbCritical},
        // The component gives up after a second of silence.
        {"no answer", hang, 1,
         "Fehler bei der Übertragung:\r\n\r\nThe current connection has timeout [1 seconds] (#10060)", vbCritical},
        // Without a limit of the component's own, the pool's check ends it a second later.
        {"no answer, no limit of the component", hang, 0,
         "Fehler bei der Übertragung:\r\n\r\nTimeout: Keine Rückmeldung vom Server innerhalb 1 Sekunden (#32000)",
         vbCritical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.reset();
        server.script(kModulePath, {c.answer});
        g_InetTimeout = c.inetTimeout;
        boxes.boxes.clear();
        runTest();
        // Every case, including a hang, makes exactly one GET for the module path.
        ASSERT_EQ(server.requestCount(), 1);
        const LoopbackRequest request = server.requests().first();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, kModulePath);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, c.message);
        EXPECT_EQ(boxes.boxes[0].style, c.icon);
        EXPECT_EQ(boxes.boxes[0].title, "Internetverbindungstest");
        EXPECT_FALSE(g_UserCancel);
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    }
}

TEST_F(ConnectionTestOnTheWire, RefusedConnectionIsATransferError)
{
    // The server lives only in this inner scope, so its port is released and nothing listens there
    // afterwards.
    quint16 deadPort = 0;
    {
        LoopbackServer gone;
        deadPort = gone.port();
    }
    ASSERT_NE(deadPort, 0);
    clsHTMLKeyPool& keys = *g_HTMLKeyPool;
    keys.Reset();
    // Points key 2 at the dead port, keeping the end mark after it.
    ASSERT_TRUE(keys.Add(2, 0, 26, QStringLiteral("http://127.0.0.1:%1/lang/kobsm4.lng").arg(deadPort)));
    ASSERT_TRUE(keys.Add(2, 1, clsHTMLKeyPool::kEndMark, QString()));
    runTest();
    ASSERT_EQ(boxes.boxes.size(), 1);
    const QString prompt = boxes.boxes[0].prompt;
    // The component adds the system's own words in brackets; those are not ours to fix.
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Fehler bei der Übertragung:\r\n\r\nVerbindung abgelehnt")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral(" (#10061)"))) << prompt.toStdString();
    EXPECT_EQ(boxes.boxes[0].style, vbCritical);
    // The fixture's own server is never contacted.
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
