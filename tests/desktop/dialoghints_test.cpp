// The find window and the note dialog have a title bar with the close box: they are dialogs
// of a fixed size whose Motif hints ask for neither minimise nor maximise, and the window
// manager (openbox here) offers no maximise and no resizing for them. (Openbox keeps its
// minimise button for every dialog whatever the hints say; only its own window types for
// menus and toolbars lose it.)
#include "desktop/DesktopProgram.h"

#include "mainwindow/ResultGrid.h"
#include "model/ResultModel.h"
#include "support/DialogDriver.h"

namespace {

// Motif hint bits.
constexpr std::uint32_t kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr std::uint32_t kMwmFuncMinimize = 8, kMwmFuncMaximize = 16;
constexpr std::uint32_t kMwmDecorMinimize = 32, kMwmDecorMaximize = 64;

class DialogHints : public DesktopProgram {};

} // namespace

TEST_F(DialogHints, FindWindowAndNoteAreFixedDialogsWithoutMaximise)
{
    for (const char* key : {"textsearch", "note"}) {
        const QString window = QString::fromLatin1(key == std::string("note") ? "frmInputNote" : "frmTextSearch");
        SCOPED_TRACE(window.toStdString());
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        listOneArticle(main);
        bool checked = false;
        whenShown<QWidget>(
            [&] { return openWindow(window); },
            [&](QWidget* w) {
                const std::uint32_t win = XDesktop::windowOf(w);
                // The window manager has taken the window once it says what the user may do.
                EXPECT_TRUE(pumpUntil([&] { return x.shownNormally(win) && !x.atomNames(win, "_NET_WM_ALLOWED_ACTIONS").isEmpty(); },
                                      kDesktopWaitMs));
                const QStringList actions = x.atomNames(win, "_NET_WM_ALLOWED_ACTIONS");
                EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.join(' ').toStdString();
                EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << actions.join(' ').toStdString();
                for (const char* refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
                    EXPECT_FALSE(actions.contains(QString::fromLatin1(refused))) << refused;
                const QStringList types = x.atomNames(win, "_NET_WM_WINDOW_TYPE");
                ASSERT_FALSE(types.isEmpty());
                EXPECT_EQ(types.first(), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
                const QList<std::uint32_t> motif = x.motifHints(win);
                ASSERT_GE(motif.size(), 3);
                EXPECT_TRUE(motif[0] & kMwmHintsFunctions);
                EXPECT_TRUE(motif[0] & kMwmHintsDecorations);
                EXPECT_FALSE(motif[1] & (kMwmFuncMinimize | kMwmFuncMaximize));
                EXPECT_FALSE(motif[2] & (kMwmDecorMinimize | kMwmDecorMaximize));
                checked = true;
                x.requestClose(XDesktop::windowOf(main));
            },
            kDesktopWaitMs, caseWaits());
        QPointer<frmMain> m = main;
        EXPECT_TRUE(runEventLoop([&] { clickToolButton(m->TB, m->listButton(QString::fromLatin1(key))); }));
        EXPECT_TRUE(checked);
        endCaseWaits();
        expectEndedAndSaved(window.toStdString());
    }
}
