#pragma once
// "Suche Favoriten": the saved search masks of "search.dat" in a table, to load one into the
// search form, to load and search at once, to rename or delete masks; opened for saving, it
// first files the current form as a new mask and puts its name into edit. Whatever way it
// ends, the masks are written back to "search.dat" and the window placement to the settings
// section "searchcontrol".
#include "core/ownedDialog.h"
#include "model/searchcheck.h"

#include <QString>

class QPushButton;
class QTableView;
class SearchMaskTable;

// What the caller must do once the manager has closed.
struct SearchControlOutcome {
    // The key of the mask to put into the search form (s_LoadSearchMaskFromDAT); "" for none.
    QString maskToLoad;
    // The user chose "Such&en": start the search with the loaded form.
    bool startSearch = false;
};

class frmSearchControl : public OwnedDialog {
    Q_OBJECT
public:
    explicit frmSearchControl(QWidget* parent = nullptr);

    // Runs the manager over owner. With storeCurrentForm the form is filed as a new mask first
    // (its name in edit); otherwise currentForm is not used.
    static SearchControlOutcome s_SearchmaskControlForm(QWidget* owner, bool storeCurrentForm,
                                                        const SearchFormValues& currentForm = SearchFormValues());

    QTableView* iGrid = nullptr;
    QWidget* picButtonContainer = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdRename = nullptr;

    SearchMaskTable* table() const { return m_table; }
    // The current row (from 0) or -1.
    int currentRow() const;
    // True while a name is being edited.
    bool isEditing() const;

    void s_ListSearchItems();
    void s_DeleteSelectedItems();
    // Takes the current row's key as the mask to load; false without a current row.
    bool f_LoadSelectedMask();
    void s_SelectMaskForRename(const QString& key);
    void s_UpdateSearchControlButtons();
    void s_SaveSearchControlSettings();
    // The keys the window keeps (place, grid layout, sort), as it stands now.
    QList<std::pair<QString, QString>> settingsValues() const;

    // The grid's layout as text (visible columns in their order with their widths) and back.
    QString gridLayoutText() const;
    void applyGridLayoutText(const QString& text);
    // The width a column gets in the grid's font: the design width scaled to it, at least
    // what the column's known values need.
    int fittedColumnWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void placeControls();
    void cmdRename_Click();
    void setCurrentRow(int row);

    SearchMaskTable* m_table = nullptr;
    bool m_searchNow = false;
    QString m_loadKey;
};
