#pragma once
// The dialog "Fehlerreport senden": explains the debug report, takes an optional e-mail
// address and uploads the report or shows the file.
#include "core/ownedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class frmPostDebugReport : public OwnedDialog {
    Q_OBJECT
public:
    // Shows the dialog owned by OwnerForm, which stays disabled until the dialog is closed.
    static void s_ShowPostReport(QWidget* OwnerForm);
    // The dialog while s_ShowPostReport waits for it, else nullptr.
    static frmPostDebugReport* instance();

    QLabel* lbl0 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lblDanke = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLabel* picMail = nullptr;
    QPushButton* cmdSend = nullptr;
    QPushButton* cmdShow = nullptr;
    QPushButton* cmdClose = nullptr;

    // The texts the dialog shows.
    static QString explanationText();
    static QString optionalText();

private:
    explicit frmPostDebugReport(QWidget* parent = nullptr);
    void cmdSend_Click();
    void cmdShow_Click();
    void cmdClose_Click();
};
