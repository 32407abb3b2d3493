#pragma once
// The current-search state: the search form is copied into these values before every search
// (and before the form is stored as a mask); the search runs, the query builders, the paging
// and the parsers read only them.
#include <QString>
#include <QtGlobal>

extern QString g_SearchText;          // search text in eBay's keyword syntax; "" = none
extern bool g_SearchInDesc;           // titles, descriptions and subtitles are searched
extern bool g_SearchTippFehler;       // typo variants of the search text are searched too
extern bool g_SearchRabatt;           // discount search mode
extern bool g_SearchNacht;            // night search mode
extern double g_SearchPriceMin;       // 0 = no lower bound
extern double g_SearchPriceMax;       // 0 = no upper bound
extern bool g_SearchIncludeShipping;  // the price bounds apply to price plus shipping
extern qint32 g_SearchCatID;          // 0 = all categories
extern qint32 g_SearchCondition;      // 0 all, 1 new, 2 used, 3 not specified
extern bool g_SearchPayPal;
extern qint32 g_SearchBuyType;        // 0 all, 1 auctions, 2 buy-it-now, 5 auctions with BIN, 6 fixed price or shop
extern qint32 g_SearchBidsMode;       // 0 none, 1 more than, 2 exactly, 3 fewer than g_SearchBidsValue
extern qint32 g_SearchBidsValue;
extern QString g_SearchPLZ;           // "" = none
extern qint32 g_SearchDistance;       // km from g_SearchPLZ; 0 = none
extern qint32 g_SearchEndsWithin;     // minutes; 0 = no end-time filter
extern qint32 g_SearchBusinessType;   // 0 all, 1 private, 2 business
extern qint32 g_SearchLocationOn;     // 0 none, 1 located in, 2 available to g_SearchLocationID
extern qint32 g_SearchLocationID;     // country id
extern bool g_SearchShipFree;
