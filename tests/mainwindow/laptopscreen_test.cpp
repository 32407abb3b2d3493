// The program's windows on a laptop screen (ctest runs this program on a 1366 x 768 screen):
// every dialog fits with its buttons in reach, places kept from a larger screen come back
// inside this one, and the dialogs answer Enter, Esc and Tab as a user without a mouse meets
// them.
#include "common/files.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "core/settings.h"
#include "frame/frmAbout.h"
#include "frame/frmErrorLog.h"
#include "frame/frmGridFields.h"
#include "frame/frmOptions.h"
#include "frame/frmPostDebugReport.h"
#include "mainwindow/ResultGrid.h"
#include "mainwindow/frmInputNote.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmTextSearch.h"
#include "model/ResultModel.h"
#include "model/listactions.h"
#include "platform/MessageBoxDialog.h"
#include "platform/messagebox.h"
#include "search/SearchPanel.h"
#include "search/frmSearchControl.h"
#include "search/frmSearchTextWizard.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/FakeGridWindow.h"
#include "support/ListRowsInSight.h"
#include "support/RecordingMessageService.h"
#include "support/SearchFormInSight.h"
#include "transfer/frmMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// 1366 x 768 device pixels, whatever the scale makes of them (at 1.5 the program sees
// 911 x 512, at 2 683 x 384), or a small netbook's 1024 x 600 (at 2 512 x 300).
bool onLaptopScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSizeF device = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
    const qreal ratio = screen->devicePixelRatio();
    const auto is = [&](int w, int h) { return qAbs(device.width() - w) < ratio && qAbs(device.height() - h) < ratio; };
    return is(1366, 768) || is(1024, 600);
}

QRect freeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The scale the desktop runs at (ctest runs this program at 1, 1.5 and 2).
bool unscaled()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio() == 1.0;
}

// The scroll area a window's content moved into to fit the screen, or nullptr.
QScrollArea* fitScrollArea(QWidget* w)
{
    return w->findChild<QScrollArea*>(QString::fromLatin1(kFitScrollAreaName));
}

// The window with its frame (its close box with it), and every button of it a user may need,
// lie on the screen: the buttons outside a scroll area in sight, one inside it once the area
// has scrolled to it.
void expectInReach(QWidget* w, const std::string& what)
{
    const QRect area = freeArea();
    EXPECT_TRUE(area.contains(w->frameGeometry()))
        << what << ": " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    const QRect client(w->mapToGlobal(QPoint(0, 0)), w->size());
    QScrollArea* scroll = fitScrollArea(w);
    // The buttons Enter and Esc press stay outside what scrolls, in sight without scrolling.
    if (scroll && scroll->widget()) {
        QList<QAbstractButton*> answering;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->isDefault())
                answering << b;
        if (const auto* dialog = qobject_cast<OwnedDialog*>(w); dialog && dialog->cancelButton())
            answering << dialog->cancelButton();
        for (QAbstractButton* b : answering)
            EXPECT_FALSE(scroll->widget()->isAncestorOf(b)) << what << ": " << b->objectName().toStdString()
                                                            << " lies in the scroll area";
    }
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(w))
            continue;
        const bool scrolls = scroll && scroll->widget() && scroll->widget()->isAncestorOf(b);
        if (scrolls) {
            scroll->ensureWidgetVisible(b, 0, 0);
            QCoreApplication::processEvents();
        }
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(area.contains(r) && client.contains(r))
            << what << ": " << b->objectName().toStdString() << " at " << r.x() << "," << r.y();
        if (scrolls) {
            const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
            EXPECT_TRUE(view.contains(r)) << what << ": " << b->objectName().toStdString() << " scrolled into sight";
        }
    }
}

// From the search text on, Tab reaches every control of the search form, and each lies in
// sight with its caption as it takes the focus.
void expectFormInReachByTab(frmMain& main, const std::string& what)
{
    main.activateWindow();
    ASSERT_TRUE(pumpUntil([&main] { return QApplication::activeWindow() == &main; }, 5000)) << what;
    const QSet<QWidget*> stops = searchFormTabStops(main);
    main.searchPanel->ComboSearchText->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> reached;
    for (int step = 0; step < 100; ++step) {
        QWidget* focus = searchFormFocus(main, stops);
        if (!focus || reached.contains(focus))
            break;
        reached << focus;
        QApplication::processEvents();
        const std::string wrong = searchFormControlOutOfSight(main, focus);
        EXPECT_TRUE(wrong.empty()) << what << ": " << wrong;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : stops)
        EXPECT_TRUE(reached.contains(w)) << what << ": " << w->objectName().toStdString() << " not reached by Tab";
}

class LaptopScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        g_DataPath = folder.path() + QLatin1Char('/');
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_SearchFile = g_DataPath + QStringLiteral("search.dat");
        ASSERT_TRUE(onLaptopScreen()) << "ctest runs this program on a laptop screen";
        g_Closing = false;
        g_ErrorPool->Clear();
        // All columns of the result list, as the column chooser lists them.
        for (int i = 1; i <= 36; ++i)
            grid.columns.append({QStringLiteral("col%1").arg(i), QStringLiteral("Spalte %1").arg(i), QString(), i % 2 == 0});
        owner.setObjectName(QStringLiteral("owner"));
        owner.resize(900, 600);
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == &owner; }, 5000));
    }
    void TearDown() override { flushDeferredDeletes(); }

    QTemporaryDir folder;
    QWidget owner;
    FakeGridWindow grid;
    RecordingMessageService boxes;
};

// One dialog a caller waits for: how it is opened, and the name of its window.
struct WaitingDialog {
    const char* window;
    std::function<void(QWidget* owner)> open;
};

const QList<WaitingDialog>& waitingDialogs()
{
    static const QList<WaitingDialog> dialogs = {
        {"frmOptions", [](QWidget* o) { frmOptions::f_Settings(o); }},
        {"frmGridFields", [](QWidget* o) { frmGridFields::ShowGridColSelectionWindow(o); }},
        {"frmErrorLog",
         [](QWidget* o) {
             for (int i = 1; i <= 40; ++i)
                 g_ErrorPool->Add(QStringLiteral("Meldung %1: die Antwort von eBay war leer und wurde verworfen").arg(i),
                                  1 + i % 3, QStringLiteral("1234567%1").arg(i), 0);
             frmErrorLog::s_ShowErrorLog(o);
         }},
        {"frmPostDebugReport", [](QWidget* o) { frmPostDebugReport::s_ShowPostReport(o); }},
        {"frmSearchTextWizard",
         [](QWidget* o) {
             frmSearchTextWizard::f_SearchTextWizard(o, QStringLiteral("handy -defekt (rot,blau) (gross,klein) (alt,neu)"));
         }},
        {"frmInputNote", [](QWidget* o) { frmInputNote::f_InputMultilineText(o, QStringLiteral("eine Notiz")); }},
        {"frmSearchControl", [](QWidget* o) { frmSearchControl::s_SearchmaskControlForm(o, false, SearchFormValues()); }},
    };
    return dialogs;
}

TEST_F(LaptopScreen, EveryDialogFitsWithItsButtonsInReach)
{
    for (const WaitingDialog& d : waitingDialogs()) {
        DialogDriver driver;
        bool seen = false;
        driver.add(QString::fromLatin1(d.window), [&](QWidget* w) {
            seen = true;
            expectInReach(w, d.window);
            // Where the screen has room the dialog keeps its look.
            if (unscaled()) {
                EXPECT_EQ(fitScrollArea(w), nullptr) << d.window;
            }
            w->close();
        });
        d.open(&owner);
        EXPECT_TRUE(seen) << d.window;
        EXPECT_FALSE(driver.timedOut) << d.window;
        g_ErrorPool->Clear();
        flushDeferredDeletes();
    }

    // The windows that do not wait.
    frmAbout* about = frmAbout::s_ShowAbout(&owner);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(pumpUntil([about] { return about->isVisible(); }, 5000));
    expectInReach(about, "frmAbout");
    about->close();
    frmMonitor* monitor = frmMonitor::s_ShowMonitor();
    ASSERT_NE(monitor, nullptr);
    expectInReach(monitor, "frmMonitor");
    monitor->close();
    flushDeferredDeletes();
}

TEST_F(LaptopScreen, TheWizardFitsByShrinkingItsListOfSpellings)
{
    DialogDriver driver;
    int listHeight = 0, listMinimum = 0;
    driver.add("frmSearchTextWizard", [&](QWidget* w) {
        expectInReach(w, "wizard");
        listHeight = control<QListWidget>(w, "iGridOR")->height();
        listMinimum = control<QListWidget>(w, "iGridOR")->minimumSizeHint().height();
        w->close();
    });
    frmSearchTextWizard::f_SearchTextWizard(&owner, QStringLiteral("handy"));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_GE(listHeight, listMinimum);
}

// Places stored on a 1280 x 1024 screen, in twips (15 a pixel at 96 dpi), for the windows that
// keep their place: the lower part of that screen lies below this one's edge.
TEST_F(LaptopScreen, PlacesKeptOnALargerScreenComeBackInside)
{
    const auto twips = [](int pixels) { return QString::number(pixels * 15); };
    const auto write = [](const char* section, const char* key, const QString& value) {
        f_WriteINIValue(QString::fromLatin1(section), QString::fromLatin1(key), value, g_INIFile);
    };
    for (const char* section : {"monitor", "searchcontrol", "textsearch"}) {
        write(section, "form_left", twips(700));
        write(section, "form_top", twips(600));
        write(section, "form_width", twips(900));
        write(section, "form_height", twips(420));
        write(section, "form_state", QStringLiteral("0"));
    }

    frmMonitor* monitor = frmMonitor::s_ShowMonitor();
    ASSERT_NE(monitor, nullptr);
    expectInReach(monitor, "monitor");
    // The stored sizes are pixels of an unscaled desktop; at a larger scale they need not fit.
    if (unscaled()) {
        EXPECT_EQ(monitor->size(), QSize(900, 420)) << "a size that fits is kept";
    }
    monitor->close();

    ResultGrid resultGrid;
    resultGrid.resultModel()->setRowCount(1);
    frmTextSearch* find = frmTextSearch::s_OpenTextSearchWindow(&resultGrid, &owner);
    ASSERT_NE(find, nullptr);
    expectInReach(find, "find");
    find->close();

    DialogDriver driver;
    driver.add("frmSearchControl", [](QWidget* w) {
        expectInReach(w, "saved searches");
        w->close();
    });
    frmSearchControl::s_SearchmaskControlForm(&owner, false, SearchFormValues());
    EXPECT_FALSE(driver.timedOut);
    flushDeferredDeletes();
}

TEST_F(LaptopScreen, TheMainWindowFromALargerScreenShowsItsStatusBarAndKeepsAPlaceThatFits)
{
    frmMain main;
    const ScreenMetrics metrics = main.screenMetrics();
    const auto place = [&](int left, int top, int width, int height) {
        main.applyMainPlacement(f_MainPlacementFromINI(QStringLiteral("0"), QString::number(width * 15),
                                                       QString::number(height * 15), QString::number(top * 15),
                                                       QString::number(left * 15), metrics));
        main.show();
        pumpUntil([&main] { return main.isVisible(); }, 5000);
    };
    // Written on 1280 x 1024: 1100 x 930 pixels from near the top of that screen.
    place(60, 40, 1100, 930);
    const auto inReach = [&main](const std::string& what) {
        expectInReach(&main, what);
        const QRect bar(main.statusBar()->mapToGlobal(QPoint(0, 0)), main.statusBar()->size());
        EXPECT_TRUE(freeArea().contains(bar)) << what << ": status bar at " << bar.x() << "," << bar.y() << " "
                                              << bar.width() << "x" << bar.height();
        expectFormInReachByTab(main, what);
    };
    inReach("main window");
    // The least size, in height and in width, fits the free area as well.
    main.resize(1, 1);
    QApplication::processEvents();
    inReach("least size");
    EXPECT_LE(main.frameGeometry().width(), freeArea().width());
    EXPECT_LE(main.frameGeometry().height(), freeArea().height());
    main.resize(1100, 930);
    QApplication::processEvents();
    if (!unscaled() || freeArea().width() < 1200)
        return;  // the places are pixels of an unscaled desktop wider than the place
    EXPECT_EQ(main.width(), 1100) << "only the height was too large";

    // A place that fits stays where it was.
    main.hide();
    place(100, 50, 800, 500);
    EXPECT_EQ(main.pos(), QPoint(100, 50));
    EXPECT_EQ(main.size(), QSize(800, 500));
}

// At every scale: the window, at its first start and at its least size, lies inside the free
// area; the form's buttons show whole (neither cut by the window's edge nor squeezed below
// their text) and every control of the form lies in the window; the sponsor banner and the
// "Jetzt bei eBay" link show, clear of the form's controls.
TEST_F(LaptopScreen, TheMainWindowShowsItsButtonsWholeAndItsLinks)
{
    frmMain main;
    main.applyMainPlacement(
        f_MainPlacementFromINI(QString(), QString(), QString(), QString(), QString(), main.screenMetrics()));
    main.show();
    ASSERT_TRUE(pumpUntil([&main] { return main.isVisible(); }, 5000));
    const auto check = [&main](const std::string& size) {
        const QRect window = main.rect();
        EXPECT_TRUE(freeArea().contains(main.frameGeometry()))
            << size << ": " << main.frameGeometry().width() << "x" << main.frameGeometry().height();
        QList<QRect> controls;
        for (QWidget* w : main.searchPanel->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&main) || w->parentWidget() != main.searchPanel)
                continue;
            const std::string name = size + ": " + w->objectName().toStdString();
            const QRect r(w->mapTo(&main, QPoint(0, 0)), w->size());
            controls << r;
            EXPECT_TRUE(window.contains(r)) << name << " at " << r.x() << "+" << r.width();
            if (const auto* b = qobject_cast<QAbstractButton*>(w)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << name << " squeezed";
            }
        }
        for (QWidget* link : {static_cast<QWidget*>(main.lblebayrightnowFrame), static_cast<QWidget*>(main.lblSponsorFrame),
                              static_cast<QWidget*>(main.imgSponsor)}) {
            const std::string name = size + ": " + link->objectName().toStdString();
            EXPECT_TRUE(link->isVisibleTo(&main)) << name;
            const QRect r(link->mapTo(&main, QPoint(0, 0)), link->size());
            EXPECT_TRUE(window.contains(r)) << name;
            for (const QRect& c : controls)
                EXPECT_FALSE(r.intersects(c)) << name << " lies over a control of the form";
        }
    };
    check("first start");
    main.setWindowState(Qt::WindowNoState);
    main.resize(1, 1);
    QApplication::processEvents();
    check("least size");
}

// At every scale the rows a search found can be seen: maximised, the window shows at least
// three whole rows of the list below the search area, which scrolls where it has less room
// than it wants (by its bars: they show); on a screen with room for all of it the search area
// shows whole. Where it scrolls, the window keeps the three rows at its least size as well.
TEST_F(LaptopScreen, TheMainWindowKeepsThreeWholeRowsOfTheListInSight)
{
    frmMain main;
    listFoundArticles(main, 18);
    main.showMaximized();
    ASSERT_TRUE(pumpUntil([&main] { return main.isVisible() && main.isMaximized(); }, 5000));
    const auto check = [&main](const std::string& size) {
        QApplication::processEvents();
        EXPECT_TRUE(freeArea().contains(main.frameGeometry())) << size;
        auto* scroll = main.findChild<QScrollArea*>(QStringLiteral("scrollSearchArea"));
        if (scroll || size == "maximised") {
            EXPECT_GE(listRowsWhollyInSight(main), 3) << size << ": list " << main.iGrid->height()
                                                     << " high in a window " << main.height() << " high";
        }
        // The status bar's panels lie side by side, none drawn over another, and the clock and
        // the counts show whole.
        main.Timer_Clock_Timer();
        main.s_SetFlexListControlItems();
        QApplication::processEvents();
        const char* const keys[] = {"status", "clock", "listed", "watched"};
        for (int i = 0; i + 1 < 4; ++i) {
            const QRect left = main.panel(QString::fromLatin1(keys[i]))->geometry();
            const QRect right = main.panel(QString::fromLatin1(keys[i + 1]))->geometry();
            EXPECT_LT(left.right(), right.left()) << size << ": " << keys[i] << " runs into " << keys[i + 1];
        }
        for (const char* key : {"clock", "listed", "watched"}) {
            const QLabel* panel = main.panel(QString::fromLatin1(key));
            EXPECT_FALSE(panel->text().isEmpty()) << key;
            EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
                << size << ": " << key << " cut";
            const QRect inWindow(panel->mapTo(&main, QPoint(0, 0)), panel->size());
            EXPECT_TRUE(main.rect().contains(inWindow)) << size << ": " << key;
        }
        if (!scroll) {
            EXPECT_EQ(main.picSteuerung->height(), main.picSteuerung->heightForWidth(main.picSteuerung->width())) << size;
            return;
        }
        for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()}) {
            if (bar->maximum() > 0) {
                EXPECT_TRUE(bar->isVisible()) << size << ": the area scrolls without a bar";
            }
        }
        // Where the area is not cut, it shows whole, with no bar.
        if (scroll->verticalScrollBar()->maximum() == 0) {
            EXPECT_GE(scroll->viewport()->height(), main.picSteuerung->height()) << size;
        }
    };
    check("maximised");
    main.setWindowState(Qt::WindowNoState);
    main.resize(1, 1);
    QApplication::processEvents();
    check("least size");
}

// The debug report over a maximised event log: its texts are in before it is fitted, so at
// every scale each label has the height its text needs at its width, and the dialog lies
// inside the free area with its buttons in reach.
TEST_F(LaptopScreen, TheDebugReportShowsItsTextsAtTheirFullHeightOverAMaximisedOwner)
{
    owner.showMaximized();
    ASSERT_TRUE(pumpUntil([this] { return owner.isMaximized(); }, 5000));
    QApplication::processEvents();
    DialogDriver driver;
    bool seen = false;
    driver.add("frmPostDebugReport", [&](QWidget* w) {
        seen = true;
        expectInReach(w, "debug report");
        for (const char* name : {"lbl0", "lbl1", "lbl2", "lblDanke"}) {
            auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_FALSE(label->text().isEmpty()) << name;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << name << " at " << label->width() << " pixels wide";
        }
        w->close();
    });
    frmPostDebugReport::s_ShowPostReport(&owner);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(driver.timedOut);
    flushDeferredDeletes();
}

// A box naming a long path (a file that could not be written, deep in the data folder) keeps
// within the screen's width at every scale: the path wraps.
TEST_F(LaptopScreen, ABoxWithALongPathKeepsWithinTheScreensWidth)
{
    const QString path = QStringLiteral("/home/benutzer/.local/share/kobrinta4/daten/sicherungen/2026/dezember/"
                                        "watch_20261213062253_nach_dem_absturz_beim_schliessen_des_programms_aus_der_"
                                        "letzten_sicherung_der_merkliste_wiederhergestellt_und_umbenannt.dat");
    const QString prompt = QStringLiteral("Die Datei ") + path + QStringLiteral(" konnte nicht gespeichert werden.");
    MessageService* recording = setMessageService(nullptr);
    QRect frame, label;
    int labelLeast = 0;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        pumpUntil([] { return qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        auto* box = qobject_cast<MessageBoxDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        pumpUntil([box] { return box->isVisible(); }, 5000);
        frame = box->frameGeometry();
        if (QTextEdit* text = box->textView()) {
            label = QRect(text->mapToGlobal(QPoint(0, 0)), text->size());
            labelLeast = text->minimumSizeHint().width();
        }
        box->reject();
    });
    MsgBox(prompt, vbExclamation);
    setMessageService(recording);
    ASSERT_TRUE(seen);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(frame.width(), screen.width()) << "box " << frame.width() << " wide";
    EXPECT_TRUE(screen.contains(label)) << "text at " << label.x() << "+" << label.width();
    // Not cut either: the text is as wide as its longest unbroken piece needs.
    EXPECT_GE(label.width(), labelLeast);
    EXPECT_LE(labelLeast, screen.width());
}

// One resize, as a window manager sends it (a drag that ends at once, a maximised window put
// back), settles the whole search area: the sponsor banner and "Jetzt bei eBay" lie whole in
// the window above the list toolbar right after it, not only after a second resize.
TEST_F(LaptopScreen, OneResizeLeavesBothLinksWholeAboveTheListToolbar)
{
    struct Case {
        const char* what;
        int from;        // the window's width before (0: maximised)
        int to;          // its width after the one resize
    };
    const Case cases[] = {
        {"narrowed in one step", 1200, 900},
        {"narrowed to where the links just move below", 1200, 1000},
        {"un-maximised into a narrow window", 0, 850},
        {"widened in one step", 850, 1200},
    };
    for (const Case& c : cases) {
        frmMain main;
        main.setWindowState(Qt::WindowNoState);
        main.resize(c.from ? c.from : c.to, 600);
        if (c.from == 0)
            main.setWindowState(Qt::WindowMaximized);
        main.show();
        ASSERT_TRUE(pumpUntil([&main] { return main.isVisible(); }, 5000)) << c.what;
        QApplication::processEvents();

        if (c.from == 0) {
            // The window system answers with the normal place: one resize, as from a window manager.
            main.setWindowState(Qt::WindowNoState);
            pumpUntil([&main, &c] { return main.width() == c.to; }, 5000);
        } else {
            main.resize(c.to, 600);
        }
        // The one pass the resize brings, nothing after it.
        QApplication::sendPostedEvents();

        ASSERT_EQ(main.width(), c.to) << c.what;
        const QRect toolbar(main.TB->mapTo(&main, QPoint(0, 0)), main.TB->size());
        const QRect panel(main.picSteuerung->mapTo(&main, QPoint(0, 0)), main.picSteuerung->size());
        EXPECT_EQ(toolbar.top(), panel.bottom() + 1) << c.what << ": the list toolbar follows the search area";
        for (QWidget* link : {static_cast<QWidget*>(main.lblebayrightnowFrame), static_cast<QWidget*>(main.lblSponsorFrame),
                              static_cast<QWidget*>(main.imgSponsor)}) {
            const std::string name = std::string(c.what) + ": " + link->objectName().toStdString();
            const QRect r(link->mapTo(&main, QPoint(0, 0)), link->size());
            EXPECT_TRUE(link->isVisibleTo(&main)) << name;
            EXPECT_TRUE(main.rect().contains(r)) << name;
            EXPECT_TRUE(panel.contains(r)) << name << " at " << r.y() << "+" << r.height() << ", area to "
                                           << panel.bottom();
            EXPECT_LT(r.bottom(), toolbar.top()) << name << " lies under the list toolbar";
        }
        // The decoration reaches down to the list toolbar, without a band under it.
        EXPECT_EQ(main.imgWellen->height(), main.picSteuerung->height()) << c.what;
    }
}

// Enter presses the button drawn as default (or the one with the focus), Esc the cancel
// button; the window is active and the focus starts inside it, where its design puts it.
TEST_F(LaptopScreen, EnterAndEscInTheWaitingDialogs)
{
    g_GridRowHeight = 30;
    g_GridFontSize = 8;
    struct Case {
        const char* window;
        const char* focusAtOpen;  // the control the focus starts in; "" when any inside
        const char* clickFirst;   // the control the user clicks before the key; "" for none
        Qt::Key key;
        std::function<QString(QWidget* owner)> run;  // the dialog's outcome
        QString expected;
    };
    const auto options = [](QWidget* o) { return frmOptions::f_Settings(o) ? QStringLiteral("ok") : QStringLiteral("cancel"); };
    const auto chooser = [this](QWidget* o) {
        grid.calls.clear();
        frmGridFields::ShowGridColSelectionWindow(o);
        return grid.calls.isEmpty() ? QStringLiteral("cancel") : QStringLiteral("ok");
    };
    const auto wizard = [](QWidget* o) { return frmSearchTextWizard::f_SearchTextWizard(o, QStringLiteral("handy")); };
    const auto note = [](QWidget* o) {
        const QString text = frmInputNote::f_InputMultilineText(o, QStringLiteral("alt"));
        return text == kNoteCancelMark ? QStringLiteral("cancel") : text;
    };
    const auto errorLog = [](QWidget* o) {
        g_ErrorPool->Add(QStringLiteral("Eine Meldung"), 2, QString(), 0);
        frmErrorLog::s_ShowErrorLog(o);
        g_ErrorPool->Clear();
        return QStringLiteral("closed");
    };
    const auto report = [](QWidget* o) {
        frmPostDebugReport::s_ShowPostReport(o);
        return QStringLiteral("closed");
    };
    const Case cases[] = {
        {"frmOptions", "", "txtGridRowHeight", Qt::Key_Return, options, "ok"},
        {"frmOptions", "", "txtGridRowHeight", Qt::Key_Escape, options, "cancel"},
        {"frmGridFields", "", "List1", Qt::Key_Enter, chooser, "ok"},
        {"frmGridFields", "", "List1", Qt::Key_Escape, chooser, "cancel"},
        {"frmSearchTextWizard", "txtAND", "", Qt::Key_Return, wizard, "handy"},
        {"frmSearchTextWizard", "txtAND", "txtNOT", Qt::Key_Return, wizard, "handy"},
        {"frmSearchTextWizard", "txtAND", "", Qt::Key_Escape, wizard, ""},
        {"frmInputNote", "txtText", "", Qt::Key_Escape, note, "cancel"},
        {"frmErrorLog", "cmdCancel", "", Qt::Key_Return, errorLog, "closed"},
        {"frmErrorLog", "cmdCancel", "", Qt::Key_Escape, errorLog, "closed"},
        {"frmPostDebugReport", "cmdSend", "", Qt::Key_Escape, report, "closed"},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.window) + (c.key == Qt::Key_Escape ? " Esc" : " Enter");
        DialogDriver driver;
        QString focusAtOpen;
        bool activeAtOpen = false, keyTaken = false, leftOpen = false;
        driver.add(QString::fromLatin1(c.window), [&](QWidget* w) {
            pumpUntil([w] { return QApplication::activeWindow() == w && QApplication::focusWidget(); }, 5000);
            activeAtOpen = QApplication::activeWindow() == w;
            QWidget* focus = QApplication::focusWidget();
            focusAtOpen = focus && focus->window() == w ? focus->objectName() : QStringLiteral("(outside)");
            if (*c.clickFirst) {
                QWidget* target = w->findChild<QWidget*>(QString::fromLatin1(c.clickFirst));
                ASSERT_NE(target, nullptr) << what;
                QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(target->width() - 8, target->height() / 2));
                focus = QApplication::focusWidget();
            }
            if (!focus || focus->window() != w) {
                w->close();
                return;
            }
            QTest::keyClick(focus, c.key);
            keyTaken = true;
            // A key that did nothing leaves the dialog open; its close box then ends the case.
            if (auto* owned = qobject_cast<OwnedDialog*>(w); owned && owned->result() == OwnedDialog::Waiting) {
                leftOpen = true;
                w->close();
            }
        });
        const QString outcome = c.run(&owner);
        EXPECT_FALSE(driver.timedOut) << what;
        EXPECT_TRUE(activeAtOpen) << what;
        EXPECT_TRUE(keyTaken) << what << ": the focus was " << focusAtOpen.toStdString();
        EXPECT_FALSE(leftOpen) << what << ": the key did nothing";
        if (*c.focusAtOpen) {
            EXPECT_EQ(focusAtOpen, QString::fromLatin1(c.focusAtOpen)) << what;
        }
        EXPECT_EQ(outcome, c.expected) << what;
        EXPECT_TRUE(owner.isEnabled()) << what;
        flushDeferredDeletes();
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(LaptopScreen, TabLeavesTheNoteForItsButtonsAndCtrlTabTypesATab)
{
    DialogDriver driver;
    QString focusAfterTab;
    driver.add("frmInputNote", [&](QWidget* w) {
        auto* note = control<QPlainTextEdit>(w, "txtText");
        pumpUntil([note] { return note->hasFocus(); }, 5000);
        note->moveCursor(QTextCursor::End);
        QTest::keyClick(note, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(note, QStringLiteral("neu"));
        QTest::keyClick(note, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        focusAfterTab = focus ? focus->objectName() : QString();
        // Enter on the focused "&Ok" presses it.
        if (focus && focus != note)
            QTest::keyClick(focus, Qt::Key_Return);
        else
            w->close();
    });
    const QString text = frmInputNote::f_InputMultilineText(&owner, QStringLiteral("alt"));
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(focusAfterTab, QStringLiteral("cmdOK"));
    EXPECT_EQ(text, QStringLiteral("alt\tneu"));
}

} // namespace
