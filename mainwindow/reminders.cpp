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
#include <QScreen>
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
        // The steps are counted from the free area's corner: counted from the screen's, the
        // first ones would lie under a panel at the left or top and all be pushed out to its
        // edge, one over the other.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        w->move(area.topLeft() + f_ReminderPosition(openWindows, area.size()));
        // The steps wrap at the area's size, not before it: the last ones would reach over the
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
        }
        if (!refused)
            showReminder(articleNo, open);
        s_ClearReminder(grid, articleNo);
    }
    // The reminders stay above the question's owner, and the newest gets the keyboard once the
    // question is answered, by the rule for every closed box (common/window.h).
    running = false;
}
