/*
 * Fills the global currency, country and site pools with two currencies, three countries and two
 * sites, all with fixed ids. The filling runs inside the initialiser of a function-local static,
 * so only the first call of fillLookupTables does any work. Each Add runs before its "&& ok", so a
 * failed Add never stops the later ones. The constants give the tests names for the ids the pools
 * hold.
 */
#pragma once
// The site, country and currency tables the model's tests read, filled once per program.
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"

namespace modeltest {

// Currency ids. The site added with kSiteDE uses kEUR, and the one with kSiteUS uses kUSD.
inline constexpr qint32 kEUR = 1;
inline constexpr qint32 kUSD = 2;
// Country ids handed to g_CountryPool->Add below.
inline constexpr qint32 kCountryDE = 1;
inline constexpr qint32 kCountryUS = 33;
inline constexpr qint32 kCountryWorldwide = 99;
inline constexpr qint32 kSiteDE = 77;
inline constexpr qint32 kSiteUS = 0;

inline void fillLookupTables()
{
    // C++ initialises a function-local static once, and thread-safely, so the pools are filled on
    // the first call only.
    static const bool filled = [] {
        // ok collects the results. The Add call sits on the left of "&& ok", so it always runs
        // even after an earlier failure.
        bool ok = g_CurrencyPool->Add(kEUR, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("EUR"),
                                      QStringLiteral("&euro;"), QStringLiteral("EUR"), 1.0, 77);
        ok = g_CurrencyPool->Add(kUSD, QStringLiteral("US-Dollar"), QStringLiteral("US $"), QStringLiteral("USD"),
                                 QStringLiteral("$"), QStringLiteral("USD"), 0.92, 0) && ok;
        ok = g_CountryPool->Add(kCountryDE, QStringLiteral("Deutschland"), QStringLiteral("DE"), QStringLiteral("eu")) && ok;
        ok = g_CountryPool->Add(kCountryUS, QStringLiteral("USA"), QStringLiteral("US"), QString()) && ok;
        ok = g_CountryPool->Add(kCountryWorldwide, QStringLiteral("Weltweit"), QStringLiteral("WORLDWIDE"), QString()) && ok;
        ok = g_SiteIDPool->Add(kSiteDE, kEUR, QStringLiteral("Germany"), QStringLiteral("eBay Deutschland"),
                               QStringLiteral("DE"), QStringLiteral("https://www.ebay.de"), true, QStringLiteral("EBAY-DE"))
             && ok;
        ok = g_SiteIDPool->Add(kSiteUS, kUSD, QStringLiteral("US"), QStringLiteral("eBay USA"), QStringLiteral("US"),
                               QStringLiteral("https://www.ebay.com"), true, QStringLiteral("EBAY-US"))
             && ok;
        return ok;
    }();
    (void)filled;
}

} // namespace modeltest
