#pragma once
// The event log window "Ereignisprotokoll": lists the entries of the event log after an
// action, warns about eBay's weekly maintenance window, writes the debug report and leads
// to the problem handling when a debug report was requested.
#include "core/ownedDialog.h"

#include <QString>

class QLabel;
class QPushButton;
class GridTable;

class frmErrorLog : public OwnedDialog {
    Q_OBJECT
public:
    // Shows the log when it holds entries and returns once the window has been closed (or
    // the program is ending). Returns at once, writing nothing, for an empty log.
    static void s_ShowErrorLog(QWidget* OwnerForm);

    // The window while s_ShowErrorLog waits for it, else nullptr.
    static frmErrorLog* instance();

    QLabel* lblTitle = nullptr;
    GridTable* Grid = nullptr;
    QPushButton* cmdDebugReport = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    explicit frmErrorLog(QWidget* parent = nullptr);
    void setUpGrid();
    void fillGrid();
    void fitToGrid();
    void Grid_DblClick(int row);
    void cmdCancel_Click();
    void cmdDebugReport_Click();
};

// True when the current eBay time lies in the maintenance window of HTML key 4 ("mo,2,6":
// day code, start hour, end hour excluded); sText then gives it as "Mo 2-6 Uhr". Only the
// seven day codes mo, di, mi, do, fr, sa, so count.
bool f_IseBayMaintenance(QString& sText);

// The button "&Problembehandlung": the warning about the security product that alters the
// received data, or else the debug-report dialog owned by the event log window.
void s_Problembehandlung(QWidget* owner);
