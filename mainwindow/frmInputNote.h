#pragma once
// The note dialog: the user types the note of the selected articles. The caller waits while
// the program keeps running; OK gives the text, Cancel, Esc and the close box the cancel mark.
#include "core/ownedDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmInputNote : public OwnedDialog {
    Q_OBJECT
public:
    explicit frmInputNote(QWidget* parent = nullptr);

    // Shows the dialog with the text above the owner (disabled meanwhile) and returns the
    // edited text after OK, kNoteCancelMark otherwise.
    static QString f_InputMultilineText(QWidget* OwnerForm, const QString& sText);

    // The dialog while f_InputMultilineText waits for it, else nullptr (tests drive it).
    static frmInputNote* current();

    QLabel* lblText = nullptr;
    QPlainTextEdit* txtText = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
