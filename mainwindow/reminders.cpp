#include "mainwindow/reminders.h"

#include "common/attention.h"
#include "common/datetime.h"
#include "common/clsWatch.h"
#include "common/numbers.h"
#include "common/window.h"
#include "core/globalobjects.h"
#include "core/settings.h"
#include "mainwindow/frmReminder.h"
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
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    w->move(area.topLeft() + f_ReminderPosition(openWindows, area.size()));
    // The steps wrap at the screen's size, not before it: the last ones would reach over the
    // screen's edge or under a panel.
    s_KeepWindowOnScreen(w);
    // At the screen's corner the title bar must stay on the screen whatever the window
    // manager makes of the place asked for.
    s_PlaceByClientArea(w);
    w->show();
    // A desktop that places windows itself ignores the place asked for; the count each
    // reminder shows, and the desktop's sign where the system has no beep, tell the user.
    s_SignalWindowOpened(w, w->windowTitle(),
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
        const int open = f_CountLoadedForms(QStringLiteral("frmReminder"));
        if (!asked && open > kReminderWindowsWithoutQuestion) {
            if (MsgBox(f_ReminderQuestion(open, int(due.size())), vbOKCancel, kReminderQuestionTitle) == vbCancel)
                refused = true;
            asked = true;
            // The window manager brought the question's owner up with it, over the reminders
            // open so far; they come back above it, as the ones shown after the question do.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmReminder") && w->isVisible() && !w->isMinimized())
                    w->raise();
        }
        if (!refused)
            showReminder(articleNo, open);
        s_ClearReminder(grid, articleNo);
    }
    running = false;
}
