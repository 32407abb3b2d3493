/*
 * Drives the tester's main window with a fake loader, a fixed clock and a temporary folder. It
 * checks the caption, texts and icon, the report the test button writes into the text box and the
 * log, closing on Escape, and where the window is placed on screen. The fixture builds one
 * component list and one clsComponentTester for each window test. The tester gets the fixed time,
 * frmMain's image-list test, and a registry file and a folder beside it inside the temporary
 * folder; neither exists, so no install path is found.
 */
#include "komptest/frmMain.h"
#include "komptest/FakeComponentLoader.h"
#include "komptest/screenfit.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace komptest;

namespace {

class TesterWindow : public ::testing::Test {
protected:
    // Without a valid temporary folder, the log and registry paths would point nowhere, so the
    // fixture stops the test here.
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QTemporaryDir tmp;
    FakeComponentLoader loader;
    ComponentList list{{{"libnet.so.6", ComponentKind::SharedLibrary, VersionSource::LibraryFileName,
                         "00006.00004.00000.00000", false}},
                       "libwidgets.so.6",
                       {}};
    // A fixed clock makes the report's start line predictable.
    clsComponentTester tester{list, loader, [] { return QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)); },
                              &frmMain::imageListTest, {tmp.filePath("registry.ini"), tmp.filePath("beside")}};
};

TEST_F(TesterWindow, ShowsCaptionTextsAndButtons)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    EXPECT_TRUE(w.windowTitle().startsWith("Kobrinta 4 Komponenten Tester v"));
    // The caption comes from testerCaption, which also heads the report.
    EXPECT_EQ(w.windowTitle(), testerCaption());
    EXPECT_EQ(w.findChild<QLabel*>("Label1")->text(),
              QString::fromUtf8("Dieses Testprogramm überprüft alle von Kobrinta (ab Version 4 oder höher) benötigten "
                                "Komponenten (OCX, DLL). Bitte den Test durch Klick auf den \"Test starten\" Button "
                                "starten und anschließend den Text aus dem Ergebnisfenster an den Kobrinta Support "
                                "senden."));
    EXPECT_EQ(w.findChild<QPushButton*>("cmdTest")->text(), "&Test starten");
    EXPECT_EQ(w.findChild<QPushButton*>("cmdCancel")->text(), QString::fromUtf8("&Schließen"));
    // Image1 must have a picture loaded.
    EXPECT_FALSE(w.findChild<QLabel*>("Image1")->pixmap().isNull());
    // Its own window icon, not the application's (which the tester never sets).
    EXPECT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(w.windowIcon().isNull());
}

TEST_F(TesterWindow, TheButtonRunsTheTestAndShowsTheReport)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    w.show();
    auto* text = w.findChild<QPlainTextEdit*>("Text1");
    // Text left in the box must be replaced by the report, not appended to.
    text->setPlainText("old report");
    w.findChild<QPushButton*>("cmdTest")->click();
    const QStringList lines = text->toPlainText().split('\n');
    // Indexing below needs the full report: the header at 0, the start time at 2, one line per
    // check from 4 on, then an empty line and the log's path.
    ASSERT_GE(lines.size(), 12) << text->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "--- " + testerCaption() + " ---");
    EXPECT_EQ(lines[2], "Test gestartet: 02.01.2031 03:04:05");
    // The registry file in the temporary folder has no entry and the folder beside it holds no
    // program, so no install path is found.
    EXPECT_EQ(lines[4], "kobrinta: Install-Pfad nicht gefunden!");
    EXPECT_EQ(lines[5], "libnet.so.6: (0.0.0.0) VERSION VERALTET!");
    EXPECT_EQ(lines[6], "libwidgets.so.6/ImageList: OK");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Dieses Protokoll wurde in Datei '" + tmp.filePath("komptest.log") + "' gespeichert.");
    EXPECT_FALSE(text->toPlainText().contains("old report"));
    // The report was also saved to the log path given to the window.
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("komptest.log")));
}

TEST_F(TesterWindow, EscapeClosesTheWindow)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    w.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key press goes straight to the window, with no need for keyboard focus.
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
}

} // namespace

// Where the window goes in a free area: kept as wanted where it fits, else as large as the
// area allows but never below its least size, centred with its frame inside.
TEST(TesterWindowPlace, FitsTheFreeArea)
{
    // Four pixels on the sides and bottom, and 28 for the title bar.
    const QMargins frame(4, 28, 4, 4);
    struct Case { QSize wanted; QSize least; QRect area; QRect expected; };
    // First case: the outer size is 648x472, so the left edge is (1366 - 648) / 2 = 359 and the
    // top is (740 - 472) / 2 = 134, each moved in by the frame. Second: the height shrinks to 360
    // - 32 = 328, and the left edge is (683 - 648) / 2, rounded down to 17. Third: the whole area
    // minus the frame. Fourth: the least size exceeds the area, so it is kept and placed at the
    // frame's corner.
    const Case cases[] = {
        {{640, 440}, {300, 200}, {0, 0, 1366, 740}, {359 + 4, 134 + 28, 640, 440}},
        {{640, 440}, {300, 200}, {0, 24, 683, 360}, {17 + 4, 24 + 28, 640, 328}},
        {{640, 440}, {300, 200}, {0, 0, 400, 300}, {4, 28, 392, 268}},
        {{640, 440}, {500, 400}, {0, 0, 400, 300}, {4, 28, 500, 400}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fittedPlace(c.wanted, c.least, c.area, frame), c.expected) << c.area.width() << "x" << c.area.height();
}

// On every screen the window lies with its frame inside the free area and both buttons in
// view, outside what scrolls (ctest runs this on a laptop screen at 200 % too).
TEST_F(TesterWindow, LiesWithinTheFreeAreaWithItsButtonsInView)
{
    frmMain w(tester, tmp.filePath("komptest.log"));
    w.show();
    // Lets the window system apply the placement before the geometry is read.
    QApplication::processEvents();
    const QRect area = w.screen()->availableGeometry();
    const QMargins frame = windowFrameMargins(&w);
    // geometry excludes the frame, so adding the margins gives the outer rectangle that must fit
    // the free area.
    const QRect outer = w.geometry().marginsAdded(frame);
    EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height()
                                      << " in " << area.width() << "x" << area.height();
    // The window's inner rectangle in global coordinates, to compare with the buttons' global
    // rectangles.
    const QRect inside(w.mapToGlobal(QPoint(0, 0)), w.size());
    auto* scroll = w.findChild<QScrollArea*>(QString::fromLatin1(kScrollAreaName));
    for (const char* name : {"cmdTest", "cmdCancel"}) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr);
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        EXPECT_TRUE(inside.contains(r) && area.contains(r)) << name << " at " << r.x() << "," << r.y();
        // A button narrower than its size hint would cut its text.
        EXPECT_GE(b->width(), b->sizeHint().width()) << name;
        // If the window uses a scroll area, the buttons must lie outside the scrolled widget so
        // they always stay in view.
        if (scroll && scroll->widget()) {
            EXPECT_FALSE(scroll->widget()->isAncestorOf(b)) << name << " scrolls";
        }
    }
    // The explanation keeps its full height.
    auto* label = w.findChild<QLabel*>("Label1");
    // Without a scroll area, the label must get all the height its text needs at its width; with
    // one, the overflow may scroll.
    if (!scroll) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    // Where the screen holds the window it keeps its design size.
    if (area.width() >= 700 && area.height() >= 520) {
        EXPECT_EQ(w.size(), QSize(640, 440));
    }
}
