#pragma once
// The column chooser "Feldauswahl": which columns of the result grid are visible.
#include "core/ownedDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmGridFields : public OwnedDialog {
    Q_OBJECT
public:
    // Lists the grid's columns (it is not shown).
    explicit frmGridFields(QWidget* parent = nullptr);

    // Runs the chooser over owner; on OK exactly the marked columns are visible.
    static void ShowGridColSelectionWindow(QWidget* OwnerForm);

private:
    void Form_Load();
    void s_SelectAllItems(bool bSelect);
    void cmdDefault_Click();
    bool f_ApplyColSelection();

    QLabel* Label2 = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* cmdAll = nullptr;
    QPushButton* cmdNoone = nullptr;
    QPushButton* cmdDefault = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
