#pragma once
// Paging of a search: the Finding search from the first request to the finished result list
// (one search per query text: the search text, or each typing-error variant query), and the
// discount search with its one request and one answer. Both list into the grid of the
// installed SearchRunHooks and report in the status bar through the busy state's status text.
#include <QtGlobal>

class XmlDocument;

// Articles per answer page, pages per search, entries per search.
inline constexpr qint32 kSearchMaxPages = 100;
inline constexpr qint32 kSearchMaxEntries = 10000;

// Runs the Finding search of the current-search state; hits comes back as the number of
// articles written into the grid. All pages after the first are queued at once and parsed
// in the order they finish. Whenever rows were prepared, the run ends with them trimmed to
// the articles written, the category tree built and the grid sorted, also after a stop, at
// the event log's error limit, after a failed first page of a later typing-error step or
// when the program closes. g_SearchText is the user's search text again afterwards.
void s_PutSearchRequestFINDINGAPI(qint32& hits);

// Runs the discount search of the current-search state.
void s_PutPromoSearchRequest();
// Writes the answer's new articles into rows hits + 1 onward, at most totalRows in all.
void s_PutPromoSearchResponse(const XmlDocument& document, qint32 totalRows, qint32& hits);
