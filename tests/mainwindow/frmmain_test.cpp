// The main window: its panels, toolbars, timers, clock, keys, tray, busy look, settings
// round trip and the closing sequence.
#include "mainwindow/frmMain.h"
#include "search/SearchPanel.h"
#include <QComboBox>

#include "common/CTooltip.h"
#include "common/TooltipBalloon.h"
#include "common/datetime.h"
#include "common/files.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "frame/lifecyclecalls.h"
#include "frame/startup.h"
#include "mainwindow/imagelist.h"
#include "mainwindow/mainwindowhooks.h"
#include "mainwindow/ThumbnailLoader.h"
#include "mainwindow/frmReminder.h"
#include "common/datevalue.h"
#include "model/watchlist.h"
#include "model/ResultModel.h"
#include "model/articlelinks.h"
#include "mainwindow/ResultGrid.h"
#include "support/FreshProgram.h"
#include "support/DialogDriver.h"
#include "platform/clock.h"
#include "platform/instancelock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "search/frmCategory.h"
#include "support/EventPump.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QHeaderView>
#include <QTableView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kobrinta4/");
}

class FrmMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installMainWindowHooks();
        fresh();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QFile::remove(registryFilePath());
        setProcessEndHook([](int) {});
    }
    void TearDown() override
    {
        fresh();
        setProcessEndHook(nullptr);
        lifecycle::setCallObserver(nullptr);
        Clock::clearFixed();
    }
    // A process that has not started or ended yet; windows from a start are gone.
    void fresh()
    {
        s_FreshProgramForTests();
        g_InetLog = false;
        g_PCTimeDiff = 0;
    }

    RecordingMessageService m_boxes;
};

struct TimerRow {
    const char* name;
    bool active;
    int interval;
};

void expectTimers(frmMain* main, const std::vector<TimerRow>& rows)
{
    for (const TimerRow& r : rows) {
        auto* t = main->findChild<QTimer*>(QString::fromLatin1(r.name));
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_EQ(t->isActive(), r.active) << r.name;
        EXPECT_EQ(t->interval(), r.interval) << r.name;
    }
}

} // namespace

TEST_F(FrmMainTest, PanelsCaptionAndWelcome)
{
    frmMain main;
    const struct {
        const char* key;
        const char* tooltip;
        int width;  // 0: takes the free width
    } panels[] = {
        {"status", "Kobrinta Statusmeldung", 0},
        {"clock", "Aktuelle eBay Zeit", 140},
        {"listed", "Anzahl markierte Artikel / Anzahl gesamte Artikel", 100},
        {"watched", "Anzahl Artikel aus der Merkliste", 100},
    };
    for (const auto& p : panels) {
        QLabel* l = main.panel(QString::fromLatin1(p.key));
        ASSERT_NE(l, nullptr) << p.key;
        EXPECT_EQ(l->toolTip(), QString::fromUtf8(p.tooltip)) << p.key;
        // At least the designed width; the clock grows to fit its text in wider fonts.
        if (p.width) {
            EXPECT_GE(l->width(), p.width) << p.key;
        }
    }
    EXPECT_EQ(main.panel(QStringLiteral("status"))->text(), QStringLiteral("Willkommen bei Kobrinta 4!"));
    EXPECT_TRUE(main.panel(QStringLiteral("listed"))->text().isEmpty());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Kobrinta v4.1.0"));
    EXPECT_FALSE(main.windowIcon().isNull());
    // The status line is one home: the free function reaches the window's panel.
    s_ShowStatusText(QStringLiteral("Suche läuft"));
    EXPECT_EQ(main.statusPanel()->text(), QStringLiteral("Suche läuft"));
}

TEST_F(FrmMainTest, TimersAfterLoadAndAfterStartUp)
{
    {
        frmMain main;
        expectTimers(&main, {{"Timer_XXLpic", false, 100},
                             {"Timer_Clock", true, 100},
                             {"Timer_Reminder", false, 10000},
                             {"Timer_ThumbLoadScrollDelay", false, 500},
                             {"Timer_Countdown", false, 100},
                             {"Timer_FixHeaderClick", false, 1},
                             {"Timer_Timeoutcheck", false, 0}});
    }
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    expectTimers(main, {{"Timer_XXLpic", false, 100},
                        {"Timer_Clock", true, 100},
                        {"Timer_Reminder", true, 10000},
                        // The grid's view settled while idle (layout, first show): the
                        // thumbnails of the rows in view load after the delay.
                        {"Timer_ThumbLoadScrollDelay", true, 500},
                        {"Timer_Countdown", false, 100},
                        {"Timer_FixHeaderClick", false, 1},
                        {"Timer_Timeoutcheck", false, 0}});
    EXPECT_FALSE(main->stopButton()->isEnabled());
    // The thumbnail delay and the header-click timer switch themselves off.
    main->Timer_ThumbLoadScrollDelay->start();
    main->Timer_FixHeaderClick->start();
    // The delay timer repeats on its own: only the thumbnail loader, which its tick reaches,
    // switches it off.
    ASSERT_NE(main->findChild<ThumbnailLoader*>(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !main->Timer_ThumbLoadScrollDelay->isActive() && !main->Timer_FixHeaderClick->isActive(); }, 5000));
    EXPECT_FALSE(main->Timer_ThumbLoadScrollDelay->isSingleShot());
}

TEST_F(FrmMainTest, ClockShowsEbayTimeAndChangesOncePerSecond)
{
    g_WeekdayNames = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"), QStringLiteral("Do"),
                      QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("So")};
    Clock::setFixedUtc(QDateTime(QDate(2024, 3, 4), QTime(9, 0, 0), Qt::UTC));   // 10:00 in Berlin
    g_PCTimeDiff = 1.0 / 24.0;
    frmMain main;
    main.Timer_Clock->stop();
    QLabel* clock = main.panel(QStringLiteral("clock"));
    main.Timer_Clock_Timer();
    EXPECT_EQ(clock->text(), QStringLiteral("Mo 04.03.2024 11:00:00"));
    // Ticks within the same second leave the panel alone.
    clock->setText(QStringLiteral("unchanged"));
    main.Timer_Clock_Timer();
    EXPECT_EQ(clock->text(), QStringLiteral("unchanged"));
    Clock::advanceSeconds(1);
    main.Timer_Clock_Timer();
    EXPECT_EQ(clock->text(), QStringLiteral("Mo 04.03.2024 11:00:01"));
    Clock::advanceSeconds(13 * 3600);
    main.Timer_Clock_Timer();
    EXPECT_EQ(clock->text(), QStringLiteral("Di 05.03.2024 00:00:01"));
}

TEST_F(FrmMainTest, ToolbarsCarryEveryButtonAndItem)
{
    frmMain main;
    const struct {
        bool list;
        const char* key;
        const char* caption;
        const char* tooltip;
        bool picture;
    } buttons[] = {
        {false, "mask_load", "Suche laden", "Suche laden", true},
        {false, "mask_save", "Suche speichern", "Suche speichern", true},
        {false, "mask_reset", "Suche Reset", "Suchmaske zurücksetzen", true},
        {false, "wizard", "Suchtext Assistent", "Suchtext Assistent", true},
        {false, "settings", "Optionen", "Programmeinstellungen", true},
        {false, "stop", "Stop", "Vorgang abbrechen", true},
        {false, "help", "Hilfe", "Onlinehilfe", true},
        {false, "info", "Info", "Über Kobrinta", true},
        {false, "tray", "Tray", "Kobrinta in die Taskleiste verschieben", true},
        {true, "selectall", "Alle auswählen", "Alle Artikel in der Liste auswählen", true},
        {true, "textsearch", "Textsuche", "Textsuche in Artikelliste", true},
        {true, "watch", "Merken", "Artikel merken", true},
        {true, "refresh", "Aktualisieren", "Gemerkte Artikel aktualisieren", true},
        {true, "note", "Notiz", "Notiz für Artikel eingeben", true},
        {true, "ebay", "Jetzt bei eBay", "Wichtige eBay Links", false},
        {true, "tools", "Tools", "Praktische eBay Tools", true},
        {true, "delete", "Löschen", "Artikel aus der Liste bzw. Merkliste löschen", true},
        {true, "watchlist", "Merkliste", "Merkliste anzeigen", true},
    };
    for (const auto& b : buttons) {
        QAction* a = b.list ? main.listButton(QString::fromLatin1(b.key)) : main.mainButton(QString::fromLatin1(b.key));
        ASSERT_NE(a, nullptr) << b.key;
        EXPECT_EQ(a->text(), QString::fromUtf8(b.caption)) << b.key;
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(b.tooltip)) << b.key;
        EXPECT_EQ(!a->icon().isNull(), b.picture) << b.key;
        if (b.picture) {
            EXPECT_FALSE(a->icon().pixmap(24, 24).isNull()) << b.key;
        }
    }
    // Order with separators and the placeholder: "|" a separator.
    QStringList order;
    for (QAction* a : main.TBmain->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(order.join(' '), QStringLiteral("mask_load mask_save mask_reset wizard | settings | stop placeholder help info tray"));
    order.clear();
    for (QAction* a : main.TB->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(order.join(' '), QStringLiteral("selectall textsearch watch refresh note | ebay tools | delete | watchlist"));

    QStringList items;
    for (const char* button : {"ebay", "tools"})
        for (QAction* item : main.listButton(QString::fromLatin1(button))->menu()->actions())
            items << item->objectName() + QLatin1Char('=') + item->text();
    EXPECT_EQ(items, (QStringList{
                         QStringLiteral("ebay_1=Ausgewählten Artikel bei eBay aufrufen"),
                         QStringLiteral("ebay_2=Weitere Angebote des Verkäufers"),
                         QStringLiteral("ebay_3=Bewertungsprofil des Verkäufers"),
                         QStringLiteral("ebay_4=Mitgliedsseite des Verkäufers"),
                         QStringLiteral("ebay_5=Bisherige eBay-Mitgliedsnamen des Verkäufers"),
                         QStringLiteral("tool_2=Anzahl Beobachter auslesen"),
                         QStringLiteral("tool_6=Bewertungscheck für diesen Verkäufer"),
                         QStringLiteral("tool_8=Bewertungen zu diesem Artikel suchen"),
                     }));
    // Every picture key of the image list draws.
    for (const QString& key : ilKeys())
        EXPECT_FALSE(ilPixmap(key, 16).isNull()) << key.toStdString();
}

// The part of a picture that is drawn (not transparent).
QRect drawnPart(const QImage& image)
{
    QRect part;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                part |= QRect(x, y, 1, 1);
    return part;
}

// A notification area at a large scale factor gives its icons wider places than high (trayer:
// 44 x 22); the program icon and every picture of the list keep their proportions there,
// centred in the place, as large as its height allows.
TEST_F(FrmMainTest, PicturesKeepTheirProportionsInAPlaceWiderThanHigh)
{
    struct Case { QString key; QSize place; };
    const Case cases[] = {
        {QStringLiteral("kobrinta"), {44, 22}}, {QStringLiteral("kobrinta"), {22, 44}},
        {QStringLiteral("kobrinta"), {64, 24}}, {QStringLiteral("tray"), {44, 22}},
    };
    for (const Case& c : cases) {
        const std::string what = c.key.toStdString() + " " + std::to_string(c.place.width()) + "x"
                                 + std::to_string(c.place.height());
        const int side = qMin(c.place.width(), c.place.height());
        const QRect square = drawnPart(ilIcon(c.key).pixmap(side, side).toImage());
        const QImage wide = ilIcon(c.key).pixmap(c.place).toImage();
        ASSERT_EQ(wide.size(), c.place) << what;
        const QRect part = drawnPart(wide);
        // The same drawing as in a square place of the smaller side, moved to the middle.
        EXPECT_EQ(part.size(), square.size()) << what << ": drawn " << part.width() << "x" << part.height();
        const QPoint offset((c.place.width() - side) / 2, (c.place.height() - side) / 2);
        EXPECT_EQ(part.topLeft(), square.topLeft() + offset) << what;
    }
}

TEST_F(FrmMainTest, ToolbarCommandsDispatch)
{
    // The mask manager keeps its masks and its placement in a data folder.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString savedSearchFile = g_SearchFile;
    const QString savedIni = g_INIFile;
    g_DataPath = data.path() + u'/';
    g_SearchFile = g_DataPath + QStringLiteral("search.dat");
    g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
    struct Restore {
        QString search, ini;
        ~Restore() { g_SearchFile = search; g_INIFile = ini; }
    } restore{savedSearchFile, savedIni};
    frmMain main;
    // Every toolbar button click ends with the list toolbar state, which writes the panel.
    const QString refreshed = QStringLiteral("Liste: 0/0");
    const QString toolText = f_OneArticleToolText();
    const QString linkText = f_OneArticleLinkText();
    const QString emptyWatchList = QStringLiteral("Es befinden sich keine Artikel in der Merkliste.");
    // On an empty list: the box a command shows (start of its prompt) and the window it opens.
    const struct {
        int bar;  // 0 main, 1 list, 2 drop-down item
        const char* key;
        QString box;
        const char* window;
    } cases[] = {
        {0, "mask_load", {}, "frmSearchControl"},
        // An empty search form fails the check, says why, and opens no mask manager.
        {0, "mask_save", QStringLiteral("*"), nullptr},
        {0, "mask_reset", {}, nullptr},
        {0, "placeholder", {}, nullptr},
        {1, "selectall", {}, nullptr},
        {1, "watch", {}, nullptr},
        // Refresh, note and delete have no selected row to work on, find in list no row.
        {1, "refresh", {}, nullptr},
        {1, "note", {}, nullptr},
        {1, "textsearch", {}, nullptr},
        {1, "delete", {}, nullptr},
        // An empty watch list only shows its hint.
        {1, "watchlist", emptyWatchList, nullptr},
        // The drop-down buttons' own clicks only refresh; their commands are the items.
        {1, "ebay", {}, nullptr},
        {1, "tools", {}, nullptr},
        {2, "tool_6", toolText, nullptr},
        {2, "ebay_3", linkText, nullptr},
        {2, "tool_x", {}, nullptr},
        {2, "ebay_-1", {}, nullptr},
        {2, "other_1", {}, nullptr},
    };
    for (const auto& c : cases) {
        m_boxes.boxes.clear();
        main.panel(QStringLiteral("listed"))->clear();
        const QString key = QString::fromLatin1(c.key);
        QString seen;
        DialogDriver driver;
        if (c.window && qstrcmp(c.window, "frmSearchControl") == 0)
            driver.add(QStringLiteral("frmSearchControl"), [&seen](QWidget* w) {
                seen = w->objectName();
                control<QPushButton>(w, "cmdCancel")->click();
            });
        if (c.bar == 0)
            main.TBmain_ButtonClick(key);
        else if (c.bar == 1)
            main.TB_ButtonClick(key);
        else
            main.TB_ButtonMenuClick(key);
        EXPECT_FALSE(driver.timedOut) << c.key;
        QWidget* opened = c.window && seen.isEmpty() ? openWindow(QString::fromLatin1(c.window)) : nullptr;
        if (opened) {
            seen = opened->objectName();
            opened->close();
        }
        EXPECT_EQ(seen, QString::fromLatin1(c.window ? c.window : "")) << c.key;
        if (c.box.isEmpty()) {
            EXPECT_TRUE(m_boxes.boxes.isEmpty()) << c.key;
        } else {
            ASSERT_EQ(m_boxes.boxes.size(), 1) << c.key;
            if (c.box != QLatin1String("*")) {
                EXPECT_TRUE(m_boxes.boxes[0].prompt.startsWith(c.box)) << c.key;
            }
        }
        EXPECT_EQ(main.panel(QStringLiteral("listed"))->text(), c.bar == 2 ? QString() : refreshed) << c.key;
    }
    // A form that passes the check opens the mask manager, which files it as a new mask; the
    // mask it hands back goes into the form.
    main.searchPanel->ComboSearchText->setEditText(QStringLiteral("lampe"));
    {
        QString seen;
        DialogDriver driver;
        // The new mask's name is in edit: the user names it, then closes the manager.
        driver.add(QStringLiteral("frmSearchControl"), [&seen](QWidget* w) {
            seen = w->objectName();
            auto* grid = control<QTableView>(w, "iGrid");
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (!e->isHidden())
                    editor = e;
            ASSERT_NE(editor, nullptr);
            editor->setText(QStringLiteral("Lampe Flur"));
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(editor, &press);
        });
        driver.add(QStringLiteral("frmSearchControl"), [](QWidget* w) { control<QPushButton>(w, "cmdCancel")->click(); });
        main.TBmain_ButtonClick(QStringLiteral("mask_save"));
        EXPECT_FALSE(driver.timedOut);
        EXPECT_TRUE(driver.done());
        EXPECT_EQ(seen, QStringLiteral("frmSearchControl"));
    }
    const QString masks = f_ReadFile(g_SearchFile);
    EXPECT_TRUE(masks.contains(QStringLiteral("Lampe Flur")));
    EXPECT_TRUE(masks.contains(QStringLiteral("lampe")));
    // "mask_reset" empties the form.
    main.TBmain_ButtonClick(QStringLiteral("mask_reset"));
    EXPECT_TRUE(main.searchPanel->ComboSearchText->currentText().isEmpty());
    // "Laden" in the manager puts the chosen mask back into the form, without a search.
    {
        DialogDriver driver;
        driver.add(QStringLiteral("frmSearchControl"), [](QWidget* w) {
            auto* grid = control<QTableView>(w, "iGrid");
            grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            control<QPushButton>(w, "cmdLoad")->click();
        });
        main.TBmain_ButtonClick(QStringLiteral("mask_load"));
        EXPECT_FALSE(driver.timedOut);
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(main.searchPanel->ComboSearchText->currentText(), QStringLiteral("lampe"));
    // A click on a real item runs the same dispatch.
    m_boxes.boxes.clear();
    main.listMenuItem(QStringLiteral("tool_8"))->trigger();
    ASSERT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_EQ(m_boxes.boxes[0].prompt, toolText);
    // With a selected row, "delete" takes it out of the list.
    ResultModel* model = main.iGrid->resultModel();
    model->setRowCount(1);
    tArticle a;
    a.ArticleNo = QStringLiteral("1001");
    model->s_DisplayArticleDataInGrid(1, a);
    main.iGrid->s_SelectAllGridRows();
    // Find in list opens on a list with rows.
    main.TB_ButtonClick(QStringLiteral("textsearch"));
    QWidget* textSearch = openWindow(QStringLiteral("frmTextSearch"));
    ASSERT_NE(textSearch, nullptr);
    textSearch->close();
    main.TB_ButtonClick(QStringLiteral("delete"));
    EXPECT_EQ(model->rowCountAll(), 0);
    EXPECT_EQ(main.panel(QStringLiteral("listed"))->text(), refreshed);
}

TEST_F(FrmMainTest, EscStopsOnlyWhileStopIsEnabled)
{
    frmMain main;
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(pumpUntil([&] { return main.isActiveWindow(); }, 5000));

    // Shift, Ctrl or Alt held with Esc or F1 changes nothing.
    auto* f1 = main.findChild<QShortcut*>(QStringLiteral("keyF1"));
    ASSERT_NE(f1, nullptr);
    int helpPages = 0;
    QObject::connect(f1, &QShortcut::activated, &main, [&] { ++helpPages; });
    for (const Qt::KeyboardModifiers shift :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier}) {
        g_UserCancel = false;
        s_SetStopButton(false);
        QTest::keyClick(&main, Qt::Key_Escape, shift);
        EXPECT_FALSE(g_UserCancel) << int(shift);

        s_SetStopButton(true);
        QTest::keyClick(&main, Qt::Key_Escape, shift);
        EXPECT_TRUE(g_UserCancel) << int(shift);

        const int before = helpPages;
        QTest::keyClick(&main, Qt::Key_F1, shift);
        EXPECT_EQ(helpPages, before + 1) << int(shift);
    }
}

TEST_F(FrmMainTest, BusyStateSwitchesTheWindow)
{
    frmMain main;
    main.show();
    s_WaitStatus(true, true);
    EXPECT_FALSE(main.picSteuerung->isEnabled());
    EXPECT_FALSE(main.picGrid->isEnabled());
    EXPECT_FALSE(main.statusBar()->isEnabled());
    EXPECT_FALSE(main.mainButton(QStringLiteral("settings"))->isEnabled());
    EXPECT_FALSE(main.listButton(QStringLiteral("watch"))->isEnabled());
    EXPECT_TRUE(main.stopButton()->isEnabled());
    EXPECT_EQ(main.cursor().shape(), Qt::WaitCursor);
    main.Timer_Countdown->start();
    s_WaitStatus(true, true);
    s_WaitStatus(false, true);
    EXPECT_FALSE(main.picSteuerung->isEnabled());
    EXPECT_TRUE(main.Timer_Countdown->isActive());   // a nested pair changes nothing
    s_WaitStatus(false, true);
    EXPECT_TRUE(main.picSteuerung->isEnabled());
    EXPECT_TRUE(main.mainButton(QStringLiteral("settings"))->isEnabled());
    // The list buttons follow the list state again: nothing selected, no rows, no watch list.
    EXPECT_FALSE(main.listButton(QStringLiteral("watch"))->isEnabled());
    EXPECT_EQ(main.panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/0"));
    EXPECT_FALSE(main.stopButton()->isEnabled());
    EXPECT_EQ(main.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(main.Timer_Countdown->isActive());
    EXPECT_TRUE(main.Timer_ThumbLoadScrollDelay->isActive());
}

TEST_F(FrmMainTest, StopButtonLooksDisabledWhileABoxBlocksTheWindow)
{
    frmMain main;
    main.show();
    // A search runs: the stop button is the one usable control.
    s_WaitStatus(true, true);
    QWidget* stop = main.TBmain->widgetForAction(main.stopButton());
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isEnabled());

    // A question of the running search blocks the window as a message box does.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kobrinta"), QStringLiteral("Weiter?"),
                    QMessageBox::Yes | QMessageBox::No, &main);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_TRUE(pumpUntil([&] { return !stop->isEnabled(); }, 5000));
    // Transfers ending and starting meanwhile leave that look; the stop itself stays on.
    s_SetStopButton(false);
    s_SetStopButton(true);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(main.stopButton()->isEnabled());

    QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return stop->isEnabled(); }, 5000));
    s_WaitStatus(false, true);
    EXPECT_FALSE(stop->isEnabled());
}

TEST_F(FrmMainTest, TrayMenuOpensForTheRightButtonOnly)
{
    frmMain main;
    main.show();
    main.sevTray1_IconClick(1);
    EXPECT_EQ(main.trayMenu(), nullptr);
    main.sevTray1_IconClick(2);
    ASSERT_NE(main.trayMenu(), nullptr);
    QStringList items;
    for (QAction* a : main.trayMenu()->actions())
        items << a->objectName() + QLatin1Char('=') + a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("open=&Öffnen..."), QStringLiteral("exit=&Beenden")}));
    main.trayMenu()->close();

    main.s_MoveToTray();
    EXPECT_EQ(main.trayIcon()->toolTip(), main.windowTitle());
    // Without a notification area (as here) the window stays reachable, minimised.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_TRUE(main.isMinimized());
    }
    main.sevTray1_MenuClick(QStringLiteral("open"));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
}

TEST_F(FrmMainTest, ViewOptionsSetTheTooltipTiming)
{
    frmMain main;
    for (const bool fast : {true, false}) {
        g_FastTooltips = fast;
        main.UseGlobalViewOptions();
        EXPECT_EQ(main.cellTooltip()->DelayTime(), fast ? 0 : 500);
        EXPECT_EQ(main.cellTooltip()->VisibleTime(), fast ? 10000 : 5000);
        EXPECT_EQ(main.headerTooltip()->DelayTime(), 500);
        EXPECT_EQ(main.headerTooltip()->VisibleTime(), 5000);
        EXPECT_EQ(main.cellTooltip()->Style(), 0);
        EXPECT_EQ(main.headerTooltip()->Style(), 0);
        // The timing is that of the tips the grid shows: over its cells and its headers.
        EXPECT_EQ(main.cellTooltip()->parentWindow(), main.iGrid->viewport());
        EXPECT_EQ(main.cellTooltip()->liveDelayTime(), fast ? 0 : 500);
        EXPECT_EQ(main.cellTooltip()->liveVisibleTime(), fast ? 10000 : 5000);
        EXPECT_EQ(main.headerTooltip()->parentWindow(), main.iGrid->horizontalHeader()->viewport());
        EXPECT_EQ(main.headerTooltip()->liveDelayTime(), 500);
        EXPECT_EQ(main.headerTooltip()->liveVisibleTime(), 5000);
    }

    // With the fast tips a cell's tip is there as soon as the mouse rests on the cell.
    g_FastTooltips = true;
    main.UseGlobalViewOptions();
    ResultModel* model = main.iGrid->resultModel();
    model->setRowCount(1);
    tArticle a;
    a.ArticleNo = QStringLiteral("1001");
    a.PayPal = true;
    model->s_DisplayArticleDataInGrid(1, a);
    main.iGrid->setGridColVisible(g_ColPayPal, true);
    main.show();
    QApplication::processEvents();
    const QRect cell = main.iGrid->visualRect(model->index(0, g_ColPayPal - 1));
    ASSERT_TRUE(main.iGrid->viewport()->rect().contains(cell.center()));
    QTest::mouseMove(main.iGrid->viewport(), cell.center() - QPoint(1, 0));
    QTest::mouseMove(main.iGrid->viewport(), cell.center());
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_NE(main.cellTooltip()->tipWindow(), nullptr);
    EXPECT_TRUE(main.cellTooltip()->tipWindow()->isVisible());
    EXPECT_EQ(main.cellTooltip()->tipWindow()->text(), QStringLiteral("PayPal akzeptiert"));
}

TEST_F(FrmMainTest, ClosingRunsItsStepsInOrderWithAndWithoutTransferLog)
{
    for (const bool inetLog : {true, false}) {
        SCOPED_TRACE(inetLog ? "/inetlog" : "no log");
        fresh();
        QDir(dataFolder()).removeRecursively();
        ASSERT_EQ(Main(inetLog ? QStringLiteral("/inetlog") : QString()), MainStatus::Running);
        QPointer<frmMain> main = mainWindow();
        main->Timer_Countdown->start();
        main->Timer_ThumbLoadScrollDelay->start();
        auto* other = new QWidget(nullptr, Qt::Window);
        other->setObjectName(QStringLiteral("frmNote"));
        other->show();
        QPointer<QWidget> otherGuard = other;

        struct Seen {
            QString call;
            QString status;
            bool closing;
            bool busyCursor;
            bool timersOff;
            int released;
            bool tooltips;
            bool otherOpen;
        };
        QList<Seen> seen;
        lifecycle::clearCallLog();
        lifecycle::setCallObserver([&](const QString& call) {
            frmMain* m = mainWindow();
            seen << Seen{call,
                         m->statusPanel()->text(),
                         g_Closing,
                         QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor,
                         !m->Timer_Countdown->isActive() && !m->Timer_Reminder->isActive()
                             && !m->Timer_ThumbLoadScrollDelay->isActive(),
                         int(releasedGlobalObjects().size()),
                         m->cellTooltip() != nullptr || m->headerTooltip() != nullptr,
                         otherGuard && otherGuard->isVisible()};
        });
        EXPECT_TRUE(main->close());
        lifecycle::setCallObserver(nullptr);

        QStringList calls;
        for (const Seen& s : seen) {
            calls << s.call;
            EXPECT_EQ(s.status, QStringLiteral("Programm wird beendet ...")) << s.call.toStdString();
            EXPECT_TRUE(s.closing && s.busyCursor && s.timersOff) << s.call.toStdString();
        }
        ASSERT_EQ(calls, (QStringList{QStringLiteral("s_STOPAllInetTranfer(false)"), QStringLiteral("s_KillTree"),
                                      QStringLiteral("s_WriteProgramSettings"), QStringLiteral("s_SaveWatchDB(false)"),
                                      QStringLiteral("s_ReleaseMainTooltips")}));
        EXPECT_EQ(seen[3].released, 0);
        EXPECT_TRUE(seen[3].tooltips);
        // The global objects go first, then the two tooltips, then the other windows.
        EXPECT_EQ(seen[4].released, 8);
        EXPECT_FALSE(seen[4].tooltips);
        EXPECT_TRUE(seen[4].otherOpen);
        EXPECT_EQ(releasedGlobalObjects(), (QStringList{"g_DLbuffer", "g_ErrorPool", "g_SiteIDPool", "g_HTMLKeyPool",
                                                        "g_CurrencyPool", "g_CountryPool", "g_Watch", "g_Searchmask"}));
        EXPECT_TRUE(otherGuard.isNull() || !otherGuard->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete otherGuard.data();
        const QByteArray log = readBytes(dataFolder() + QStringLiteral("inet.log"));
        EXPECT_EQ(log.contains("----------[Kobrinta CLOSED]----------"), inetLog);
        EXPECT_TRUE(main.isNull());
        // A late caller finds a new, empty object rather than none.
        EXPECT_EQ(g_ErrorPool->Count(), 0);
    }
}

TEST_F(FrmMainTest, PlacementRoundTripsThroughTheSettingsFile)
{
    // What the grid and the search form keep in the files comes back from the grid and the form.
    // The stored widths are the user's: none is what the program gives its column.
    QDir().mkpath(dataFolder());
    const QString ini = dataFolder() + QStringLiteral("kobrinta.ini");
    const QString searchDat = dataFolder() + QStringLiteral("search.dat");
    f_WriteINIValue(QStringLiteral("grid"), QStringLiteral("grid_layout2"), QStringLiteral("article_name,250,1|price,90,1|ends,140,1"), ini);
    f_WriteINIValue(QStringLiteral("grid"), QStringLiteral("grid_sorting2"), QStringLiteral("price,1"), ini);
    f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_1"), QStringLiteral("lego 6990"), ini);
    f_WriteINIValue(QStringLiteral("search"), QStringLiteral("query_2"), QStringLiteral("märklin"), ini);
    const QString savedForm = QStringLiteral("|key=search_form_save|searchtext=lego|pricemax=20|\r\n");
    ASSERT_TRUE(f_WriteFile(searchDat, savedForm));

    ASSERT_EQ(Main(QString()), MainStatus::Running);
    frmMain* main = mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(settingsWindowSeam(), main);
    EXPECT_EQ(gridWindowSeam(), main);
    // The test screen is 800 pixels wide: a first start opens maximised.
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    main->showNormal();
    main->move(43, 45);
    main->resize(730, 420);
    main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(mainWindow(), nullptr);

    // The three columns of the layout first, the rest hidden after them.
    const QString layout = f_ReadINIValue(ini, QStringLiteral("grid"), QStringLiteral("grid_layout2"));
    EXPECT_TRUE(layout.startsWith(QStringLiteral("article_name,250,1|price,90,1|ends,140,1|"))) << layout.toStdString();
    EXPECT_EQ(layout.count(QStringLiteral(",1|")) + (layout.endsWith(QStringLiteral(",1")) ? 1 : 0), 3);
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("grid"), QStringLiteral("grid_sorting2")), QStringLiteral("price,1"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_1")), QStringLiteral("lego 6990"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("search"), QStringLiteral("query_2")), QStringLiteral("märklin"));
    // The form was loaded into the panel and filed again from it, with all its fields.
    const QString kept = f_ReadFile(searchDat);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("|key=search_form_save|"))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("|searchtext=lego|"))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("|pricemax=20"))) << kept.toStdString();
    const double tx = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    const double ty = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_state")), QStringLiteral("0"));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_left")), QString::number(qRound(43 * tx)));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_top")), QString::number(qRound(45 * ty)));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_width")), QString::number(qRound(730 * tx)));
    EXPECT_EQ(f_ReadINIValue(ini, QStringLiteral("screen"), QStringLiteral("main_height")), QString::number(qRound(420 * ty)));

    // The next start restores it.
    fresh();
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    main = mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main->pos(), QPoint(43, 45));
    EXPECT_EQ(main->size(), QSize(730, 420));
}

TEST_F(FrmMainTest, ClosingDuringALongWaitReleasesOnlyAfterTheWaitReturns)
{
    ASSERT_EQ(Main(QString()), MainStatus::Running);
    QPointer<frmMain> main = mainWindow();
    const QString ini = dataFolder() + QStringLiteral("kobrinta.ini");
    QFile::remove(ini);

    // A long operation: busy, pumping messages in a wait, while the user closes the window.
    s_WaitStatus(true, true);
    QTimer::singleShot(0, main, [main] { main->close(); });
    for (int i = 0; i < 5000 && !main->closingStarted(); ++i)
        s_Wait(0.01, true);
    ASSERT_TRUE(main->closingStarted());
    // The visible steps ran at once: status, settings written, transfers stopped.
    EXPECT_EQ(main->statusPanel()->text(), QStringLiteral("Programm wird beendet ..."));
    EXPECT_TRUE(QFileInfo::exists(ini));
    EXPECT_TRUE(lifecycle::callLog().contains(QStringLiteral("s_SaveWatchDB(false)")));
    // The operation still runs on the stack: nothing it uses is released yet.
    EXPECT_FALSE(main->closingFinished());
    EXPECT_TRUE(releasedGlobalObjects().isEmpty());
    ASSERT_NE(main->cellTooltip(), nullptr);
    s_Wait(0.05, true);
    EXPECT_TRUE(releasedGlobalObjects().isEmpty());
    EXPECT_FALSE(main.isNull());

    // The operation ends: leaving the busy state starts none of the stopped timers.
    s_WaitStatus(false, true);
    EXPECT_FALSE(main->Timer_Countdown->isActive());
    EXPECT_FALSE(main->Timer_ThumbLoadScrollDelay->isActive());
    EXPECT_FALSE(main->Timer_Reminder->isActive());

    ASSERT_TRUE(pumpUntil([&] { return main.isNull() || main->closingFinished(); }, 10000));
    EXPECT_EQ(releasedGlobalObjects().size(), 8);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(categoryWindow(), nullptr);
}

TEST_F(FrmMainTest, InfoLeavesTheWindowDisabledUntilTheAboutBoxCloses)
{
    frmMain main;
    main.show();
    main.TBmain_ButtonClick(QStringLiteral("info"));
    QPointer<QWidget> about;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
            about = w;
    ASSERT_FALSE(about.isNull());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(main.panel(QStringLiteral("listed"))->text(), QStringLiteral("Liste: 0/0"));
    about->close();
    EXPECT_TRUE(main.isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete about.data();
}

// "Jetzt bei eBay" and "Tools" need a selected article: on an empty list they stay disabled
// after a window that disabled the main window (the About box, the category picker) closes.
TEST_F(FrmMainTest, TheArticleButtonsStayDisabledOnAnEmptyListAfterAWindowItOwnedCloses)
{
    struct Case {
        const char* what;
        const char* window;
        std::function<void(frmMain&)> open;  // as the user clicks for it
    };
    const Case cases[] = {
        {"About box", "frmAbout",
         [](frmMain& main) { QTest::mouseClick(main.TBmain->widgetForAction(main.mainButton(QStringLiteral("info"))), Qt::LeftButton); }},
        {"category picker", "frmCategory", [](frmMain& main) { QTest::mouseClick(main.searchPanel->picCat, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmMain main;
        main.show();
        ASSERT_TRUE(pumpUntil([&main] { return main.isVisible(); }, 5000));
        main.s_SetFlexListControlItems();
        const auto usable = [&main](const char* key) {
            QAction* button = main.listButton(QString::fromLatin1(key));
            QWidget* drawn = main.TB->widgetForAction(button);
            return button->isEnabled() || (drawn && drawn->isEnabled());
        };
        ASSERT_FALSE(usable("ebay"));
        ASSERT_FALSE(usable("tools"));
        c.open(main);
        QPointer<QWidget> window;
        ASSERT_TRUE(pumpUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String(c.window) && w->isVisible())
                    window = w;
            return !window.isNull();
        }, 5000));
        EXPECT_FALSE(main.isEnabled());
        window->close();
        ASSERT_TRUE(pumpUntil([&main] { return main.isEnabled(); }, 5000));
        QApplication::processEvents();
        EXPECT_FALSE(usable("ebay"));
        EXPECT_FALSE(usable("tools"));
        // What a selected article needs did not change either.
        EXPECT_FALSE(usable("watch"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmMainTest, FirstStartPlacementOnLargeAndSmallScreens)
{
    const double tx = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    const double ty = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const struct {
        QSize screen;
        bool maximised;
        QRect normal;
    } cases[] = {
        // Above 800 pixels: 800 x 600 in the middle of the screen.
        {QSize(1920, 1080), false, QRect(560, 240, 800, 600)},
        // Up to 800 pixels: maximised, restoring to the screen less 100 pixels each way.
        {QSize(800, 600), true, QRect(50, 50, 700, 500)},
    };
    for (const auto& c : cases) {
        frmMain main;
        ScreenMetrics screen;
        screen.twipsPerPixelX = tx;
        screen.twipsPerPixelY = ty;
        screen.screenPixels = c.screen;
        screen.availablePixels = {QRect(QPoint(0, 0), c.screen)};
        main.applyMainPlacement(f_MainPlacementFromINI(QString(), QString(), QString(), QString(), QString(), screen));
        EXPECT_EQ(bool(main.windowState() & Qt::WindowMaximized), c.maximised) << c.screen.width();
        const MainPlacement back = main.mainPlacement();
        EXPECT_EQ(QRect(qRound(back.left / tx), qRound(back.top / ty), qRound(back.width / tx), qRound(back.height / ty)),
                  c.normal) << c.screen.width();
    }
}

TEST_F(FrmMainTest, FirstStartAndSmallestSizeKeepTheWholeSearchFormInReach)
{
    frmMain main;
    // A first start on a common screen: no stored placement.
    ScreenMetrics screen = main.screenMetrics();
    screen.screenPixels = QSize(1280, 1024);
    screen.availablePixels = {QRect(0, 0, 1280, 1024)};
    main.applyMainPlacement(f_MainPlacementFromINI(QString(), QString(), QString(), QString(), QString(), screen));
    main.show();
    QApplication::processEvents();
    EXPECT_GT(main.width(), 800);
    EXPECT_LE(main.width(), 1280);

    // Every control of the form lies inside the search panel, which lies inside the window.
    const auto formInReach = [&main](const char* size) {
        const QRect panel = main.picSteuerung->rect();
        EXPECT_LE(main.picSteuerung->width(), main.width()) << size;
        for (QWidget* w : main.searchPanel->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(main.searchPanel) || w->parentWidget() != main.searchPanel)
                continue;
            const QRect r(w->mapTo(main.picSteuerung, QPoint(0, 0)), w->size());
            EXPECT_TRUE(panel.contains(r)) << size << ": " << w->objectName().toStdString();
        }
    };
    formInReach("first start");
    // The two links beside the form and every button of both toolbars, none behind the arrow.
    for (QWidget* link : {static_cast<QWidget*>(main.lblebayrightnowFrame), static_cast<QWidget*>(main.lblSponsorFrame)}) {
        EXPECT_TRUE(link->isVisible()) << link->objectName().toStdString();
        EXPECT_TRUE(main.picSteuerung->rect().contains(link->geometry())) << link->objectName().toStdString();
    }
    for (QToolBar* bar : {main.TBmain, main.TB}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator() || a->objectName() == QLatin1String("placeholder"))
                continue;
            EXPECT_TRUE(bar->widgetForAction(a) && bar->widgetForAction(a)->isVisible()) << a->objectName().toStdString();
        }
    }

    // As narrow as the window goes: the form is still whole.
    main.resize(1, main.height());
    QApplication::processEvents();
    EXPECT_GE(main.width(), main.searchPanel->minimumSizeHint().width());
    formInReach("smallest");
}

TEST_F(FrmMainTest, TextBoxesAndCombosOfTheFormShowWithoutTheirFrame)
{
    frmMain main;
    main.resize(800, 700);
    main.show();
    QApplication::processEvents();
    SearchPanel* form = main.searchPanel;
    for (QLineEdit* box : {form->txtPriceMin, form->txtPriceMax, form->txtPLZ})
        EXPECT_FALSE(box->hasFrame()) << box->objectName().toStdString();
    const QList<QComboBox*> combos = {form->ComboKategorie, form->ComboGebote, form->ComboDistance,
                                      form->ComboEndet, form->ComboBuyType, form->ComboSearchText,
                                      form->ComboBusinessType, form->ComboCondition, form->ComboLocation};
    const auto inside = [](const QComboBox* c) { return QRegion(c->rect().adjusted(2, 2, -2, -2)); };
    for (QComboBox* combo : combos)
        EXPECT_EQ(combo->mask(), inside(combo)) << combo->objectName().toStdString();
    // The cut follows the size: a wider window gives the search text more room, cut the same.
    main.resize(1, 700);
    QApplication::processEvents();
    const int before = form->ComboSearchText->width();
    main.resize(1000, 700);
    QApplication::processEvents();
    ASSERT_GT(form->ComboSearchText->width(), before);
    EXPECT_EQ(form->ComboSearchText->mask(), inside(form->ComboSearchText));
    // With the border asked back, the whole box shows again.
    ComboBorderless(form->ComboGebote, true, 0);
    EXPECT_TRUE(form->ComboGebote->mask().isEmpty());
}

TEST_F(FrmMainTest, AWiderWindowNeverGivesTheSearchTextLessRoom)
{
    // Widened step by step from its smallest, wherever the links beside the form move: the form
    // and its search text never lose width, in whatever font the machine draws.
    frmMain main;
    main.resize(1, 700);
    main.show();
    QApplication::processEvents();
    SearchPanel* form = main.searchPanel;
    int formBefore = form->width();
    int textBefore = form->ComboSearchText->width();
    for (int width = main.width() + 10; width <= 1700; width += 10) {
        main.resize(width, 700);
        QApplication::processEvents();
        SCOPED_TRACE("window " + std::to_string(main.width()));
        EXPECT_GE(form->width(), formBefore);
        EXPECT_GE(form->ComboSearchText->width(), textBefore);
        formBefore = form->width();
        textBefore = form->ComboSearchText->width();
    }
    // At the widest the form has all it wants and the links lie beside it, within the window.
    EXPECT_EQ(form->width(), form->sizeHint().width());
    EXPECT_LE(form->geometry().right(), main.lblebayrightnowFrame->geometry().left());
}

TEST_F(FrmMainTest, ReminderTimerChecksTheWatchListAndTheGridRows)
{
    Clock::setFixedUtc(QDateTime(QDate(2026, 12, 12), QTime(14, 0), Qt::UTC));
    g_RemindDefault = 30;
    tArticle a;
    a.ArticleNo = QStringLiteral("4711");
    a.ArticleName = QStringLiteral("Titel von 4711");
    a.EndTime = datevalue::fromDateTime(Clock::now()) + 10.0 / 1440;
    a.Remind = true;
    s_AddItemRecordsetByAD(a);
    frmMain main;
    ResultModel* model = main.iGrid->resultModel();
    model->setRowCount(1);
    tArticle listed;
    listed.ArticleNo = a.ArticleNo;
    s_ReadItemDataFromWatchDB(listed);
    model->s_DisplayArticleDataInGrid(1, listed);
    ASSERT_TRUE(model->row(1).a.Remind);

    const auto reminders = [] {
        QList<frmReminder*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<frmReminder*>(w); r && r->isVisible())
                out << r;
        return out;
    };
    // The timer's tick runs the check on the window's grid.
    main.Timer_Reminder->setInterval(1);
    main.startReminderTimer();
    ASSERT_TRUE(pumpUntil([&] { return !reminders().isEmpty(); }, 5000));
    main.Timer_Reminder->stop();
    const QList<frmReminder*> open = reminders();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->tag(), QStringLiteral("4711"));
    EXPECT_FALSE(model->row(1).a.Remind);
    open.first()->close();
    flushDeferredDeletes();
}
