// Every window of the program on a desktop with a window manager: each is owned as the user
// expects (WM_TRANSIENT_FOR names its owner, or nothing for the windows that stand alone), so
// that a click on the main window behind it never hides it; and the main window's close box
// (the window manager's close request) ends the program with its files written whichever of
// them is open.
#include "desktop/DesktopProgram.h"

#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "frame/frmErrorLog.h"
#include "mainwindow/ResultGrid.h"
#include "model/ResultModel.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "support/DialogDriver.h"

#include <QLineEdit>
#include <QWindow>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

namespace {

QWidget* shown(const char* name)
{
    return openWindow(QString::fromLatin1(name));
}

struct Case {
    const char* window;
    // nullptr: a window that stands alone, owned by nothing.
    const char* owner;
    std::function<void(frmMain*)> open;
};

class Owners : public DesktopProgram {
protected:
    // Opens the window, and from inside its wait: checks its owner, clicks the main window
    // behind it, checks it stayed above its owner, and closes the main window by the window
    // manager. The program must end by itself.
    void check(const Case& c)
    {
        SCOPED_TRACE(c.window);
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        const std::uint32_t mainWin = XDesktop::windowOf(main);
        bool checked = false;
        whenShown<QWidget>(
            [&] { return shown(c.window); },
            [&](QWidget* w) {
                const std::uint32_t win = XDesktop::windowOf(w);
                EXPECT_TRUE(pumpUntil([&] { return x.shownNormally(win); }, kDesktopWaitMs));
                QWidget* owner = c.owner ? shown(c.owner) : nullptr;
                EXPECT_EQ(x.transientFor(win), XDesktop::windowOf(owner));
                if (owner) {
                    // The user clicks the main window where the window does not cover it: on
                    // its status line, which a single click leaves alone.
                    const QPoint behind = uncoveredPoint(main->statusBar());
                    EXPECT_GE(behind.x(), 0);
                    ClickArrival click(x, mainWin);
                    EXPECT_TRUE(XDesktop::click(behind));
                    EXPECT_TRUE(pumpUntil([&] { return click.arrived(); }, kDesktopWaitMs)) << "the click never arrived";
                    // Once the window manager has handled the click, the window lies above its
                    // owner and the owner above the main window, in view.
                    const std::uint32_t ownerWin = XDesktop::windowOf(owner);
                    const auto inView = [&] {
                        return x.above(win, ownerWin) && (owner == main || x.above(ownerWin, mainWin)) && x.viewable(win);
                    };
                    pumpUntil(inView, kDesktopWaitMs);
                    EXPECT_TRUE(x.above(win, ownerWin));
                    if (owner != main) {
                        EXPECT_TRUE(x.above(ownerWin, mainWin));
                    }
                    EXPECT_TRUE(x.viewable(win));
                }
                checked = true;
                x.requestClose(mainWin);
            },
            kDesktopWaitMs, caseWaits());
        QPointer<frmMain> window = main;
        EXPECT_TRUE(runEventLoop([&] { c.open(window); }));
        EXPECT_TRUE(checked);
        endCaseWaits();
        expectEndedAndSaved(c.window);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName().startsWith(QLatin1String("frm"))) << w->objectName().toStdString();
    }
};

} // namespace

TEST_F(Owners, TheCategoryPickerIsOwnedByTheMainWindowWhichTakesNoInputMeanwhile)
{
    check({"frmCategory", "frmMain", [](frmMain* main) { clickOn(main->searchPanel->picCat); }});
}

TEST_F(Owners, TheCategoryUpdateIsOwnedByThePicker)
{
    check({"frmCatUpdate", "frmCategory", [](frmMain* main) {
               clickWhenShown("frmCategory", "cmdCatUpdate");
               clickOn(main->searchPanel->picCat);
           }});
}

TEST_F(Owners, TheEventLogIsOwnedByTheMainWindowAndTheDebugReportByTheEventLog)
{
    const auto showLog = [](frmMain* main) {
        g_ErrorPool->Add(QStringLiteral("Seite 2 kam nicht an"), MSGTYPE_ERROR, QString(), -1);
        g_ErrorPool->RequestDebugReport(QStringLiteral("<html>Antwort</html>"), QStringLiteral("http://127.0.0.1/seite"), QString(), 0);
        frmErrorLog::s_ShowErrorLog(main);
    };
    check({"frmErrorLog", "frmMain", showLog});
    check({"frmPostDebugReport", "frmErrorLog", [showLog](frmMain* main) {
               clickWhenShown("frmErrorLog", "cmdDebugReport");
               showLog(main);
           }});
}

TEST_F(Owners, EveryDialogOfTheMainWindowIsOwnedByIt)
{
    const auto toolbar = [this](const char* key) {
        return [this, key](frmMain* main) { clickToolButton(main->TBmain, main->mainButton(QString::fromLatin1(key))); };
    };
    const auto listToolbar = [this](const char* key) {
        return [this, key](frmMain* main) {
            listOneArticle(main);
            clickToolButton(main->TB, main->listButton(QString::fromLatin1(key)));
        };
    };
    const Case cases[] = {
        {"frmOptions", "frmMain", toolbar("settings")},
        {"frmGridFields", "frmOptions",
         [toolbar](frmMain* main) {
             clickWhenShown("frmOptions", "cmdFieldSelection");
             toolbar("settings")(main);
         }},
        {"frmSearchControl", "frmMain", toolbar("mask_load")},
        {"frmSearchTextWizard", "frmMain", toolbar("wizard")},
        {"frmAbout", "frmMain", toolbar("info")},
        {"frmInputNote", "frmMain", listToolbar("note")},
        {"frmTextSearch", "frmMain", listToolbar("textsearch")},
        {"frmGridFields", "frmMain", [](frmMain* main) { emit main->iGrid->columnChooserRequested(); }},
        // The transfer monitor stands beside the main window.
        {"frmMonitor", nullptr, [](frmMain* main) { XDesktop::click(main->statusBar()->mapToGlobal(QPoint(20, main->statusBar()->height() / 2)), 1, 2); }},
    };
    for (const Case& c : cases)
        check(c);
}
