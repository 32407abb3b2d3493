/*
 * Turns the global search settings into the Finding API's URL parameters.
 * f_MakeSearchRequestFINDINGAPI appends the plain parameters first, then numbered item filters
 * through addFilter, which builds each piece with f_MakeItemFilterParam and moves the shared index
 * on only when a filter was written. Each part runs inside step, so an exception in one part is
 * reported and only that part is missing from the result. The index handed back through
 * filterIndex goes to f_MakeFindingPageRequest so the duplicates filter gets the next free number.
 */
#include "model/findingquery.h"

#include "common/datetime.h"
#include "common/errorhook.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/globalobjects.h"
#include "model/searchcheck.h"
#include "model/searchstate.h"
#include "platform/clock.h"

#include <QStringList>
#include <exception>
#include <optional>

namespace {

// One minute as a fraction of a day, as the minutes window has always computed it.
constexpr double kMinuteAsDay = double(0.00069444446f);

// Appends one filter with its values at the current index and moves the index on; a filter
// without values sends nothing and keeps the index.
void addFilter(QString& out, qint32& index, const QString& name, const QStringList& values)
{
    if (values.isEmpty())
        return;
    // One value uses the unnumbered form (valueIndex -1); three values get valueIndex 0, 1 and 2,
    // and only the first of those carries the name.
    if (values.size() == 1) {
        out += f_MakeItemFilterParam(index, name, values.first(), -1);
    } else {
        for (qint32 v = 0; v < values.size(); ++v)
            out += f_MakeItemFilterParam(index, name, values.at(v), v);
    }
    // Every value of one filter shares the same index, so the next filter starts at index + 1.
    ++index;
}

// Condition 0 gives an empty list, so addFilter writes no Condition filter and uses no index.
QStringList conditionValues(qint32 condition)
{
    switch (condition) {
    case 0:
        return {};
    case 1:
        return {QStringLiteral("1000"), QStringLiteral("1500"), QStringLiteral("1750")};
    case 2:
        return {QStringLiteral("2000"), QStringLiteral("2500"), QStringLiteral("3000"), QStringLiteral("4000"),
                QStringLiteral("5000"), QStringLiteral("6000"), QStringLiteral("7000")};
    default:
        // A one-value list is sent in the single-value form.
        return {QStringLiteral("Unspecified")};
    }
}

// g_SearchNacht overrides g_SearchBuyType; buy types not listed here (3, 4, above 6) give an empty
// list and so no ListingType filter.
QStringList listingTypeValues()
{
    if (g_SearchNacht)
        return {QStringLiteral("Auction"), QStringLiteral("AuctionWithBIN")};
    switch (g_SearchBuyType) {
    case 0:
        return {QStringLiteral("All")};
    case 1:
        return {QStringLiteral("Auction"), QStringLiteral("AuctionWithBIN")};
    case 2:
        return {QStringLiteral("AuctionWithBIN"), QStringLiteral("FixedPrice")};
    case 5:
        return {QStringLiteral("AuctionWithBIN")};
    case 6:
        return {QStringLiteral("FixedPrice")};
    default:
        return {};
    }
}

// Runs one building step; an unexpected failure is reported and the step's part is left out.
template <typename Step>
void step(Step&& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        s_HandleRuntimeError(QStringLiteral("f_MakeSearchRequestFINDINGAPI"), QString(),
                             RuntimeError{5, QString::fromLocal8Bit(e.what())});
    }
}

} // namespace

QString f_MakeItemFilterParam(qint32 index, const QString& name, const QString& value, qint32 valueIndex)
{
    const QString head = QStringLiteral("&itemFilter(") + QString::number(index) + QLatin1Char(')');
    // With index 2, name Condition and value 1000, valueIndex 0 gives
    // "&itemFilter(2).name=Condition&itemFilter(2).value(0)=1000", and valueIndex 1 gives only
    // "&itemFilter(2).value(1)=...". Name and value are inserted without URL encoding.
    if (valueIndex < 0)
        return head + QStringLiteral(".name=") + name + head + QStringLiteral(".value=") + value;
    const QString valuePart =
        head + QStringLiteral(".value(") + QString::number(valueIndex) + QStringLiteral(")=") + value;
    if (valueIndex == 0)
        return head + QStringLiteral(".name=") + name + valuePart;
    return valuePart;
}

QString f_MakeSearchRequestFINDINGAPI(qint32& filterIndex)
{
    QString out;
    // The alias makes each filter written move the caller's counter too.
    qint32& index = filterIndex;

    step([&] {
        // The emptiness check uses the trimmed text, but the untrimmed g_SearchText is what gets
        // encoded.
        if (!f_TrimSearchInput(g_SearchText).isEmpty())
            out += QStringLiteral("&keywords=") + f_URLEncode(g_SearchText);
    });
    step([&] {
        if (g_SearchInDesc)
            out += QStringLiteral("&descriptionSearch=true");
    });
    step([&] {
        if (g_SearchCatID > 0)
            out += QStringLiteral("&categoryId=") + QString::number(g_SearchCatID);
    });
    step([&] {
        if (!g_SearchPLZ.isEmpty())
            out += QStringLiteral("&buyerPostalCode=") + f_URLEncode(g_SearchPLZ);
    });
    step([&] { addFilter(out, index, QStringLiteral("Condition"), conditionValues(g_SearchCondition)); });
    step([&] {
        if (g_SearchPriceMin > 0)
            addFilter(out, index, QStringLiteral("MinPrice"), {f_DoubleToText(g_SearchPriceMin)});
    });
    step([&] {
        if (g_SearchPriceMax > 0)
            addFilter(out, index, QStringLiteral("MaxPrice"), {f_DoubleToText(g_SearchPriceMax)});
    });
    step([&] {
        // 1 sends Private; any other non-zero value sends Business.
        if (g_SearchBusinessType != 0)
            addFilter(out, index, QStringLiteral("SellerBusinessType"),
                      {g_SearchBusinessType == 1 ? QStringLiteral("Private") : QStringLiteral("Business")});
    });
    step([&] { addFilter(out, index, QStringLiteral("ListingType"), listingTypeValues()); });
    step([&] {
        if (g_SearchPayPal)
            addFilter(out, index, QStringLiteral("PaymentMethod"), {QStringLiteral("PayPal")});
    });
    step([&] {
        // This depends on the same g_SearchPLZ test as buyerPostalCode, so a distance is sent only
        // together with a postal code.
        if (!g_SearchPLZ.isEmpty())
            addFilter(out, index, QStringLiteral("MaxDistance"), {QString::number(g_SearchDistance)});
    });
    step([&] {
        std::optional<DateValue> from;
        std::optional<DateValue> to;
        // g_SearchNacht wins over g_SearchEndsWithin. Its window runs from the start of tomorrow's
        // PC date to a quarter of a day later, with no g_PCTimeDiff added.
        if (g_SearchNacht) {
            // The night is the coming one on the PC's calendar, whatever eBay's clock says.
            from = datevalue::fromDate(Clock::now().date().addDays(1));
            to = *from + 0.25;
        } else if (g_SearchEndsWithin > 0) {
            to = datevalue::fromDateTime(Clock::now()) + g_PCTimeDiff + g_SearchEndsWithin * kMinuteAsDay;
        }
        if (from)
            addFilter(out, index, QStringLiteral("EndTimeFrom"), {f_GetUTCISODateTime(*from)});
        if (to)
            addFilter(out, index, QStringLiteral("EndTimeTo"), {f_GetUTCISODateTime(*to)});
    });
    step([&] {
        if (g_SearchShipFree)
            addFilter(out, index, QStringLiteral("FreeShippingOnly"), {QStringLiteral("true")});
    });
    step([&] {
        const qint32 v = g_SearchBidsValue;
        std::optional<qint64> minBids;
        std::optional<qint64> maxBids;
        // With v = 5, mode 1 gives MinBids 6, mode 2 gives MinBids 5 and MaxBids 5, and mode 3
        // gives MaxBids 4. The widening to qint64 keeps v + 1 and v - 1 from overflowing at the
        // qint32 limits.
        switch (g_SearchBidsMode) {
        case 1:
            minBids = qint64(v) + 1;
            break;
        case 2:
            minBids = v;
            maxBids = v;
            break;
        case 3:
            maxBids = qint64(v) - 1;
            break;
        default:
            break;
        }
        if (minBids)
            addFilter(out, index, QStringLiteral("MinBids"), {QString::number(*minBids)});
        if (maxBids)
            addFilter(out, index, QStringLiteral("MaxBids"), {QString::number(*maxBids)});
    });
    step([&] {
        const clsCountryPool& countries = *g_CountryPool;
        const bool worldwide = g_SearchLocationID == countries.COUNTRYID_WORLDWIDE();
        // Mode 1 sends LocatedIn, with WorldWide for the worldwide id. Mode 2 sends AvailableTo
        // only for a specific country. Any other mode sends no location filter.
        if (g_SearchLocationOn == 1) {
            addFilter(out, index, QStringLiteral("LocatedIn"),
                      {worldwide ? QStringLiteral("WorldWide") : countries.GetISOCodeByID(g_SearchLocationID)});
        } else if (g_SearchLocationOn == 2 && !worldwide) {
            addFilter(out, index, QStringLiteral("AvailableTo"), {countries.GetISOCodeByID(g_SearchLocationID)});
        }
    });
    return out;
}

QString f_MakeFindingPageRequest(const QString& searchParams, qint32 filterIndex, qint32 pageNumber)
{
    // filterIndex is used unchanged, so it must be the value f_MakeSearchRequestFINDINGAPI left
    // behind; a lower one would repeat an index already in searchParams.
    return searchParams + f_MakeItemFilterParam(filterIndex, QStringLiteral("HideDuplicateItems"), QStringLiteral("true"), -1)
           + QStringLiteral("&outputSelector(0)=SellerInfo&sortOrder=EndTimeSoonest&paginationInput.entriesPerPage=")
           + QString::number(kFindingEntriesPerPage) + QStringLiteral("&paginationInput.pageNumber=")
           + QString::number(pageNumber);
}
