#pragma once
// The settings code's view of the main window with the search form's part answered by the
// search panel: the history and the kept form ("search_form_save"). Everything else goes to
// the window part given (the main window's grid and placement); without one those calls
// change nothing and answer empty values.
#include "core/SettingsWindowSeam.h"

class SearchPanel;

class SearchFormSeam final : public SettingsWindowSeam {
public:
    SearchFormSeam(SearchPanel& panel, SettingsWindowSeam* windowPart = nullptr);

    ScreenMetrics screenMetrics() const override;
    void applyMainPlacement(const MainPlacement& placement) override;
    MainPlacement mainPlacement() const override;
    QString gridLayout() const override;
    void setGridLayout(const QString& layout) override;
    QString gridSortLayout() const override;
    void setGridSortLayout(const QString& layout) override;
    int gridColCount() const override;
    int countVisibleCols() const override;
    bool isDefaultVisibleColumn(int column) const override;
    void setGridColVisible(int column, bool visible) override;
    void sortByEndTime() override;
    void useGlobalViewOptions() override;

    QStringList searchHistory() const override;
    void addSearchHistory(const QString& text) override;
    void loadSearchMaskFromDAT(const QString& key) override;
    QString addNewMaskToDAT(const QString& key) override;

private:
    SearchPanel& m_panel;
    SettingsWindowSeam* m_window;
};
