#pragma once
// What a search run needs of the main window and the search panel. The window installs it
// once; the runs work without a window (the tests install a grid model and nothing else).
#include <QString>
#include <functional>

class ResultModel;

struct SearchRunHooks {
    // The result grid's rows. Without it a run asks and parses but lists nothing.
    ResultModel* grid = nullptr;
    // The "listed" panel of the status bar ("" empties it).
    std::function<void(const QString& text)> showListed;
    // Puts the current search text at the top of the search-text history.
    std::function<void()> addSearchTextToHistory;
    // Opens the event-log window over the main window; called only when the log holds entries.
    std::function<void()> showErrorLog;
    // Builds the category tree the category columns take their names from (once per program
    // run; the hook decides whether there is anything left to do).
    std::function<void()> ensureCategoryTree;
    // Sorts the grid by the view's current sort settings. Without it the grid is sorted by
    // the end time, soonest first, as the search asks eBay for it.
    std::function<void()> sortGrid;
    // Unticks the typing-error box of the search form (the user chose a plain search).
    std::function<void()> untickTypingErrors;
    // Gives the focus to the result grid.
    std::function<void()> focusGrid;
};

// Installs the hooks (a copy); an empty set takes them away.
void setSearchRunHooks(const SearchRunHooks& hooks);
const SearchRunHooks& searchRunHooks();
