#pragma once
// The reminder check without windows: which watched articles are due, where the n-th
// reminder window goes, the question before many windows, and firing a reminder (its flag
// cleared in the watch list and in the grid row).
#include "common/datevalue.h"
#include "model/ResultModel.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

inline const QString kReminderQuestionTitle = QStringLiteral("Erinnerungsfenster");
// Above this many open reminder windows the check asks before opening more.
inline constexpr int kReminderWindowsWithoutQuestion = 9;

// The watched articles whose reminder is on and whose end ("ends") lies less than
// remindDefault minutes after now (eBay-corrected), ended ones included, in store order.
// Nothing while remindDefault is -1. A record without a valid end is never due.
QStringList f_DueReminders(DateValue now, qint32 remindDefault);

// The top-left corner of a reminder window when openWindows are open already: 20 pixels
// per open window right and down from the screen's corner, each coordinate taken modulo the
// screen's width or height once it exceeds it.
QPoint f_ReminderPosition(int openWindows, const QSize& screen);

// "Es wurden bereits <open> von <due> Erinnerungsfenstern geöffnet." and the question.
QString f_ReminderQuestion(int openWindows, int due);

// The reminder has fired: "remind" becomes "0" in the watch list and the grid row (when the
// article is listed) loses its reminder.
void s_ClearReminder(ResultModel* grid, const QString& articleNo);
