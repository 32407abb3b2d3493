#pragma once
// Reads one page of a findItemsAdvanced answer into article records and hands every new one
// to the result grid.
#include "common/xml.h"
#include "model/tArticle.h"

#include <QString>
#include <QtGlobal>
#include <functional>

// What the parser needs of the result grid. Rows count from 1.
struct FindingResultGrid {
    // Whether the article already has a row (an earlier page or search step).
    std::function<bool(const QString& articleNo)> isListed;
    // Writes the record into the given row (the next free one); true when it was written.
    std::function<bool(const tArticle& article, qint32 row)> writeRow;
    // The "listed" panel of the status bar: rows written so far and rows prepared.
    std::function<void(qint32 hits, qint32 totalRows)> showListed;
};

// Parses the answer page. totalRows is the number of rows the grid holds ready; hits the
// number written so far in this run (the next article goes into row hits + 1) and goes out
// increased by the articles written. A faulty item goes into the event log (type 3 with its
// article number, " auf Seite " and the page number) and the first such answer is kept for
// the debug report; once the event log holds its ten errors the page ends at the next faulty
// item. The page also ends when the user stops, the program closes or the rows are full.
void s_PutSearchResponseResultFINDINGAPI(const XmlDocument& document, qint32 totalRows, qint32& hits,
                                         const FindingResultGrid& grid);

// The listing-type code of eBay's listing type text (case-sensitive): "Auction" and
// "AuctionWithBIN" 1, "StoreInventory" 2, "FixedPrice" 3, "AdFormat" and "Classified" 5,
// anything else 0.
void s_SetAuctionType(tArticle& record, const QString& listingType);
// Whether the address names eBay's empty placeholder picture ("/dot_clear.gif", any case).
bool f_IsPlaceholderPicture(const QString& url);
