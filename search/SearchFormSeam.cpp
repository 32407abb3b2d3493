/*
 * Implements the settings interface by splitting it. The search history and stored-mask calls go
 * to the search panel, which is held by reference and must outlive this object. The placement,
 * grid and view calls go to the optional window part, which is never deleted here. Without a
 * window part, the getters answer an empty placement, empty strings, 0 or false, and the setters
 * do nothing. Screen metrics alone fall back to the current screen's.
 */
#include "search/SearchFormSeam.h"

#include "core/settings.h"
#include "search/SearchPanel.h"

SearchFormSeam::SearchFormSeam(SearchPanel& panel, SettingsWindowSeam* windowPart)
    : m_panel(panel), m_window(windowPart)
{
}

ScreenMetrics SearchFormSeam::screenMetrics() const
{
    // This is the one window call with a fallback, so the settings code still gets real screen
    // metrics when there is no window part.
    return m_window ? m_window->screenMetrics() : f_CurrentScreenMetrics();
}

void SearchFormSeam::applyMainPlacement(const MainPlacement& placement)
{
    if (m_window)
        m_window->applyMainPlacement(placement);
}

MainPlacement SearchFormSeam::mainPlacement() const
{
    return m_window ? m_window->mainPlacement() : MainPlacement();
}

QString SearchFormSeam::gridLayout() const
{
    return m_window ? m_window->gridLayout() : QString();
}

void SearchFormSeam::setGridLayout(const QString& layout)
{
    if (m_window)
        m_window->setGridLayout(layout);
}

QString SearchFormSeam::gridSortLayout() const
{
    return m_window ? m_window->gridSortLayout() : QString();
}

void SearchFormSeam::setGridSortLayout(const QString& layout)
{
    if (m_window)
        m_window->setGridSortLayout(layout);
}

int SearchFormSeam::gridColCount() const
{
    return m_window ? m_window->gridColCount() : 0;
}

int SearchFormSeam::countVisibleCols() const
{
    return m_window ? m_window->countVisibleCols() : 0;
}

bool SearchFormSeam::isDefaultVisibleColumn(int column) const
{
    // Without a window part, no column counts as visible by default.
    return m_window && m_window->isDefaultVisibleColumn(column);
}

void SearchFormSeam::setGridColVisible(int column, bool visible)
{
    if (m_window)
        m_window->setGridColVisible(column, visible);
}

void SearchFormSeam::sortByEndTime()
{
    if (m_window)
        m_window->sortByEndTime();
}

void SearchFormSeam::useGlobalViewOptions()
{
    if (m_window)
        m_window->useGlobalViewOptions();
}

QStringList SearchFormSeam::searchHistory() const
{
    return m_panel.searchHistory();
}

void SearchFormSeam::addSearchHistory(const QString& text)
{
    m_panel.addSearchHistory(text);
}

// These two reach the panel's s_ functions, which read and write the stored search masks by key.
void SearchFormSeam::loadSearchMaskFromDAT(const QString& key)
{
    m_panel.s_LoadSearchMaskFromDAT(key);
}

QString SearchFormSeam::addNewMaskToDAT(const QString& key)
{
    return m_panel.s_AddNewMaskToDAT(key);
}
