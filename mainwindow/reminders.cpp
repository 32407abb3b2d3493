#include "mainwindow/reminders.h"

#include "common/attention.h"
#include "common/datetime.h"
#include "common/clsWatch.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "mainwindow/frmReminder.h"
#include "mainwindow/frmReminderList.h"
#include "model/displayformat.h"
#include "model/reminders.h"
#include "model/resultcells.h"
#include "model/thumbnails.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

void showReminder(const QString& articleNo, int openWindows)
{
    auto* w = new frmReminder;
    const std::optional<DateValue> ends = f_GetISODateTime(g_Watch->ColValueByArticleNo(articleNo, QStringLiteral("ends")));
    w->lblEndezeit->setText(ends ? f_FormatDate(*ends, QStringLiteral("dd.mm.yyyy hh:nn:ss")) : QString());
    w->txtArticleName->setText(g_Watch->ColValueByArticleNo(articleNo, QStringLiteral("article_name")));
    w->txtArticleName->setCursorPosition(0);
    w->setTag(articleNo);
    const QString hex = g_Watch->ColValueByArticleNo(articleNo, QStringLiteral("thumbhex"));
    if (!hex.isEmpty()) {
        // Stored bytes that are no picture leave the window without one.
        const QImage picture = f_BytesToPicture(f_HexToBytes(hex), kThumbPictureName);
        if (!picture.isNull())
            w->imgPicture->setPixmap(QPixmap::fromImage(picture));
    }
    QWidget* shown = w;
    if (f_OnWaylandDesktop()) {
        // The desktop would open every reminder at one spot, or as a tile beside the main
        // window: they are rows of one window instead. X11 programs fare no better there.
        frmReminderList* list = frmReminderList::openOrMake();
        list->add(w);
        shown = list;
    } else {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        w->move(area.topLeft() + f_ReminderPosition(openWindows, area.size()));
        // The steps wrap at the screen's size, not before it: the last ones would reach over the
        // screen's edge or under a panel.
        s_KeepWindowOnScreen(w);
        // At the screen's corner the title bar must stay on the screen whatever the window
        // manager makes of the place asked for.
        s_PlaceByClientArea(w);
    }
    // While a box of the program is open (modal, with the keyboard) the reminder comes up above
    // it without the keyboard, which stays with the box the user is answering. Shown as usual,
    // it would carry the time of the user's last action before the box: openbox takes it for a
    // window stealing the keyboard from the box and stacks it beneath the box's owner, where a
    // maximised main window hides it, and ignores its raise. Shown without activation (a user
    // time of 0) it is stacked on top. Qt takes that from the native window's record, copied
    // from the attribute when the native window was made (already, to place it): both are set
    // for this one showing.
    const bool besideABox = QApplication::activeModalWidget() != nullptr;
    const auto showWithoutKeyboard = [shown](bool on) {
        shown->setAttribute(Qt::WA_ShowWithoutActivating, on);
        if (QWindow* handle = shown->windowHandle())
            handle->setProperty("_q_showWithoutActivating", on);
    };
    if (besideABox)
        showWithoutKeyboard(true);
    // A list that shows already may lie beneath the main window: the new row must be seen.
    // Not while a box is open: shown anew, the list would take the keyboard from the box.
    if (shown->isVisible() && !besideABox)
        s_ShowInFront(shown);
    else if (shown->isVisible())
        shown->raise();
    else
        shown->show();
    if (besideABox)
        showWithoutKeyboard(false);
    // Where the window system has no beep, the desktop's sign tells the user.
    s_SignalWindowOpened(shown, w->windowTitle(),
                         w->lblCaption->text() + QLatin1Char(' ') + w->lblEndezeit->text() + QLatin1Char('\n') +
                             w->txtArticleName->text());
}

// The open reminders brought above the other windows in the order they opened, the newest on
// top.
void raiseReminders()
{
    for (frmReminder* r : frmReminder::f_OpenReminders())
        if (QWidget* w = r->window(); !w->isMinimized())
            w->raise();
}

// The user answered the question with the keyboard; it goes on to the newest reminder, not back
// to the window the question came over. The window manager gives that window the keyboard a
// moment after the question closed, and may leave none with it for that moment: asked again
// meanwhile, unless a reminder has it by then.
void giveKeyboardToReminderSoon(QWidget* reminder)
{
    const QPointer<QWidget> target(reminder);
    for (const int ms : {0, 100, 300, 700}) {
        QTimer::singleShot(ms, reminder, [target] {
            if (!target || !target->isVisible())
                return;
            const QWidget* active = QApplication::activeWindow();
            if (active && active->property(kStaysInViewProperty).toBool())
                return;
            s_GiveKeyboardBack(target);
        });
    }
}

} // namespace

void s_CheckReminder(ResultModel* grid)
{
    // The question below waits for the user while timers go on; a second check then would
    // open the same windows again and ask again.
    static bool running = false;
    if (running)
        return;
    if (g_RemindDefault == -1 || g_Watch->ItemCount() == 0)
        return;
    running = true;
    const QStringList due = f_DueReminders(f_GridNow(), g_RemindDefault);
    bool asked = false;
    bool refused = false;
    for (const QString& articleNo : due) {
        const int open = int(frmReminder::f_OpenReminders().size());
        if (!asked && open > kReminderWindowsWithoutQuestion) {
            if (MsgBox(f_ReminderQuestion(open, int(due.size())), vbOKCancel, kReminderQuestionTitle) == vbCancel)
                refused = true;
            asked = true;
            // The window manager brought the question's owner up with it, over the reminders
            // open so far; they come back above it, as the ones shown after the question do.
            raiseReminders();
        }
        if (!refused)
            showReminder(articleNo, open);
        s_ClearReminder(grid, articleNo);
    }
    if (asked) {
        const QList<frmReminder*> open = frmReminder::f_OpenReminders();
        if (!open.isEmpty())
            giveKeyboardToReminderSoon(open.last()->window());
    }
    running = false;
}
