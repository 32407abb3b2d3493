/*
 * Defines the current-search values with neutral starting values (empty texts, false switches and
 * zeros), which the header's comments read as no filter or all categories.
 */
#include "model/searchstate.h"

QString g_SearchText;
bool g_SearchInDesc = false;
bool g_SearchTippFehler = false;
bool g_SearchRabatt = false;
bool g_SearchNacht = false;
double g_SearchPriceMin = 0;
double g_SearchPriceMax = 0;
bool g_SearchIncludeShipping = false;
qint32 g_SearchCatID = 0;
qint32 g_SearchCondition = 0;
bool g_SearchPayPal = false;
qint32 g_SearchBuyType = 0;
qint32 g_SearchBidsMode = 0;
qint32 g_SearchBidsValue = 0;
QString g_SearchPLZ;
qint32 g_SearchDistance = 0;
qint32 g_SearchEndsWithin = 0;
qint32 g_SearchBusinessType = 0;
qint32 g_SearchLocationOn = 0;
qint32 g_SearchLocationID = 0;
bool g_SearchShipFree = false;
