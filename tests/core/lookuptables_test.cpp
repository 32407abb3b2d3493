/*
 * Checks the three lookup tables for sites, countries and currencies. Each is filled by Add under
 * a numeric id plus text keys, and text keys are looked up without regard to case. Missing entries
 * give fixed empty or -1/0 results, and GetItemByIndex is 1-based in the order of adding. When a
 * key is already present, Add stops at the step where the clash occurs and sets error 457. Home
 * values are set only by exact upper-case codes, and they outlast Reset. The global pools are
 * created on first use.
 */
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Compares as std::string so that a failed check prints readable text.
std::string show(const QString& s)
{
    return s.toStdString();
}

// The ids 77, 16 and 0 are added in that order, so they sit at positions 1, 2 and 3, and id 0 is a
// valid key. The fifth argument "DE" on id 77 makes 77 the home site.
void fillSites(clsSiteIDPool& pool)
{
    ASSERT_TRUE(pool.Add(77, 3, QStringLiteral("Germany"), QStringLiteral("eBay Deutschland"), QStringLiteral("DE"),
                         QStringLiteral("https://www.ebay.de"), true, QStringLiteral("EBAY-DE")));
    ASSERT_TRUE(pool.Add(16, 3, QStringLiteral("Austria"), QStringLiteral("eBay Österreich"), QStringLiteral("AT"),
                         QStringLiteral("https://www.ebay.at"), false, QStringLiteral("EBAY-AT")));
    ASSERT_TRUE(pool.Add(0, 1, QStringLiteral("US"), QStringLiteral("eBay USA"), QStringLiteral("US"),
                         QStringLiteral("https://www.ebay.com"), false, QString()));
}

// Ids may be negative. The exact codes "DE" and "WORLDWIDE" set the home values COUNTRYID_DE to 1
// and COUNTRYID_WORLDWIDE to -2.
void fillCountries(clsCountryPool& pool)
{
    ASSERT_TRUE(pool.Add(1, QStringLiteral("Deutschland"), QStringLiteral("DE"), QStringLiteral("+eu+")));
    ASSERT_TRUE(pool.Add(5, QStringLiteral("Österreich"), QStringLiteral("AT"), QStringLiteral("+eu+efta+")));
    ASSERT_TRUE(pool.Add(-2, QStringLiteral("Weltweit"), QStringLiteral("WORLDWIDE"), QString()));
}

// The sixth argument is the key that GetCurrencyIDByISOCode looks up. The last one is the default
// site, with -1 meaning none.
void fillCurrencies(clsCurrencyPool& pool)
{
    ASSERT_TRUE(pool.Add(3, QStringLiteral("Euro"), QStringLiteral("EUR"), QStringLiteral("EUR"),
                         QStringLiteral("&euro;"), QStringLiteral("EUR"), 1.0, 77));
    ASSERT_TRUE(pool.Add(1, QStringLiteral("US-Dollar"), QStringLiteral("US $"), QStringLiteral("USD"),
                         QStringLiteral("$"), QStringLiteral("USD"), 1.5, -1));
}

// The text getters read back the field given to Add, and the lookups by code or global id ignore
// case. GetIndexByID(0) is 3 because id 0 was added third.
TEST(LookupTables, GettersOfFilledTables)
{
    clsSiteIDPool sites;
    clsCountryPool countries;
    clsCurrencyPool currencies;
    fillSites(sites);
    fillCountries(countries);
    fillCurrencies(currencies);

    struct TextCase {
        const char* what;
        std::function<QString()> get;
        QString expected;
    };
    const TextCase texts[] = {
        {"site global id", [&] { return sites.GetGlobalIDByID(77); }, QStringLiteral("EBAY-DE")},
        {"site name", [&] { return sites.GetDescByID(16); }, QStringLiteral("eBay Österreich")},
        {"site url", [&] { return sites.GetURLByID(0); }, QStringLiteral("https://www.ebay.com")},
        {"country name", [&] { return countries.GetNameByID(5); }, QStringLiteral("Österreich")},
        {"country iso", [&] { return countries.GetISOCodeByID(-2); }, QStringLiteral("WORLDWIDE")},
        {"country groups", [&] { return countries.GetGroupcodeByID(5); }, QStringLiteral("+eu+efta+")},
        {"currency html", [&] { return currencies.GetHTMLCodeByID(3); }, QStringLiteral("&euro;")},
        {"currency iso", [&] { return currencies.GetISOCodeByID(1); }, QStringLiteral("USD")},
        {"currency text", [&] { return currencies.GetTEXTCodeByID(1); }, QStringLiteral("US $")},
        {"currency name", [&] { return currencies.GetNameByID(3); }, QStringLiteral("Euro")},
    };
    for (const TextCase& c : texts)
        EXPECT_EQ(show(c.get()), show(c.expected)) << c.what;

    struct IdCase {
        const char* what;
        std::function<qint64()> get;
        qint64 expected;
    };
    const IdCase ids[] = {
        {"site currency", [&] { return sites.GetCurrencyByID(77); }, 3},
        {"site by code, other case", [&] { return sites.GetIDByCode(QStringLiteral("gErMaNy")); }, 77},
        {"site by global, other case", [&] { return sites.GetIDByGlobal(QStringLiteral("ebay-at")); }, 16},
        {"site position", [&] { return sites.GetIndexByID(0); }, 3},
        {"site count", [&] { return sites.GetCount(); }, 3},
        {"country by iso, other case", [&] { return countries.GetIDByISOCode(QStringLiteral("at")); }, 5},
        {"negative country id", [&] { return countries.GetIDByISOCode(QStringLiteral("WORLDWIDE")); }, -2},
        {"country count", [&] { return countries.GetCount(); }, 3},
        {"currency by iso, other case", [&] { return currencies.GetCurrencyIDByISOCode(QStringLiteral("usd")); }, 1},
        {"currency default site", [&] { return currencies.GetDefaultSiteByID(3); }, 77},
        {"currency count", [&] { return currencies.GetCount(); }, 2},
    };
    for (const IdCase& c : ids)
        EXPECT_EQ(c.get(), c.expected) << c.what;

    // Position 2 holds the second site added, id 16. That is the one added with false for market
    // data.
    EXPECT_EQ(sites.GetItemByIndex(2)->SiteCode(), QStringLiteral("Austria"));
    EXPECT_FALSE(sites.GetItemByIndex(2)->SupportedByMarketData());
    EXPECT_TRUE(sites.GetItemByIndex(1)->SupportedByMarketData());
    EXPECT_EQ(countries.GetItemByIndex(1)->ISOCode(), QStringLiteral("DE"));
    EXPECT_DOUBLE_EQ(currencies.GetItemByIndex(2)->ExchangeRate(), 1.5);
    EXPECT_EQ(currencies.GetItemByIndex(2)->EBAYCode(), QStringLiteral("USD"));
}

// The same checks run first on empty tables, then on filled ones, with unknown keys both times.
// Text getters give empty strings. Id lookups give -1, except GetIndexByID and the currency lookup
// by ISO code, which give 0. Positions 0, -1 and count+1 give null.
TEST(LookupTables, MissingEntriesGiveTheFixedResults)
{
    clsSiteIDPool sites;
    clsCountryPool countries;
    clsCurrencyPool currencies;
    for (int filled = 0; filled < 2; ++filled) {
        if (filled) {
            fillSites(sites);
            fillCountries(countries);
            fillCurrencies(currencies);
        }
        struct Case {
            const char* what;
            std::function<QString()> text;
            std::function<qint64()> number;
            qint64 expected;
        };
        const Case cases[] = {
            {"site global id", [&] { return sites.GetGlobalIDByID(999); }, nullptr, 0},
            {"site name", [&] { return sites.GetDescByID(999); }, nullptr, 0},
            {"site url", [&] { return sites.GetURLByID(-1); }, nullptr, 0},
            {"site currency", nullptr, [&] { return sites.GetCurrencyByID(999); }, -1},
            {"site by code", nullptr, [&] { return sites.GetIDByCode(QStringLiteral("Mars")); }, -1},
            {"site by global", nullptr, [&] { return sites.GetIDByGlobal(QStringLiteral("EBAY-XX")); }, -1},
            {"site by empty global", nullptr, [&] { return sites.GetIDByGlobal(QString()); }, -1},
            {"site position", nullptr, [&] { return sites.GetIndexByID(999); }, 0},
            {"country name", [&] { return countries.GetNameByID(999); }, nullptr, 0},
            {"country iso", [&] { return countries.GetISOCodeByID(999); }, nullptr, 0},
            {"country groups", [&] { return countries.GetGroupcodeByID(999); }, nullptr, 0},
            {"country by iso", nullptr, [&] { return countries.GetIDByISOCode(QStringLiteral("XX")); }, -1},
            {"currency html", [&] { return currencies.GetHTMLCodeByID(999); }, nullptr, 0},
            {"currency iso", [&] { return currencies.GetISOCodeByID(999); }, nullptr, 0},
            {"currency text", [&] { return currencies.GetTEXTCodeByID(999); }, nullptr, 0},
            {"currency name", [&] { return currencies.GetNameByID(999); }, nullptr, 0},
            {"currency default site", nullptr, [&] { return currencies.GetDefaultSiteByID(999); }, -1},
            {"currency by iso gives 0", nullptr, [&] { return currencies.GetCurrencyIDByISOCode(QStringLiteral("XYZ")); }, 0},
        };
        for (const Case& c : cases) {
            // Text cases are compared with the empty string only; their expected field is not
            // read.
            if (c.text)
                EXPECT_EQ(show(c.text()), "") << c.what << " filled=" << filled;
            else
                EXPECT_EQ(c.number(), c.expected) << c.what << " filled=" << filled;
        }
        for (qint64 index : {qint64(0), qint64(-1), qint64(sites.GetCount()) + 1})
            EXPECT_EQ(sites.GetItemByIndex(index), nullptr) << index;
        for (qint64 index : {qint64(0), qint64(-1), qint64(countries.GetCount()) + 1})
            EXPECT_EQ(countries.GetItemByIndex(index), nullptr) << index;
        for (qint64 index : {qint64(0), qint64(-1), qint64(currencies.GetCount()) + 1})
            EXPECT_EQ(currencies.GetItemByIndex(index), nullptr) << index;
    }
}

// The same key asked for before the tables are filled, after, and after they are emptied.
TEST(LookupTables, LookupsFollowFillingAndEmptying)
{
    clsSiteIDPool sites;
    clsCountryPool countries;
    clsCurrencyPool currencies;
    // Asking twice after filling gives the same ids, so a lookup does not change the tables.
    const auto ids = [&] {
        return std::vector<qint64>{sites.GetIDByGlobal(QStringLiteral("EBAY-DE")),
                                   countries.GetIDByISOCode(QStringLiteral("DE")),
                                   currencies.GetCurrencyIDByISOCode(QStringLiteral("EUR"))};
    };
    EXPECT_EQ(ids(), (std::vector<qint64>{-1, -1, 0}));
    fillSites(sites);
    fillCountries(countries);
    fillCurrencies(currencies);
    EXPECT_EQ(ids(), (std::vector<qint64>{77, 1, 3}));
    EXPECT_EQ(ids(), (std::vector<qint64>{77, 1, 3}));
    sites.Reset();
    countries.Reset();
    currencies.Reset();
    EXPECT_EQ(ids(), (std::vector<qint64>{-1, -1, 0}));
}

TEST(LookupTables, SiteAddUnderAPresentKeyIsRefusedAtThatStep)
{
    clsSiteIDPool sites;
    fillSites(sites);

    // Same code in other case: the record stays, the code is not indexed, the later steps
    // (global id, home value) do not happen, and the caller gets the error.
    RuntimeError error;
    // Order of steps in this Add: the record under the id, then the code index, then the global
    // id, then the home value. "GERMANY" clashes with "Germany" at the code step. The record for
    // 99 stays and raises the count to 4, but the global id is not indexed and the home site stays
    // 77 even though "DE" was passed.
    EXPECT_FALSE(sites.Add(99, 3, QStringLiteral("GERMANY"), QStringLiteral("Zweitseite"), QStringLiteral("DE"),
                           QStringLiteral("https://second"), false, QStringLiteral("EBAY-SECOND"), &error));
    EXPECT_EQ(error.number, 457);
    EXPECT_EQ(show(error.description), "Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet");
    EXPECT_EQ(sites.GetCount(), 4);
    EXPECT_EQ(sites.GetDescByID(99), QStringLiteral("Zweitseite"));
    EXPECT_EQ(sites.GetIDByCode(QStringLiteral("germany")), 77);
    EXPECT_EQ(sites.GetIDByGlobal(QStringLiteral("EBAY-SECOND")), -1);
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 77);

    // Same id: refused at the first step, nothing of it is kept.
    RuntimeError again;
    // A clash on the id stops the Add at its first step: the count stays 4 and the stored
    // description of id 16 is kept.
    EXPECT_FALSE(sites.Add(16, 1, QStringLiteral("Other"), QStringLiteral("Andere"), QStringLiteral("XX"),
                           QString(), false, QStringLiteral("EBAY-OTHER"), &again));
    EXPECT_EQ(again.number, 457);
    EXPECT_EQ(sites.GetCount(), 4);
    EXPECT_EQ(sites.GetIDByCode(QStringLiteral("Other")), -1);
    EXPECT_EQ(sites.GetDescByID(16), QStringLiteral("eBay Österreich"));

    // Same global id in other case: the record and its code stay, the home value is not set.
    EXPECT_FALSE(sites.Add(101, 3, QStringLiteral("Third"), QStringLiteral("Dritte"), QStringLiteral("DE"),
                           QString(), false, QStringLiteral("ebay-de")));
    EXPECT_EQ(sites.GetIDByCode(QStringLiteral("Third")), 101);
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 77);
    EXPECT_EQ(sites.GetIndexByID(101), 5);
}

TEST(LookupTables, CountryAndCurrencyAddUnderAPresentKeyIsRefused)
{
    clsCountryPool countries;
    fillCountries(countries);
    RuntimeError error;
    // "de" clashes with "DE" regardless of case. The record for id 9 is still counted, and "DE"
    // keeps mapping to 1.
    EXPECT_FALSE(countries.Add(9, QStringLiteral("Doppelt"), QStringLiteral("de"), QString(), &error));
    EXPECT_EQ(error.number, 457);
    EXPECT_EQ(countries.GetCount(), 4);
    EXPECT_EQ(countries.GetIDByISOCode(QStringLiteral("DE")), 1);
    // A clash on the id stores nothing, so the new code "QQ" is not indexed and the count stays 4.
    EXPECT_FALSE(countries.Add(5, QStringLiteral("Wieder"), QStringLiteral("QQ"), QString()));
    EXPECT_EQ(countries.GetIDByISOCode(QStringLiteral("QQ")), -1);
    EXPECT_EQ(countries.GetCount(), 4);

    clsCurrencyPool currencies;
    fillCurrencies(currencies);
    // The tables behave the same way for currencies: "eur" clashes but the record is counted, and
    // a clash on id 3 keeps the old name while "NEW" stays unknown.
    EXPECT_FALSE(currencies.Add(8, QStringLiteral("Euro 2"), QString(), QString(), QString(), QStringLiteral("eur"), 0, -1));
    EXPECT_EQ(currencies.GetCount(), 3);
    EXPECT_EQ(currencies.GetCurrencyIDByISOCode(QStringLiteral("EUR")), 3);
    EXPECT_FALSE(currencies.Add(3, QStringLiteral("Neu"), QString(), QString(), QString(), QStringLiteral("NEW"), 0, -1));
    EXPECT_EQ(currencies.GetCurrencyIDByISOCode(QStringLiteral("NEW")), 0);
    EXPECT_EQ(currencies.GetNameByID(3), QStringLiteral("Euro"));
}

// Home values start at 0. Only exact upper-case codes set them, and the last one added wins: "de"
// on id 78 is ignored and "DE" on id 79 makes 79 the home site. "Worldwide", "de", "DE " with its
// trailing space, "Eur2" and "eur " change nothing.
TEST(LookupTables, HomeValuesFollowTheLastExactCodeAndSurviveReset)
{
    clsSiteIDPool sites;
    clsCountryPool countries;
    clsCurrencyPool currencies;
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 0);
    EXPECT_EQ(countries.COUNTRYID_DE(), 0);
    EXPECT_EQ(countries.COUNTRYID_WORLDWIDE(), 0);
    EXPECT_EQ(currencies.GLOB_CURRENCY_GERMANY(), 0);

    fillSites(sites);
    fillCountries(countries);
    fillCurrencies(currencies);
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 77);
    EXPECT_EQ(countries.COUNTRYID_DE(), 1);
    EXPECT_EQ(countries.COUNTRYID_WORLDWIDE(), -2);
    EXPECT_EQ(currencies.GLOB_CURRENCY_GERMANY(), 3);

    // Only the exact upper-case codes count, and the last one added wins.
    ASSERT_TRUE(sites.Add(78, 3, QStringLiteral("de2"), QStringLiteral("klein"), QStringLiteral("de"), QString(), false, QString()));
    ASSERT_TRUE(sites.Add(79, 3, QStringLiteral("Germany2"), QStringLiteral("neu"), QStringLiteral("DE"), QString(), false, QString()));
    clsCountryPool lowerCase;
    ASSERT_TRUE(lowerCase.Add(2, QStringLiteral("Welt"), QStringLiteral("Worldwide"), QString()));
    ASSERT_TRUE(lowerCase.Add(3, QStringLiteral("Deutschland"), QStringLiteral("de"), QString()));
    EXPECT_EQ(lowerCase.COUNTRYID_WORLDWIDE(), 0);
    EXPECT_EQ(lowerCase.COUNTRYID_DE(), 0);
    ASSERT_TRUE(countries.Add(4, QStringLiteral("Deutschland neu"), QStringLiteral("DE "), QString()));
    ASSERT_TRUE(currencies.Add(4, QStringLiteral("euro klein"), QString(), QString(), QString(), QStringLiteral("Eur2"), 0, -1));
    ASSERT_TRUE(currencies.Add(5, QStringLiteral("euro klein"), QString(), QString(), QString(), QStringLiteral("eur "), 0, -1));
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 79);
    EXPECT_EQ(countries.COUNTRYID_WORLDWIDE(), -2);
    EXPECT_EQ(currencies.GLOB_CURRENCY_GERMANY(), 3);

    // Reset empties the records and every lookup, but the home values keep their last settings:
    // 79, 1, -2 and 3.
    sites.Reset();
    countries.Reset();
    currencies.Reset();
    EXPECT_EQ(sites.GetCount(), 0);
    EXPECT_EQ(countries.GetCount(), 0);
    EXPECT_EQ(currencies.GetCount(), 0);
    EXPECT_EQ(sites.GetIDByCode(QStringLiteral("Germany")), -1);
    EXPECT_EQ(sites.GetIDByGlobal(QStringLiteral("EBAY-DE")), -1);
    EXPECT_EQ(countries.GetIDByISOCode(QStringLiteral("DE")), -1);
    EXPECT_EQ(currencies.GetCurrencyIDByISOCode(QStringLiteral("EUR")), 0);
    EXPECT_EQ(sites.GLOB_SITE_GERMANY(), 79);
    EXPECT_EQ(countries.COUNTRYID_DE(), 1);
    EXPECT_EQ(countries.COUNTRYID_WORLDWIDE(), -2);
    EXPECT_EQ(currencies.GLOB_CURRENCY_GERMANY(), 3);

    // After a reset the same keys can be filled again.
    fillSites(sites);
    EXPECT_EQ(sites.GetCount(), 3);
}

TEST(LookupTables, PoolsStoreCopiesAndTheGlobalsAreCreatedOnFirstUse)
{
    // The global pool is not created until it is first used through ->, which the two exists()
    // checks on either side show.
    resetGlobalObjectsForTests();
    EXPECT_FALSE(g_SiteIDPool.exists());
    QString name = QStringLiteral("Schweiz");
    ASSERT_TRUE(g_CountryPool->Add(7, name, QStringLiteral("CH"), QStringLiteral("+efta+")));
    // Changing the caller's string after Add leaves the stored name unchanged.
    name = QStringLiteral("geändert");
    EXPECT_EQ(g_CountryPool->GetNameByID(7), QStringLiteral("Schweiz"));
    EXPECT_EQ(g_SiteIDPool->GetCount(), 0);
    EXPECT_EQ(g_CurrencyPool->GetCurrencyIDByISOCode(QStringLiteral("EUR")), 0);
    EXPECT_TRUE(g_SiteIDPool.exists());
    // The globals are reset again so that the pools created here do not carry over into later
    // tests.
    resetGlobalObjectsForTests();
}

} // namespace
