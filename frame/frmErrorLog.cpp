/*
 * Shows the event log after an action and waits until it is closed. s_ShowErrorLog reads the
 * shared error pool, which is indexed from Item(1) to Item(Count). It may add a maintenance
 * warning once, writes the debug report, then builds the window, fills its grid from the pool and
 * waits on it. During that wait g_window holds the window, so instance() can return it. The grid
 * keeps each entry's pool index in its id column, and Grid_DblClick reads that index back to show
 * the full entry. f_IseBayMaintenance parses the maintenance window from HTML key 4, and
 * s_Problembehandlung chooses between a warning and the debug-report dialog.
 */
#include "frame/frmErrorLog.h"

#include "common/datetime.h"
#include "common/numbers.h"
#include "common/text.h"
#include "common/window.h"
#include "core/clsErrorPool.h"
#include "frame/debugreport.h"
#include "frame/frmPostDebugReport.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/runtimeerror.h"
#include "platform/GridTable.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <array>
#include <exception>

namespace {

// Line breaks used in the message box texts.
const QString kCrLf = QStringLiteral("\r\n");
// A QPointer, so it reads null once the window is destroyed. s_ShowErrorLog sets it after creating
// the window and clears it after the wait.
QPointer<frmErrorLog> g_window;

QString dateText(DateValue v)
{
    // Day first, 24-hour time, seconds included.
    return datevalue::toDateTime(v).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// The pictures of the three message types, keyed "msg_1" to "msg_3".
QIcon typePicture(qint32 type)
{
    // Uses the current application style's standard icons, so they match that style's message
    // boxes.
    QStyle* style = QApplication::style();
    switch (type) {
    case MSGTYPE_INFO:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case MSGTYPE_WARNING:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case MSGTYPE_ERROR:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
        // An unknown type gets a null icon.
        return QIcon();
    }
}

void report(const char* procName, const std::exception& e)
{
    RuntimeError err;
    err.description = QString::fromLocal8Bit(e.what());
    // Reports under the given procedure name with the exception's text as the description.
    s_HandleRuntimeError(QString::fromLatin1(procName), QString(), err);
}

QString maintenanceWarning(const QString& when)
{
    return QStringLiteral("Während der eBay Wartungsarbeiten (") + when + QStringLiteral(") kann es zu Störungen kommen!");
}

// Once per action: a second opening of the window in the same action finds its warning.
bool logHolds(const QString& message)
{
    // Only warnings with exactly this text count, so an info or error entry with the same text
    // does not stop the warning from being added.
    for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i)
        if (const clsErrorItem* e = g_ErrorPool->Item(i); e && e->ErrorType() == MSGTYPE_WARNING && e->ErrorMsg() == message)
            return true;
    return false;
}

} // namespace

frmErrorLog::frmErrorLog(QWidget* parent) : OwnedDialog(parent)
{
    setObjectName(QStringLiteral("frmErrorLog"));
    setWindowTitle(QStringLiteral("Ereignisprotokoll"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    Grid = new GridTable(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(windowTitle());
    cmdDebugReport = new QPushButton(QStringLiteral("&Problembehandlung"), this);
    cmdDebugReport->setObjectName(QStringLiteral("cmdDebugReport"));
    cmdCancel = new QPushButton(QStringLiteral("&Schließen"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    setCancelButton(cmdCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDebugReport);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdDebugReport, &QPushButton::clicked, this, [this] { cmdDebugReport_Click(); });
    connect(Grid, &GridTable::rowDoubleClicked, this, [this](int row) { Grid_DblClick(row); });
}

frmErrorLog* frmErrorLog::instance()
{
    return g_window.data();
}

void frmErrorLog::s_ShowErrorLog(QWidget* OwnerForm)
{
    QPointer<QWidget> owner = OwnerForm;
    QPointer<frmErrorLog> w;
    try {
        // An empty log returns before anything is created, so the focus is not moved to the owner
        // either.
        if (g_ErrorPool->Count() == 0)
            return;

        bool anyError = false;
        // The loop stops at the first error entry. Warnings and infos alone never lead to the
        // maintenance check.
        for (qint32 i = 1; i <= g_ErrorPool->Count() && !anyError; ++i)
            if (const clsErrorItem* e = g_ErrorPool->Item(i); e && e->ErrorType() == MSGTYPE_ERROR)
                anyError = true;
        QString when;
        // when receives the window text, such as "Mo 2-6 Uhr", only when the check returns true.
        if (anyError && f_IseBayMaintenance(when)) {
            const QString warning = maintenanceWarning(when);
            if (!logHolds(warning))
                g_ErrorPool->Add(warning, MSGTYPE_WARNING, QString(), -1);
        }

        s_CreateDebugReport();

        w = new frmErrorLog;
        // g_window is set before the grid is filled, so instance() already returns the window
        // while it is set up and while it is waited on.
        g_window = w;
        w->setUpGrid();
        s_CenterFormOnMain(w);
        // The owner first: the window system takes it when the window is first shown.
        w->setOwnerWindow(owner);
        w->show();
        // The window opens without taking the activation from the owner, then takes the focus:
        // a focus inside a window that is not active reaches no key (Enter, Esc, access keys).
        w->activateWindow();
        s_SafeSetFocus(w->cmdCancel);

        QApplication::beep();
        // The count is read after any maintenance warning was added, so it includes that entry.
        w->lblTitle->setText(QStringLiteral("Während des Vorgangs wurden Ereignisse (") + QString::number(g_ErrorPool->Count())
                             + QStringLiteral(") protokolliert:"));
        w->fillGrid();
        w->fitToGrid();
        // The button is enabled only when a debug report was already requested, and only in that
        // case is g_SMCheckPending set.
        w->cmdDebugReport->setEnabled(g_ErrorPool->DebugAlreadyRequested());
        if (g_ErrorPool->DebugAlreadyRequested())
            g_SMCheckPending = true;

        // Returns once the window has closed, or when the program is ending.
        s_WaitForOwnedDialog(QPointer<OwnedDialog>(w.data()), true);
    } catch (const std::exception& e) {
        // Any exception from the steps above is reported, and the cleanup below still runs.
        report("s_ShowErrorLog", e);
    }
    // owner is a QPointer, so an owner destroyed during the wait is skipped.
    if (owner)
        s_SafeSetFocus(owner);
    g_window = nullptr;
    // w reads null if the window was destroyed during the wait; unloadForGood is called only on a
    // window that still exists.
    if (w)
        w->unloadForGood();
}

void frmErrorLog::setUpGrid()
{
    s_SetRedraw(Grid, false);
    // Rows are 19 pixels high, with 16-pixel icons for the type pictures.
    Grid->setRowHeight(19);
    Grid->setIconSize(QSize(16, 16));
    // The id column, with no caption and width -1, carries each entry's pool index for
    // Grid_DblClick.
    Grid->addColumn(QStringLiteral("id"), QString(), -1);
    Grid->addColumn(QStringLiteral("typ"), QStringLiteral("Typ"), 70);
    Grid->addColumn(QStringLiteral("msg"), QStringLiteral("Meldung"), 230);
    Grid->addColumn(QStringLiteral("article"), QStringLiteral("Artikelnr."), 80);
    Grid->addColumn(QStringLiteral("date"), QStringLiteral("Datum"), 120);
    s_SetRedraw(Grid, true);
}

void frmErrorLog::fillGrid()
{
    GridModel* m = Grid->grid();
    s_SetRedraw(Grid, false);
    const qint32 n = g_ErrorPool->Count();
    // There is one row per pool entry, so row i - 1 belongs to Item(i) whichever way the loop
    // runs.
    m->setRowCount(n);
    // The typ column's index is looked up once and used for both its text and its icon.
    const int colTyp = m->colIndex(QStringLiteral("typ"));
    for (qint32 i = n; i >= 1; --i) {
        const clsErrorItem* e = g_ErrorPool->Item(i);
        // A null item leaves its row with no cells set.
        if (!e)
            continue;
        const int row = i - 1;
        m->setCellText(row, QStringLiteral("id"), QString::number(i));
        m->setCellText(row, colTyp, f_ErrorTypeWord(e->ErrorType()));
        m->setCellIcon(row, colTyp, typePicture(e->ErrorType()), QStringLiteral("msg_") + QString::number(e->ErrorType()));
        m->setCellText(row, QStringLiteral("date"), dateText(e->ErrorDate()));
        m->setCellText(row, QStringLiteral("msg"), e->ErrorMsg());
        m->setCellText(row, QStringLiteral("article"), e->ErrorArticleNo());
    }
    // Columns are fitted after all texts are in, so fitToGrid can then read the resulting width.
    Grid->fitColumnsToContents();
    s_SetRedraw(Grid, true);
    // Row 0 holds Item(1).
    Grid->setCurrentRow(0);
}

void frmErrorLog::fitToGrid()
{
    // Long messages widen their column; the window follows, within the screen.
    const QRect avail = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int margins = layout() ? layout()->contentsMargins().left() + layout()->contentsMargins().right() : 0;
    // For example, columns of 70 + 230 + 80 + 120 = 500 plus margins of 9 and 9 want 518. That is
    // below the initial 560, so nothing changes. The cap is nine tenths of the available width:
    // 921 on a 1024-pixel screen.
    const int want = qMin(Grid->columnsWidth() + margins, avail.width() * 9 / 10);
    // The window only grows and is centred again after growing; a narrower want leaves it as it
    // is.
    if (want > width()) {
        resize(want, height());
        s_CenterFormOnMain(this);
    }
}

void frmErrorLog::Grid_DblClick(int row)
{
    // The pool index is taken from the row's id cell, not from the row number.
    const QString id = Grid->grid()->cellText(row, QStringLiteral("id"));
    if (!f_IsNonNegativeLong(id))
        return;
    const qint32 n = f_ToLong(id);
    // Numbers outside 1 to Count are ignored.
    if (n < 1 || n > g_ErrorPool->Count())
        return;
    const clsErrorItem* e = g_ErrorPool->Item(n);
    if (!e)
        return;
    // The entry header, the date and the message are separated by blank lines; the article line is
    // added only when there is an article number.
    QString text = QStringLiteral("Eintrag #") + QString::number(n) + QStringLiteral(":") + kCrLf + kCrLf
                   + dateText(e->ErrorDate()) + kCrLf + kCrLf + e->ErrorMsg();
    if (!e->ErrorArticleNo().isEmpty())
        text += kCrLf + kCrLf + QStringLiteral("Artikelnummer: ") + e->ErrorArticleNo();
    // The icon and caption follow the entry's type. An unknown type gets a plain OK box with no
    // title argument.
    switch (e->ErrorType()) {
    case MSGTYPE_INFO:
        MsgBox(text, vbOKOnly | vbInformation, QStringLiteral("Information"));
        break;
    case MSGTYPE_WARNING:
        MsgBox(text, vbOKOnly | vbExclamation, QStringLiteral("Warnung"));
        break;
    case MSGTYPE_ERROR:
        MsgBox(text, vbOKOnly | vbCritical, QStringLiteral("Fehler"));
        break;
    default:
        MsgBox(text, vbOKOnly);
        break;
    }
}

void frmErrorLog::cmdCancel_Click()
{
    close();
}

void frmErrorLog::cmdDebugReport_Click()
{
    // The log window becomes the owner of the warning or dialog that follows.
    s_Problembehandlung(this);
}

bool f_IseBayMaintenance(QString& sText)
{
    try {
        // T is read once, so every step of the check uses the same moment.
        const DateValue T = f_GetEbayNow();
        const QString V = f_GetHTMLkeyResult(4, QString());
        const QStringList parts = f_SplitText(V, QStringLiteral(","));
        // The value must have exactly three comma-separated parts, such as "mo,2,6"; anything else
        // means no maintenance.
        if (parts.size() != 3)
            return false;
        const QString D = parts.at(0).toLower();
        // The day code must be exactly two characters after lower-casing.
        if (D.size() != 2)
            return false;
        // The codes run from Monday to Sunday, so index + 1 equals QDate::dayOfWeek, which numbers
        // Monday 1 and Sunday 7. For "do", N is 4, a Thursday.
        static const std::array<const char*, 7> days{"mo", "di", "mi", "do", "fr", "sa", "so"};
        int N = 0;
        for (size_t i = 0; i < days.size(); ++i)
            if (D == QLatin1String(days[i]))
                N = int(i) + 1;
        if (N == 0)
            return false;
        const QDateTime t = datevalue::toDateTime(T);
        if (t.date().dayOfWeek() != N)
            return false;
        if (!f_IsNonNegativeLong(parts.at(1)))
            return false;
        const qint32 S = f_ToLong(parts.at(1));
        // The start hour is included and the end hour excluded. For 2 and 6, the hours 2 to 5
        // match, and 6:00 no longer does.
        if (t.time().hour() < S)
            return false;
        if (!f_IsNonNegativeLong(parts.at(2)))
            return false;
        const qint32 E = f_ToLong(parts.at(2));
        if (t.time().hour() >= E)
            return false;
        // For "mo,2,6" this gives "Mo 2-6 Uhr". sText is changed only on success.
        sText = D.left(1).toUpper() + D.mid(1, 1).toLower() + QLatin1Char(' ') + QString::number(S) + QLatin1Char('-')
                + QString::number(E) + QStringLiteral(" Uhr");
        return true;
    } catch (const std::exception& e) {
        // On an exception the error is reported and the result is false.
        report("f_IseBayMaintenance", e);
    }
    return false;
}

void s_Problembehandlung(QWidget* owner)
{
    try {
        // The marker is searched for in the pool's debug-site text. A match shows the warning
        // about the security product and skips the report dialog entirely.
        if (g_ErrorPool->DebugSite().contains(QStringLiteral("\nfunction SymError()"))) {
            const QString text =
                QStringLiteral("Kobrinta kann die empfangenen Daten nicht korrekt auswerten!") + kCrLf + kCrLf
                + QStringLiteral("Die Ursache für diese Probleme ist höchstwahrscheinlich die Software Norton Internet "
                                 "Security (NIS), welche auf diesem PC installiert ist.")
                + QStringLiteral(" NIS verändert die empfangenen Daten, so daß Kobrinta die eBay Seiten nicht mehr "
                                 "korrekt interpretieren kann.")
                + kCrLf + kCrLf
                + QStringLiteral("Der in NIS enthaltene Werbeblocker kann Abbrüche beim Empfang großer Internetseiten "
                                 "verursachen!")
                + QStringLiteral(" Bitte versuche es mit deaktiviertem Werbeblocker noch einmal.") + kCrLf + kCrLf
                + QStringLiteral("Weitere Informationen findest Du in der Programmhilfe.");
            MsgBox(text, vbExclamation | vbOKOnly, QStringLiteral("Warnung zur Verwendung von Norton Internet Security"));
            return;
        }
        // Otherwise the debug-report dialog opens over owner.
        frmPostDebugReport::s_ShowPostReport(owner);
    } catch (const std::exception& e) {
        report("s_Problembehandlung", e);
    }
}
