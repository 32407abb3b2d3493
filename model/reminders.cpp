/*
 * Works out reminders from the global watch list: which reminded articles end within the lead
 * time, where each reminder window goes, the question that guards many windows, and turning a
 * fired reminder off.
 */
#include "model/reminders.h"

#include "common/datetime.h"
#include "common/clsWatch.h"
#include "common/numbers.h"
#include "core/globalobjects.h"

namespace {

const QString kArticleNo = QStringLiteral("article_no");
const QString kRemind = QStringLiteral("remind");
const QString kEnds = QStringLiteral("ends");

// One minute in days as the reminder lead has always been computed: in single precision.
const double kMinuteStep = double(0.00069444446f);

} // namespace

QStringList f_DueReminders(DateValue now, qint32 remindDefault)
{
    QStringList due;
    if (remindDefault == -1)
        return due;
    const clsWatch& watch = g_Watch.get();
    const qint32 count = watch.ItemCount();
    // Example: remindDefault 5 puts the limit five single-precision minutes after now. An end
    // before that limit is due, and so is an end already passed.
    const DateValue limit = now + remindDefault * kMinuteStep;
    // Watch rows are numbered from 1 up to ItemCount.
    for (qint32 i = 1; i <= count; ++i) {
        const QString articleNo = watch.ColValue(i, kArticleNo);
        if (articleNo.isEmpty() || !f_ParseBoolean(watch.ColValue(i, kRemind), false))
            continue;
        const std::optional<DateValue> ends = f_GetISODateTime(watch.ColValue(i, kEnds));
        if (ends && limit > *ends)
            due << articleNo;
    }
    return due;
}

QPoint f_ReminderPosition(int openWindows, const QSize& screen)
{
    int x = 20 * openWindows;
    int y = 20 * openWindows;
    // Example: three open windows give (60, 60); on a screen 50 wide, x becomes 10, while an x
    // exactly equal to the width stays as it is.
    if (screen.width() > 0 && x > screen.width())
        x %= screen.width();
    if (screen.height() > 0 && y > screen.height())
        y %= screen.height();
    return {x, y};
}

QString f_ReminderQuestion(int openWindows, int due)
{
    return QStringLiteral("Es wurden bereits %1 von %2 Erinnerungsfenstern geöffnet.\r\n\r\n"
                          "Sollen wirklich alle %2 Erinnerungsfenster geöffnet werden?")
        .arg(openWindows)
        .arg(due);
}

void s_ClearReminder(ResultModel* grid, const QString& articleNo)
{
    // The watch list is updated even without a grid; a row below 1 means the article is not listed
    // there.
    g_Watch->ModifyItem(articleNo, kRemind, QStringLiteral("0"));
    if (!grid)
        return;
    const int row = grid->f_GetRowByKey(articleNo);
    if (row >= 1)
        grid->setRemind(row, false);
}
