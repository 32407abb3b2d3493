#pragma once
// The list actions on the selected rows of the result grid without the window: the copied
// article numbers and their status text, deleting rows (and their watch-list records) with
// the rule for the row that is current afterwards, and writing a note into rows.
#include "model/gridselection.h"

#include <QList>
#include <QString>
#include <QStringList>

class QItemSelectionModel;
class ResultModel;

// The numbers joined by ", "; nothing after the last.
QString f_JoinArticleNumbers(const QStringList& numbers);
// "Die Artikelnummer ... wurde ..." for one number, else the count and the plural text.
QString f_CopyStatusText(const QStringList& numbers);

// Removes the selected rows from the bottom up; a watched row's article leaves the watch list
// too. Afterwards the row that followed the selected run starting at the current row is current
// (the last row when nothing follows), and the watch list is saved with the size rule. Returns
// the new current row (from 1), 0 when nothing was removed or no row is left.
qint32 s_DeleteSelectedRows(ResultModel& model, QItemSelectionModel& selection);

// The dialog's answer for Cancel and the close box: a text of the one character with code 0.
// Every other answer, the empty text included, is the new note.
inline const QString kNoteCancelMark = QString(QChar(u'\0'));
// The note dialog's start text: the note of the only selected row, else empty.
QString f_NoteStartText(const ResultModel& model, const QItemSelectionModel& selection);
// Writes the note into every selected row and into the watch-list records of those that are
// watched (the file is written at the next save). The cancel mark changes nothing; returns
// whether notes were written.
bool s_ApplyNoteToSelectedRows(ResultModel& model, const QItemSelectionModel& selection, const QString& note);
