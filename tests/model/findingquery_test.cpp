/*
 * Tests that the global search settings become Finding API query parameters, each filter in a
 * fixed order and numbered from an index the caller holds. Each case resets the shared g_Search*
 * globals, sets a few of them, calls f_MakeSearchRequestFINDINGAPI with the index by reference,
 * and checks both the returned text and how far the index moved. f_MakeFindingPageRequest then
 * continues at that same index with the duplicates filter and the paging tail, so the two calls
 * must run in that order and share the index. The clock is fixed for each test so that the time
 * filters give exact UTC strings.
 */
#include "common/datetime.h"
#include "model/findingquery.h"
#include "model/searchstate.h"
#include "platform/clock.h"

#include "lookuptables.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace modeltest;

// Puts every global the query builder reads back to its default. The globals outlive each case, so
// without this one case's settings would leak into the next. Buy type 0 is not neutral: it asks
// for every listing type, which is why most cases set kNoListingFilter.
void resetSearchState()
{
    g_SearchText.clear();
    g_SearchInDesc = false;
    g_SearchTippFehler = false;
    g_SearchRabatt = false;
    g_SearchNacht = false;
    g_SearchPriceMin = 0;
    g_SearchPriceMax = 0;
    g_SearchIncludeShipping = false;
    g_SearchCatID = 0;
    g_SearchCondition = 0;
    g_SearchPayPal = false;
    g_SearchBuyType = 0;
    g_SearchBidsMode = 0;
    g_SearchBidsValue = 0;
    g_SearchPLZ.clear();
    g_SearchDistance = 0;
    g_SearchEndsWithin = 0;
    g_SearchBusinessType = 0;
    g_SearchLocationOn = 0;
    g_SearchLocationID = 0;
    g_SearchShipFree = false;
    // g_PCTimeDiff counts in days, as the cases show: 30.0 / 86400 moves the end time by 30
    // seconds.
    g_PCTimeDiff = 0;
}

// A buy type that the form does not offer: no listing-type filter at all.
constexpr qint32 kNoListingFilter = 3;

// The fixed part that follows every search's own filters: seller info, soonest-ending first, 100
// per page, with the page number appended directly after it.
const QString kTail = QStringLiteral(
    "&outputSelector(0)=SellerInfo&sortOrder=EndTimeSoonest&paginationInput.entriesPerPage=100"
    "&paginationInput.pageNumber=");

struct QueryCase {
    const char* name;
    std::function<void()> setState;
    QString expected;            // the search's own parameters
    // The index the builder leaves behind; when it starts from 0, this equals the number of item
    // filters written.
    qint32 nextFilterIndex;
};

class FindingQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillLookupTables();
        resetSearchState();
        // Saturday 12.12.2026 16:30:00 in Berlin (winter time).
        Clock::setFixedUtc(QDateTime(QDate(2026, 12, 12), QTime(15, 30, 0), Qt::UTC));
    }
    // Clears the fixed clock and the globals so that later tests, including those without this
    // fixture, see neither.
    void TearDown() override
    {
        Clock::clearFixed();
        resetSearchState();
    }
};

TEST_F(FindingQuery, ParametersOfEachFilterInOrder)
{
    // Expected strings hold only the search's own parameters; the duplicates filter and paging
    // come from f_MakeFindingPageRequest. An index that ends at 0 means no item filter was
    // written, even when a plain parameter such as categoryId was.
    const QueryCase cases[] = {
        {"category only, no listing filter", [] { g_SearchCatID = 12345; g_SearchBuyType = kNoListingFilter; },
         QStringLiteral("&categoryId=12345"), 0},
        {"'Alle' asks for every listing type", [] { g_SearchCatID = 12345; },
         QStringLiteral("&categoryId=12345&itemFilter(0).name=ListingType&itemFilter(0).value=All"), 1},
        {"condition new, minimum price and PayPal",
         [] {
             // Three filters in fixed order: the condition as one filter with several numbered
             // values, then MinPrice, then PaymentMethod, so the index ends at 3.
             g_SearchBuyType = kNoListingFilter;
             g_SearchCondition = 1;
             g_SearchPriceMin = 5;
             g_SearchPayPal = true;
         },
         QStringLiteral("&itemFilter(0).name=Condition&itemFilter(0).value(0)=1000&itemFilter(0).value(1)=1500"
                        "&itemFilter(0).value(2)=1750&itemFilter(1).name=MinPrice&itemFilter(1).value=5"
                        "&itemFilter(2).name=PaymentMethod&itemFilter(2).value=PayPal"),
         3},
        {"condition used", [] { g_SearchBuyType = kNoListingFilter; g_SearchCondition = 2; },
         QStringLiteral("&itemFilter(0).name=Condition&itemFilter(0).value(0)=2000&itemFilter(0).value(1)=2500"
                        "&itemFilter(0).value(2)=3000&itemFilter(0).value(3)=4000&itemFilter(0).value(4)=5000"
                        "&itemFilter(0).value(5)=6000&itemFilter(0).value(6)=7000"),
         1},
        {"condition not specified", [] { g_SearchBuyType = kNoListingFilter; g_SearchCondition = 3; },
         QStringLiteral("&itemFilter(0).name=Condition&itemFilter(0).value=Unspecified"), 1},
        {"price of one half keeps its zero, maximum too",
         [] { g_SearchBuyType = kNoListingFilter; g_SearchPriceMin = 0.5; g_SearchPriceMax = 12.25; },
         QStringLiteral("&itemFilter(0).name=MinPrice&itemFilter(0).value=0.5"
                        "&itemFilter(1).name=MaxPrice&itemFilter(1).value=12.25"),
         2},
        {"keywords encoded untrimmed, description, sellers",
         [] {
             // Spaces become '+', '%' becomes %25 and 'ä' becomes the single byte %E4. The outer
             // blanks are kept here, while text that is only blanks sends no keywords at all.
             g_SearchText = QStringLiteral(" Lego Bär 100% ");
             g_SearchInDesc = true;
             g_SearchBusinessType = 1;
             // Buy type 1 gives the two auction kinds, and the seller filter before it takes index
             // 0.
             g_SearchBuyType = 1;
         },
         QStringLiteral("&keywords=+Lego+B%E4r+100%25+&descriptionSearch=true"
                        "&itemFilter(0).name=SellerBusinessType&itemFilter(0).value=Private"
                        "&itemFilter(1).name=ListingType&itemFilter(1).value(0)=Auction&itemFilter(1).value(1)=AuctionWithBIN"),
         2},
        {"blank search text sends no keywords", [] { g_SearchText = QStringLiteral("   "); g_SearchBusinessType = 2; g_SearchBuyType = 5; },
         QStringLiteral("&itemFilter(0).name=SellerBusinessType&itemFilter(0).value=Business"
                        "&itemFilter(1).name=ListingType&itemFilter(1).value=AuctionWithBIN"),
         2},
        {"buy-it-now only asks for both kinds", [] { g_SearchBuyType = 2; },
         QStringLiteral("&itemFilter(0).name=ListingType&itemFilter(0).value(0)=AuctionWithBIN"
                        "&itemFilter(0).value(1)=FixedPrice"),
         1},
        {"fixed price or shop", [] { g_SearchBuyType = 6; },
         QStringLiteral("&itemFilter(0).name=ListingType&itemFilter(0).value=FixedPrice"), 1},
        {"postal code with distance 0",
         [] { g_SearchBuyType = kNoListingFilter; g_SearchPLZ = QStringLiteral("10115"); g_SearchDistance = 0; },
         QStringLiteral("&buyerPostalCode=10115&itemFilter(0).name=MaxDistance&itemFilter(0).value=0"), 1},
        {"night search: next local night in UTC, whatever buy type and minutes",
         [] {
             // Night mode replaces the listing filter with the two auction kinds and an ending
             // window. Local 00:00 to 06:00 on Sunday the 13th is 23:00 to 05:00 UTC, and the
             // expected values are not moved by the one-hour g_PCTimeDiff or by the 60 minutes set
             // here.
             g_SearchNacht = true;
             g_SearchBuyType = 6;
             g_SearchEndsWithin = 60;
             g_PCTimeDiff = 1.0 / 24;
         },
         QStringLiteral("&itemFilter(0).name=ListingType&itemFilter(0).value(0)=Auction&itemFilter(0).value(1)=AuctionWithBIN"
                        "&itemFilter(1).name=EndTimeFrom&itemFilter(1).value=2026-12-12T23:00:00"
                        "&itemFilter(2).name=EndTimeTo&itemFilter(2).value=2026-12-13T05:00:00"),
         3},
        {"ending within an hour, eBay clock 30 s ahead",
         [] {
             // The end time is now plus the minutes plus the clock difference: 15:30:00 UTC + 60
             // min + 30/86400 of a day (30 s) gives 16:30:30, written in UTC with no zone suffix.
             g_SearchBuyType = kNoListingFilter;
             g_SearchEndsWithin = 60;
             g_PCTimeDiff = 30.0 / 86400;
         },
         QStringLiteral("&itemFilter(0).name=EndTimeTo&itemFilter(0).value=2026-12-12T16:30:30"), 1},
        {"free shipping and more than 0 bids",
         [] {
             // "More than N" becomes MinBids N+1, here 0 + 1 = 1. The next cases show "fewer than
             // N" as MaxBids N-1 (1 gives 0) and "exactly N" as both bounds set to N.
             g_SearchBuyType = kNoListingFilter;
             g_SearchShipFree = true;
             g_SearchBidsMode = 1;
             g_SearchBidsValue = 0;
         },
         QStringLiteral("&itemFilter(0).name=FreeShippingOnly&itemFilter(0).value=true"
                        "&itemFilter(1).name=MinBids&itemFilter(1).value=1"),
         2},
        {"fewer than 1 bid", [] { g_SearchBuyType = kNoListingFilter; g_SearchBidsMode = 3; g_SearchBidsValue = 1; },
         QStringLiteral("&itemFilter(0).name=MaxBids&itemFilter(0).value=0"), 1},
        {"exactly 4 bids", [] { g_SearchBuyType = kNoListingFilter; g_SearchBidsMode = 2; g_SearchBidsValue = 4; },
         QStringLiteral("&itemFilter(0).name=MinBids&itemFilter(0).value=4&itemFilter(1).name=MaxBids&itemFilter(1).value=4"),
         2},
        {"located worldwide",
         [] { g_SearchBuyType = kNoListingFilter; g_SearchLocationOn = 1; g_SearchLocationID = kCountryWorldwide; },
         QStringLiteral("&itemFilter(0).name=LocatedIn&itemFilter(0).value=WorldWide"), 1},
        {"located in Germany", [] { g_SearchBuyType = kNoListingFilter; g_SearchLocationOn = 1; g_SearchLocationID = kCountryDE; },
         QStringLiteral("&itemFilter(0).name=LocatedIn&itemFilter(0).value=DE"), 1},
        {"available worldwide sends nothing",
         [] { g_SearchBuyType = kNoListingFilter; g_SearchLocationOn = 2; g_SearchLocationID = kCountryWorldwide; },
         QString(), 0},
        {"available to the USA", [] { g_SearchBuyType = kNoListingFilter; g_SearchLocationOn = 2; g_SearchLocationID = kCountryUS; },
         QStringLiteral("&itemFilter(0).name=AvailableTo&itemFilter(0).value=US"), 1},
    };
    // SCOPED_TRACE names the failing case. The state is reset for each case because the fixture
    // resets only once per test.
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetSearchState();
        c.setState();
        qint32 index = 0;
        // Checking the index separately catches output whose text is right but which numbers the
        // next filter wrongly.
        EXPECT_EQ(f_MakeSearchRequestFINDINGAPI(index).toStdString(), c.expected.toStdString());
        EXPECT_EQ(index, c.nextFilterIndex);
    }
}

TEST_F(FindingQuery, WholePageRequestPutsTheDuplicatesFilterAtTheNextIndex)
{
    // Same state as the condition, price and PayPal case, which ends at index 3, so the duplicates
    // filter must be itemFilter(3), and page 4 closes the request.
    g_SearchBuyType = kNoListingFilter;
    g_SearchCondition = 1;
    g_SearchPriceMin = 5;
    g_SearchPayPal = true;
    qint32 index = 0;
    const QString params = f_MakeSearchRequestFINDINGAPI(index);
    EXPECT_EQ(f_MakeFindingPageRequest(params, index, 4).toStdString(),
              (params + QStringLiteral("&itemFilter(3).name=HideDuplicateItems&itemFilter(3).value=true") + kTail
               + QStringLiteral("4"))
                  .toStdString());

    resetSearchState();
    g_SearchBuyType = kNoListingFilter;
    // With only a category set, no item filter was written, so the duplicates filter takes index 0
    // and page 1 follows the tail.
    g_SearchCatID = 7;
    index = 0;
    EXPECT_EQ(f_MakeFindingPageRequest(f_MakeSearchRequestFINDINGAPI(index), index, 1).toStdString(),
              (QStringLiteral("&categoryId=7&itemFilter(0).name=HideDuplicateItems&itemFilter(0).value=true") + kTail
               + QStringLiteral("1"))
                  .toStdString());
}

TEST_F(FindingQuery, NightWindowFollowsTheLocalCalendarInSummerAndAtTheYearsEnd)
{
    struct NightCase {
        QDateTime nowUtc;
        const char* from;
        const char* to;
    };
    // Trace of the second case: 23:30 UTC on 30 December is 00:30 local on the 31st, already past
    // that day's midnight. The window therefore starts at the next local midnight, 23:00 UTC on
    // the 31st, and ends six hours later in the new year.
    const NightCase cases[] = {
        // 1 July, 23:30 local: the next night is that of 2 July, in summer time.
        {QDateTime(QDate(2026, 7, 1), QTime(21, 30), Qt::UTC), "2026-07-01T22:00:00", "2026-07-02T04:00:00"},
        // New Year's Eve, 00:30 local, is already the 31st: the night of 1 January comes next.
        {QDateTime(QDate(2026, 12, 30), QTime(23, 30), Qt::UTC), "2026-12-31T23:00:00", "2027-01-01T05:00:00"},
    };
    for (const NightCase& c : cases) {
        SCOPED_TRACE(c.from);
        Clock::setFixedUtc(c.nowUtc);
        resetSearchState();
        g_SearchNacht = true;
        // Starting at 5 shows that numbering begins at the index given: the three filters take 5,
        // 6 and 7 and leave 8.
        qint32 index = 5;
        EXPECT_EQ(f_MakeSearchRequestFINDINGAPI(index).toStdString(),
                  (QStringLiteral("&itemFilter(5).name=ListingType&itemFilter(5).value(0)=Auction"
                                  "&itemFilter(5).value(1)=AuctionWithBIN&itemFilter(6).name=EndTimeFrom&itemFilter(6).value=")
                   + QLatin1String(c.from) + QStringLiteral("&itemFilter(7).name=EndTimeTo&itemFilter(7).value=")
                   + QLatin1String(c.to))
                      .toStdString());
        EXPECT_EQ(index, 8);
    }
}

// The last argument selects the form. -1 writes the name and a single value, 0 writes the name
// with value(0), and a higher number writes only value(n). A filter with several values is
// therefore the 0 form followed by bare value(n) parts at the same filter index, as the Condition
// strings above show.
TEST(FindingItemFilter, ThreeForms)
{
    EXPECT_EQ(f_MakeItemFilterParam(2, QStringLiteral("MinBids"), QStringLiteral("3"), -1),
              QStringLiteral("&itemFilter(2).name=MinBids&itemFilter(2).value=3"));
    EXPECT_EQ(f_MakeItemFilterParam(0, QStringLiteral("Condition"), QStringLiteral("1000"), 0),
              QStringLiteral("&itemFilter(0).name=Condition&itemFilter(0).value(0)=1000"));
    EXPECT_EQ(f_MakeItemFilterParam(0, QStringLiteral("Condition"), QStringLiteral("1500"), 1),
              QStringLiteral("&itemFilter(0).value(1)=1500"));
}

} // namespace
