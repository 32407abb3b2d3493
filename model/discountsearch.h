#pragma once
// The discount search asks the maker's server for articles offered below their regular price:
// one form post built from the current-search state, one answer with every item. Here the
// request body and the reading of the answer into article records; the run and the result
// grid use them.
#include "model/tArticle.h"

#include <QString>
#include <functional>

class XmlDocument;
class XmlNodeList;

// A price as the service reads it: "." as decimal point, no blanks, and no "0" in front of the
// point below 1 (0.5 -> ".5").
QString f_PromoPriceText(double value);

// The form body from the current-search state: "&query=", "&paypal=1", "&shipfree=1",
// "&pricemin=", "&pricemax=", "&catid=", each only when its value is set, in that order.
QString f_PromoSearchRequestBody();

// "RabattResponse/TotalNumberOfEntries" as a whole number; 0 when missing or empty.
qint32 f_PromoTotalEntries(const XmlDocument& answer);
// The "RabattResponse/ItemArray/Item" elements.
XmlNodeList f_PromoItems(const XmlDocument& answer);

// Fills a fresh record (only its article number set) from the article's watch-list entry
// when the article is watched.
using WatchListFill = std::function<void(tArticle&)>;

// Reads item index (from 0) of items into article: the record is reset, filled from the watch
// list (fill may be empty) and then overwritten with the answer, so a watched article keeps its
// note, reminder and thumbnail. Returns "" or the first field error ("Ungültige
// Artikelnummer", "Ungültiger Artikelname", "Ungültiger Start", "Ungültiges Ende", "Ungültige
// Währung"), at which the reading of the item stops.
QString f_ReadPromoItem(const XmlNodeList& items, qint32 index, tArticle& article, const WatchListFill& fill);
