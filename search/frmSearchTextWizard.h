#pragma once
// "Suchtext Assistent": helps the user write a search text without knowing the keyword
// syntax. It takes a search text apart into terms that must occur, terms that must not occur
// and groups of alternative spellings, lets the user edit them, and composes the new text.
#include "core/ownedDialog.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class frmSearchTextWizard : public OwnedDialog {
    Q_OBJECT
public:
    explicit frmSearchTextWizard(QWidget* parent = nullptr);

    // Runs the wizard over owner on searchText; the composed text on OK, "" on cancel.
    static QString f_SearchTextWizard(QWidget* owner, const QString& searchText);

    // Fills the fields from a term list (f_DoNewSearchParsing); a blank list changes nothing.
    void s_FillANDORNOTSearchFields(const QString& termList);
    // The search text the fields give; a group typed but not added yet is added first.
    QString f_ReadANDORNOTSearchFields();

    // The groups of the list, top row first.
    QStringList orRows() const;

private:
    // Everything typed into the fields and the list, blank-separated.
    QString fieldsText() const;
    void Form_Load();
    void cmdAddOR_Click();
    void cmdDelOR_Click();
    void iGridOR_CellClick(QListWidgetItem* item);

    QLineEdit* txtAND = nullptr;
    QLineEdit* txtNOT = nullptr;
    QLineEdit* txtOR = nullptr;
    QPushButton* cmdAddOR = nullptr;
    QPushButton* cmdDelOR = nullptr;
    QListWidget* iGridOR = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
