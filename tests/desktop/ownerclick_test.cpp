// A click on a window that an open dialog holds disabled, and keys typed right after it: the
// window manager activates the clicked owner, which takes no input, so the activation and the
// keys must reach the dialog. Esc then closes the dialog, and the owner it returns to has the
// keyboard again.
#include "desktop/DesktopProgram.h"

#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "frame/frmErrorLog.h"
#include "search/SearchPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>

namespace {

QWidget* shown(const char* name)
{
    return openWindow(QString::fromLatin1(name));
}

// A point of the owner's own area that the dialog's frame does not cover; where the dialog
// covers all of it, the user first drags the dialog aside.
QPoint besideTheDialog(QWidget* owner, QWidget* dialog)
{
    const auto scan = [owner, dialog] {
        const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        for (int y = area.top() + 10; y < area.bottom() - 10; y += 10)
            for (int x = area.left() + 10; x < area.right() - 10; x += 10)
                if (!dialog->frameGeometry().contains(QPoint(x, y)))
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    if (scan().x() < 0) {
        dialog->move(owner->frameGeometry().left() + 200, dialog->frameGeometry().top());
        pumpUntil([&] { return scan().x() >= 0; }, kDesktopWaitMs);
    }
    return scan();
}

struct Case {
    const char* dialog;
    const char* owner;
    // The window clicked: the owner, or the owner's own owner that it holds disabled in turn.
    const char* clicked;
    std::function<void(frmMain*)> open;
};

class OwnerClick : public DesktopProgram {
protected:
    // Opens the dialog, and from inside its wait: clicks its owner (or the owner's owner) where
    // the dialog does not cover it and types Esc at once. Back in the event loop (the dialog's
    // wait hides it once it returns), waits until the dialog is closed and the window system
    // has given the owner the keyboard, then until the user's keys reach the owner: typed text
    // arrives in the main window's search text, where the cursor was. Then the main window's
    // close box ends the program.
    void check(const Case& c)
    {
        SCOPED_TRACE(c.dialog);
        frmMain* main = start();
        ASSERT_NE(main, nullptr);
        const std::uint32_t mainWin = XDesktop::windowOf(main);
        bool escaped = false;
        bool checked = false;
        QString typed;
        std::string focusWindowSeen;
        QPointer<QWidget> dialog;
        QPointer<QWidget> owner;
        std::uint32_t ownerWin = 0;
        whenShown<QWidget>(
            [&] { return shown(c.dialog); },
            [&](QWidget* w) {
                dialog = w;
                owner = shown(c.owner);
                EXPECT_NE(owner, nullptr);
                const std::uint32_t win = XDesktop::windowOf(w);
                // The dialog in front with the keyboard, its owner disabled behind it.
                EXPECT_TRUE(pumpUntil([&] { return dialog && x.shownNormally(win) && x.activeWindow() == win; }, kDesktopWaitMs));
                EXPECT_TRUE(dialog && keysReach(dialog)) << "the keys do not reach the dialog";
                if (!owner || !dialog) {
                    x.requestClose(mainWin);
                    return;
                }
                QWidget* clicked = shown(c.clicked);
                EXPECT_NE(clicked, nullptr);
                if (!clicked)
                    clicked = owner;
                EXPECT_FALSE(clicked->isEnabled());
                // On the window's own controls, where no other window covers it.
                const QPoint behind = clicked == main ? uncoveredPoint(main->statusBar()) : besideTheDialog(clicked, dialog);
                EXPECT_GE(behind.x(), 0);
                EXPECT_TRUE(XDesktop::click(behind));
                EXPECT_TRUE(XDesktop::pressKey(QStringLiteral("Escape")));
                ownerWin = XDesktop::windowOf(owner);
                escaped = true;
            },
            kDesktopWaitMs, caseWaits());
        whenShown<QWidget>(
            [&] {
                const bool back = escaped && (!dialog || !dialog->isVisible()) && owner && x.activeWindow() == ownerWin;
                return back ? owner.data() : nullptr;
            },
            [&](QWidget* w) {
                QPointer<QWidget> back = w;
                const bool reached = keysReach(back);
                focusWindowSeen = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() + " "
                                      + std::to_string(QGuiApplication::focusWindow()->winId()) : std::string("none");
                if (reached) {
                    if (back == main) {
                        QLineEdit* edit = main->searchPanel->ComboSearchText->lineEdit();
                        edit->clear();
                        XDesktop::typeText(QStringLiteral("lampe"));
                        pumpUntil([&] { return edit->text() == QLatin1String("lampe"); }, kDesktopWaitMs);
                        typed = edit->text();
                    }
                    checked = true;
                }
                x.requestClose(mainWin);
            },
            4 * kDesktopWaitMs, caseWaits());
        QPointer<frmMain> window = main;
        EXPECT_TRUE(runEventLoop([&] { c.open(window); }, 6 * kDesktopWaitMs));
        EXPECT_TRUE(checked) << "dialog still shown " << (dialog && dialog->isVisible()) << ", the keyboard with "
                             << x.activeWindow() << ", input focus " << x.inputFocus() << ", owner " << ownerWin
                             << ", main window " << mainWin << ", Qt's focus window " << focusWindowSeen;
        if (c.owner == std::string("frmMain")) {
            EXPECT_EQ(typed, QStringLiteral("lampe")) << "typed text in the search box";
        }
        endCaseWaits();
        expectEndedAndSaved(c.dialog);
    }

    std::function<void(frmMain*)> toolbar(const char* key)
    {
        return [this, key](frmMain* main) { clickToolButton(main->TBmain, main->mainButton(QString::fromLatin1(key))); };
    }
};

} // namespace

TEST_F(OwnerClick, EscAfterAClickOnTheDisabledMainWindowClosesTheDialog)
{
    const Case cases[] = {
        {"frmOptions", "frmMain", "frmMain", toolbar("settings")},
        {"frmCategory", "frmMain", "frmMain", [](frmMain* main) { clickOn(main->searchPanel->picCat); }},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(OwnerClick, EscAfterAClickOnADisabledDialogOrItsDisabledOwnerClosesTheDialogInFront)
{
    const auto openColumnChooser = [this](frmMain* main) {
        clickWhenShown("frmOptions", "cmdFieldSelection");
        toolbar("settings")(main);
    };
    const Case cases[] = {
        {"frmGridFields", "frmOptions", "frmOptions", openColumnChooser},
        {"frmGridFields", "frmOptions", "frmMain", openColumnChooser},
    };
    for (const Case& c : cases)
        check(c);
}

TEST_F(OwnerClick, TheDebugReportClosedAfterAClickOnTheEventLogGivesTheKeyboardBackToTheEventLog)
{
    check({"frmPostDebugReport", "frmErrorLog", "frmErrorLog", [](frmMain* main) {
               clickWhenShown("frmErrorLog", "cmdDebugReport");
               g_ErrorPool->Add(QStringLiteral("Seite 2 kam nicht an"), MSGTYPE_ERROR, QString(), -1);
               g_ErrorPool->RequestDebugReport(QStringLiteral("<html>Antwort</html>"), QStringLiteral("http://127.0.0.1/seite"), QString(), 0);
               frmErrorLog::s_ShowErrorLog(main);
           }});
}
