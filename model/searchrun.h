#pragma once
// The search runs the main window starts after the search form has been copied into the
// current-search state and checked: the busy state around the run, a fresh event log, the
// search-text history, the event-log window afterwards and the focus back on the grid. What
// they need of the window comes through SearchRunHooks (model/searchrunhooks.h).

// The eBay search: normal, night or typing-error. A typing-error search that finds nothing
// and logs nothing offers to run again as a plain search.
void s_EBAYSuche();
// The discount search of the maker's server.
void s_RabattSuche();
// The run of a search start: the discount search in discount mode, else the eBay search.
void s_StartSearchRun();
