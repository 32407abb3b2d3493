// Windows fitted to the real desktop (openbox frames, trayer's strut), at scale 1 and, run a
// second time by ctest, at 200 % on the 1366 x 768 screen (683 x 384 for the program): the
// main window's links after one resize by the window manager, the rows of its list and the
// scrolling of its search area where that gives way, the debug report over a maximised owner,
// and the component tester.
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "desktop/XDesktop.h"
#include "frame/frmPostDebugReport.h"
#include "komptest/FakeComponentLoader.h"
#include "komptest/frmMain.h"
#include "komptest/screenfit.h"
#include "mainwindow/frmMain.h"
#include "support/DialogDriver.h"
#include "support/EventPump.h"
#include "support/ListRowsInSight.h"
#include "support/RecordingMessageService.h"
#include "support/SearchFormInSight.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QtMath>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 20000;

QRect freeArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool unscaled()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio() == 1.0;
}

// Shown by the window manager, with the frame it drew known to the program.
bool framed(XDesktop& x, QWidget* w)
{
    const std::uint32_t win = XDesktop::windowOf(w);
    return pumpUntil([&] { return x.shownNormally(win) && w->frameGeometry() != w->geometry(); }, kWaitMs);
}

// The window system shows the window where and as large as the program takes it to be (to the
// rounding of a scale): the window manager's placing has reached the program.
bool settled(XDesktop& x, QWidget* w)
{
    const qreal ratio = w->devicePixelRatio();
    const int slack = qCeil(ratio) - 1;
    return pumpUntil(
        [&] {
            const QRect shown = x.screenRect(XDesktop::windowOf(w));
            const QRect taken(QPointF(w->geometry().topLeft() * ratio).toPoint(), QSizeF(QSizeF(w->size()) * ratio).toSize());
            return qAbs(shown.left() - taken.left()) <= slack && qAbs(shown.top() - taken.top()) <= slack
                   && qAbs(shown.right() - taken.right()) <= 2 * slack && qAbs(shown.bottom() - taken.bottom()) <= 2 * slack;
        },
        kWaitMs);
}

std::string placeText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// The window's answering buttons (the default one, and Esc's) lie outside what scrolls, and
// every button of it in the window and on the screen.
void expectButtonsInView(QWidget* w, QAbstractButton* cancel, const std::string& what)
{
    const QRect inside(w->mapToGlobal(QPoint(0, 0)), w->size());
    QScrollArea* scroll = nullptr;
    for (QScrollArea* a : w->findChildren<QScrollArea*>())
        if (a->objectName() == QLatin1String(kFitScrollAreaName))
            scroll = a;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(w))
            continue;
        const bool answering = b->isDefault() || b == cancel;
        const bool scrolls = scroll && scroll->widget() && scroll->widget()->isAncestorOf(b);
        if (answering) {
            EXPECT_FALSE(scrolls) << what << ": " << b->objectName().toStdString() << " lies in the scroll area";
        }
        if (scrolls)
            continue;
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(inside.contains(r) && freeArea().contains(r)) << what << ": " << b->objectName().toStdString()
                                                                  << " at " << placeText(r);
    }
}

class ScreenFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.connected()) << "no X display";
        ASSERT_TRUE(folder.isValid());
        g_DataPath = folder.path() + QLatin1Char('/');
        g_INIFile = g_DataPath + QStringLiteral("kobrinta.ini");
        g_ErrorPool->Clear();
    }
    void TearDown() override
    {
        setMainWindowProvider(nullptr);
        flushDeferredDeletes();
    }

    XDesktop x;
    QTemporaryDir folder;
    RecordingMessageService boxes;
};

// One resize by the window manager: the links lie whole above the list toolbar right after it.
TEST_F(ScreenFit, TheLinksLieWholeAboveTheListToolbarAfterOneResize)
{
    if (!unscaled())
        GTEST_SKIP() << "the widths are those of an unscaled laptop screen";
    struct Case { const char* what; int from; int to; };
    const Case cases[] = {
        {"narrowed in one step", 1200, 900},
        {"un-maximised into a narrow window", 0, 850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmMain main;
        setMainWindowProvider([&main] { return &main; });
        main.resize(c.from ? c.from : c.to, 560);
        if (!c.from)
            main.setWindowState(Qt::WindowMaximized);
        main.show();
        ASSERT_TRUE(framed(x, &main));
        if (!c.from)
            ASSERT_TRUE(pumpUntil([&main] { return main.width() > 1200; }, kWaitMs));
        else
            ASSERT_TRUE(pumpUntil([&main, &c] { return main.width() == c.from; }, kWaitMs));
        ASSERT_TRUE(settled(x, &main));
        if (c.from)
            main.resize(c.to, 560);
        else
            main.showNormal();
        ASSERT_TRUE(pumpUntil([&main, &c] { return main.width() == c.to; }, kWaitMs)) << main.width();
        // The layout follows the new width once the resize is handled.
        const auto linksAbove = [&main] {
            const QRect bar(main.TB->mapTo(&main, QPoint(0, 0)), main.TB->size());
            for (QWidget* link : {static_cast<QWidget*>(main.lblebayrightnowFrame), static_cast<QWidget*>(main.imgSponsor)}) {
                const QRect r(link->mapTo(&main, QPoint(0, 0)), link->size());
                if (!link->isVisible() || !main.rect().contains(r) || r.bottom() >= bar.top())
                    return false;
            }
            return true;
        };
        pumpUntil(linksAbove, kWaitMs);
        const QRect toolbar(main.TB->mapTo(&main, QPoint(0, 0)), main.TB->size());
        for (QWidget* link : {static_cast<QWidget*>(main.lblebayrightnowFrame), static_cast<QWidget*>(main.imgSponsor)}) {
            const QRect r(link->mapTo(&main, QPoint(0, 0)), link->size());
            EXPECT_TRUE(link->isVisible()) << link->objectName().toStdString();
            EXPECT_TRUE(main.rect().contains(r)) << link->objectName().toStdString() << " at " << placeText(r);
            EXPECT_LT(r.bottom(), toolbar.top()) << link->objectName().toStdString() << " lies under the list toolbar";
        }
        setMainWindowProvider(nullptr);
    }
}

// On a screen narrower than the search form (ctest runs this on 1024 x 600 at 200 %, 512 x 300
// pixels for the program): the main window at its least size lies with its frame, title bar
// and status bar within the free area, and real Tab keys from the search text reach every
// control of the form, each coming into sight with its caption.
TEST_F(ScreenFit, OnANarrowScreenTheLeastMainWindowFitsAndTabShowsEveryControlOfTheForm)
{
    frmMain main;
    if (main.searchPanel->sizeHint().width() <= freeArea().width())
        GTEST_SKIP() << "the search form fits this screen";
    setMainWindowProvider([&main] { return &main; });
    main.resize(400, 200);
    main.show();
    ASSERT_TRUE(framed(x, &main));
    const std::uint32_t w = XDesktop::windowOf(&main);
    // As small as the window lets the window manager make it.
    main.resize(1, 1);
    const qreal ratio = main.screen()->devicePixelRatio();
    const QRect free = freeArea();
    const QRect area(QPointF(QPointF(free.topLeft()) * ratio).toPoint(), QSizeF(QSizeF(free.size()) * ratio).toSize());
    const auto outer = [&] { return x.screenRect(w).marginsAdded(x.frameExtents(w)); };
    ASSERT_TRUE(pumpUntil([&] { return x.screenRect(w).width() <= qCeil(main.minimumWidth() * ratio); }, kWaitMs))
        << placeText(x.screenRect(w));
    EXPECT_TRUE(pumpUntil([&] { return area.contains(outer()); }, kWaitMs)) << placeText(outer()) << " in " << placeText(area);
    const QRect bar(main.statusBar()->mapToGlobal(QPoint(0, 0)), main.statusBar()->size());
    EXPECT_TRUE(free.contains(bar)) << "status bar at " << placeText(bar);

    // A click into the search text, then Tab after Tab, as the user types them.
    const QSet<QWidget*> stops = searchFormTabStops(main);
    QComboBox* text = main.searchPanel->ComboSearchText;
    const QRect textSeen = QRect(text->mapToGlobal(QPoint(0, 0)), text->size()) & free;
    ASSERT_TRUE(XDesktop::click((QPointF(textSeen.center()) * ratio).toPoint()));
    ASSERT_TRUE(pumpUntil([&] { return searchFormFocus(main, stops) == text; }, kWaitMs));
    QSet<QWidget*> reached;
    QWidget* focus = text;
    while (focus && !reached.contains(focus)) {
        reached << focus;
        // The area follows the focus as its events come in.
        pumpUntil([&] { return searchFormControlOutOfSight(main, focus).empty(); }, 2000);
        const std::string wrong = searchFormControlOutOfSight(main, focus);
        EXPECT_TRUE(wrong.empty()) << wrong;
        QWidget* before = focus;
        ASSERT_TRUE(XDesktop::pressKey(QStringLiteral("Tab")));
        ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() && searchFormFocus(main, stops) != before; }, kWaitMs))
            << "Tab did not move on from " << before->objectName().toStdString();
        focus = searchFormFocus(main, stops);
    }
    for (QWidget* c : stops)
        EXPECT_TRUE(reached.contains(c)) << c->objectName().toStdString() << " not reached by Tab";
    setMainWindowProvider(nullptr);
}

// The main window maximised after a search that found 18 articles (ctest runs this at 200 % on
// the 1366 x 768 screen with the panel at its bottom, and on the 1024 x 600 one with the panel
// at its side): at least three whole rows of the list show, and the search area, cut to make
// room for them, scrolls down and back by the real wheel over it, both ways, and by its bar.
TEST_F(ScreenFit, TheMaximisedMainWindowShowsThreeWholeRowsAndItsSearchAreaScrolls)
{
    frmMain main;
    setMainWindowProvider([&main] { return &main; });
    listFoundArticles(main, 18);
    main.resize(400, 250);
    main.showMaximized();
    ASSERT_TRUE(pumpUntil([&] { return XDesktop::windowOf(&main) && x.shownNormally(XDesktop::windowOf(&main))
                                       && main.isMaximized() && main.width() > freeArea().width() - 20; },
                          kWaitMs));
    EXPECT_TRUE(pumpUntil([&] { return listRowsWhollyInSight(main) >= 3; }, kWaitMs))
        << listRowsWhollyInSight(main) << " whole rows in a list " << main.iGrid->height() << " high";
    auto* scroll = main.findChild<QScrollArea*>(QStringLiteral("scrollSearchArea"));
    if (!scroll) {
        EXPECT_EQ(main.picSteuerung->height(), main.picSteuerung->heightForWidth(main.picSteuerung->width()));
        setMainWindowProvider(nullptr);
        return;
    }
    // A point of the area over no control of the form (a caption, the decoration, the form's
    // ground), where the wheel turns no control's value.
    const auto bare = [&] {
        QWidget* view = scroll->viewport();
        for (int y = view->height() - 4; y > 0; y -= 6)
            for (int x = view->width() - 4; x > 0; x -= 6) {
                QWidget* at = view->childAt(x, y);
                if (at && at->focusPolicy() == Qt::NoFocus && !qobject_cast<QAbstractButton*>(at))
                    return view->mapToGlobal(QPoint(x, y));
            }
        return QPoint(-1, -1);
    };
    const qreal ratio = main.screen()->devicePixelRatio();
    const auto device = [ratio](QPoint p) { return (QPointF(p) * ratio).toPoint(); };
    struct Way {
        const char* what;
        QScrollBar* bar;
        int forth;   // the wheel's button that scrolls on, and back
        int back;
    };
    const Way ways[] = {{"down", scroll->verticalScrollBar(), 5, 4}, {"sideways", scroll->horizontalScrollBar(), 7, 6}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.bar->maximum() == 0)
            continue;
        EXPECT_TRUE(way.bar->isVisible()) << "the area scrolls without a bar";
        way.bar->setValue(0);
        const QPoint at = bare();
        ASSERT_NE(at, QPoint(-1, -1));
        ASSERT_TRUE(XDesktop::click(device(at), way.forth, 2));
        EXPECT_TRUE(pumpUntil([&] { return way.bar->value() > 0; }, kWaitMs));
        // The pointer rests where it turned the wheel.
        for (int turn = 0; turn < 4; ++turn)
            ASSERT_TRUE(XDesktop::clickWhereThePointerIs(way.back));
        EXPECT_TRUE(pumpUntil([&] { return way.bar->value() == 0; }, kWaitMs)) << way.bar->value();
        // A click at the bar's far end (its arrow, or the bar beyond its handle, which lies at
        // the start) scrolls on as well.
        const QPoint end = way.bar->orientation() == Qt::Vertical ? QPoint(way.bar->width() / 2, way.bar->height() - 3)
                                                                  : QPoint(way.bar->width() - 3, way.bar->height() / 2);
        ASSERT_TRUE(XDesktop::click(device(way.bar->mapToGlobal(end))));
        EXPECT_TRUE(pumpUntil([&] { return way.bar->value() > 0; }, kWaitMs));
    }
    // The rows stay in sight whatever the area shows.
    EXPECT_GE(listRowsWhollyInSight(main), 3);
    setMainWindowProvider(nullptr);
}

// The debug report over a maximised window (drawn by openbox without borders): inside the free
// area with the frame a normal window gets, its texts at their full height, its buttons in view.
TEST_F(ScreenFit, TheDebugReportOverAMaximisedOwnerFitsWithItsTextsWhole)
{
    QWidget owner;
    owner.setObjectName(QStringLiteral("owner"));
    setMainWindowProvider([&owner] { return &owner; });
    owner.resize(600, 400);
    owner.showMaximized();
    ASSERT_TRUE(pumpUntil([&] { return XDesktop::windowOf(&owner) && x.shownNormally(XDesktop::windowOf(&owner))
                                       && owner.isMaximized() && owner.width() > freeArea().width() - 20; },
                          kWaitMs));
    ASSERT_TRUE(settled(x, &owner));
    DialogDriver driver;
    bool seen = false;
    driver.add("frmPostDebugReport", [&](QWidget* w) {
        seen = true;
        EXPECT_TRUE(framed(x, w));
        pumpUntil([&] { return freeArea().contains(w->frameGeometry()); }, kWaitMs);
        EXPECT_TRUE(freeArea().contains(w->frameGeometry()))
            << placeText(w->frameGeometry()) << " in " << placeText(freeArea());
        for (const char* name : {"lbl0", "lbl1", "lbl2", "lblDanke"}) {
            auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        }
        auto* dialog = qobject_cast<OwnedDialog*>(w);
        expectButtonsInView(w, dialog ? dialog->cancelButton() : nullptr, "debug report");
        w->close();
    });
    frmPostDebugReport::s_ShowPostReport(&owner);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(driver.timedOut);
}

// The component tester lies inside the free area with both buttons in view.
TEST_F(ScreenFit, TheComponentTesterLiesWithinTheScreenWithItsButtonsInView)
{
    FakeComponentLoader loader;
    komptest::ComponentList list{{{"libnet.so.6", komptest::ComponentKind::SharedLibrary,
                                   komptest::VersionSource::LibraryFileName, "00006.00004.00000.00000", false}},
                                 "libwidgets.so.6",
                                 {}};
    komptest::clsComponentTester tester{list, loader, [] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)); },
                                        &komptest::frmMain::imageListTest,
                                        {folder.filePath("registry.ini"), folder.filePath("beside")}};
    komptest::frmMain w(tester, folder.filePath("komptest.log"));
    w.show();
    ASSERT_TRUE(framed(x, &w));
    pumpUntil([&] { return freeArea().contains(w.frameGeometry()); }, kWaitMs);
    EXPECT_TRUE(freeArea().contains(w.frameGeometry())) << placeText(w.frameGeometry()) << " in " << placeText(freeArea());
    QAbstractButton* cancel = w.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    // Its own scroll area carries the same name as the program's.
    expectButtonsInView(&w, cancel, "component tester");
    auto* label = w.findChild<QLabel*>(QStringLiteral("Label1"));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

} // namespace
