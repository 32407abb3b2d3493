#pragma once
// The category window: the category picker of the search form and the view of the program's
// category tree (model/categorytree.h). It is loaded hidden at start-up and lives until the
// program ends, so its tree is built once; its close box only hides it until then.
//
// While the picker shows, the main window (its owner) takes no input; while the update window
// runs over it, the picker takes none.
#include <QHash>
#include <QPointer>
#include <QWidget>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTreeWidget;
class QTreeWidgetItem;
class SearchPanel;

class frmCategory : public QWidget {
    Q_OBJECT
public:
    explicit frmCategory(QWidget* owner = nullptr);
    ~frmCategory() override;

    // The search form's category button: shows the picker over the main window with the
    // form's current category selected (building the tree first when needed). OK puts the
    // chosen category into the form's category combo. Returns at once; the picker stays
    // open until OK, Cancel or its close box.
    static void s_PickCategory(SearchPanel* panel);
    void pick(SearchPanel* panel);

    // Category nodes are keyed "f" + id (kTreeKeyRole); the root "Alle" is "f0".
    QLabel* lblHinweis = nullptr;
    QTreeWidget* Tree = nullptr;
    // Tells the user to wait while the tree is built, or to update the categories.
    QLineEdit* txtBitteWarten = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdAbbrechen = nullptr;
    QPushButton* cmdCatUpdate = nullptr;

    void cmdOK_Click();
    void cmdAbbrechen_Click();
    // Opens the update window over the picker; returns at once.
    void cmdCatUpdate_Click();

    // The form the picker serves (the one of the last pick), or nullptr.
    SearchPanel* searchPanel() const;
    // The category id of the selected node; 0 for the root or no selection.
    qint32 selectedCategoryID() const;
    // The node of a category, or nullptr.
    QTreeWidgetItem* nodeOf(qint32 categoryID) const { return m_items.value(categoryID); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows the program's tree anew and selects a node (the root when there is no such node).
    void showTree(qint32 selectID);
    void selectNode(qint32 categoryID);
    void showWaitText(const QString& text);

    QHash<qint32, QTreeWidgetItem*> m_items;
    QPointer<SearchPanel> m_panel;
    bool m_populating = false;
    bool m_centred = false;
};

// The loaded category window, or nullptr.
frmCategory* categoryWindow();
// The category window, loaded (owned by owner, the main window) when it is not loaded yet.
frmCategory* loadCategoryWindow(QWidget* owner);
