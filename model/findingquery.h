#pragma once
// The Finding API query of a search: the current-search state turned into the URL parameters
// of eBay's findItemsAdvanced operation. The transfer engine's Finding request puts the URL
// frame around them (endpoint, operation, version, application id, format, global id).
#include <QString>
#include <QtGlobal>

// One item filter in eBay's numbered form. valueIndex < 0: a single value with the name;
// 0: the first of several values, with the name; > 0: a further value of the same filter.
QString f_MakeItemFilterParam(qint32 index, const QString& name, const QString& value, qint32 valueIndex);

// The search's own parameters and item filters, each starting with "&" ("" when nothing
// applies). filterIndex comes in as the first free item-filter index and goes out as the next
// free one. "Now" is the program's clock: the night window runs from 00:00 to 06:00 of the
// next local day, the minutes window from now (eBay time) on; both are sent in UTC.
QString f_MakeSearchRequestFINDINGAPI(qint32& filterIndex);

// The items asked for per answer page.
inline constexpr qint32 kFindingEntriesPerPage = 100;
// The whole payload for one answer page: the search's parameters, then the duplicates filter
// at the next free index, the seller information, soonest end first, the page size and the
// page number.
QString f_MakeFindingPageRequest(const QString& searchParams, qint32 filterIndex, qint32 pageNumber);
