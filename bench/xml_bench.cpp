// Parsing one page of a Finding API search answer (about 170 KB) and reading every
// item's values the way the result parser does. Beside the layer's load stands pugixml's own
// load of the same page, so the cost of the layer's checks shows as the ratio of the two.
#include "common/xml.h"
#include "common/xmlgetters.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>

namespace {

// About 170 KB, the size of a full page of a real answer.
constexpr int kItems = 87;

QString makeAnswerPage(int items)
{
    QString s = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-8'?>"
        "<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
        "<ack>Success</ack><version>1.13.0</version><timestamp>2024-07-15T04:00:00.000Z</timestamp>"
        "<searchResult count=\"%1\">").arg(items);
    for (int i = 0; i < items; ++i) {
        const QString id = QString::number(110000000000LL + i);
        s += QStringLiteral(
                 "<item><itemId>%1</itemId><title>Original Fahrrad Damen 28 Zoll Nr. %2 &amp; Zubehör, sehr gut</title>"
                 "<subtitle>Abholung oder Versand</subtitle><globalId>EBAY-DE</globalId>"
                 "<primaryCategory><categoryId>30745</categoryId><categoryName>Damenräder</categoryName></primaryCategory>"
                 "<galleryURL>https://thumbs.example.invalid/pict/%1_1.jpg</galleryURL>"
                 "<viewItemURL>https://www.example.invalid/itm/Original-Fahrrad-Damen-28-Zoll-/%1</viewItemURL>"
                 "<paymentMethod>PayPal</paymentMethod><paymentMethod>MoneyXferAccepted</paymentMethod>"
                 "<autoPay>false</autoPay><postalCode>10115</postalCode><location>Berlin,Deutschland</location>"
                 "<country>DE</country>"
                 "<shippingInfo><shippingServiceCost currencyId=\"EUR\">4.99</shippingServiceCost>"
                 "<shippingType>Flat</shippingType><shipToLocations>Worldwide</shipToLocations>"
                 "<expeditedShipping>false</expeditedShipping><oneDayShippingAvailable>false</oneDayShippingAvailable>"
                 "<handlingTime>3</handlingTime></shippingInfo>"
                 "<sellingStatus><currentPrice currencyId=\"EUR\">%3.50</currentPrice>"
                 "<convertedCurrentPrice currencyId=\"EUR\">%3.50</convertedCurrentPrice>"
                 "<bidCount>%4</bidCount><sellingState>Active</sellingState><timeLeft>P0DT1H%5M12S</timeLeft>"
                 "</sellingStatus>"
                 "<listingInfo><bestOfferEnabled>false</bestOfferEnabled><buyItNowAvailable>false</buyItNowAvailable>"
                 "<startTime>2024-07-08T04:00:00.000Z</startTime><endTime>2024-07-15T05:%5:12.000Z</endTime>"
                 "<listingType>Auction</listingType><gift>false</gift><watchCount>%4</watchCount></listingInfo>"
                 "<returnsAccepted>true</returnsAccepted>"
                 "<condition><conditionId>3000</conditionId><conditionDisplayName>Gebraucht</conditionDisplayName></condition>"
                 "<isMultiVariationListing>false</isMultiVariationListing><topRatedListing>false</topRatedListing>"
                 "<sellerInfo><sellerUserName>verkaeufer_%2</sellerUserName><feedbackScore>%6</feedbackScore>"
                 "<positiveFeedbackPercent>99.8</positiveFeedbackPercent><feedbackRatingStar>Turquoise</feedbackRatingStar>"
                 "<topRatedSeller>false</topRatedSeller></sellerInfo>"
                 "</item>")
                 .arg(id)
                 .arg(i)
                 .arg(10 + i)
                 .arg(i % 17)
                 .arg(10 + i % 50)
                 .arg(100 + 7 * i);
    }
    s += QStringLiteral("</searchResult><paginationOutput><pageNumber>1</pageNumber><entriesPerPage>%1</entriesPerPage>"
                        "<totalPages>12</totalPages><totalEntries>1187</totalEntries></paginationOutput>"
                        "<itemSearchURL>https://www.example.invalid/sch/i.html?_nkw=fahrrad</itemSearchURL>"
                        "</findItemsAdvancedResponse>")
             .arg(items);
    return s;
}

const QString& page()
{
    static const QString p = makeAnswerPage(kItems);
    return p;
}

void BM_LoadAnswerPage(benchmark::State& state)
{
    const QString& text = page();
    for (auto _ : state) {
        XmlDocument doc;
        if (!doc.loadXML(text))
            state.SkipWithError("page does not parse");
        benchmark::DoNotOptimize(doc.documentElement().isNull());
    }
    state.counters["KB"] = double(text.toUtf8().size()) / 1024.0;
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_LoadAnswerPage)->Unit(benchmark::kMicrosecond);

// The parser library alone on the page's UTF-8 bytes, with its default options.
void BM_LoadAnswerPagePugixml(benchmark::State& state)
{
    const QByteArray utf8 = page().toUtf8();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
            state.SkipWithError("page does not parse");
        benchmark::DoNotOptimize(doc.document_element().empty());
    }
    state.counters["KB"] = double(utf8.size()) / 1024.0;
    state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_LoadAnswerPagePugixml)->Unit(benchmark::kMicrosecond);

void BM_LoadAndReadAnswerPage(benchmark::State& state)
{
    static const QString paths[] = {
        "itemId", "title", "subtitle", "primaryCategory/categoryId", "galleryURL", "viewItemURL", "location", "country",
        "shippingInfo/shippingServiceCost", "shippingInfo/shippingType", "sellingStatus/currentPrice",
        "sellingStatus/bidCount", "listingInfo/startTime", "listingInfo/endTime", "listingInfo/listingType",
        "listingInfo/buyItNowAvailable", "condition/conditionId", "sellerInfo/sellerUserName",
        "sellerInfo/feedbackScore", "sellerInfo/positiveFeedbackPercent", "sellerInfo/topRatedSeller",
        "listingInfo/buyItNowPrice", "paymentMethod"};
    const QString& text = page();
    qsizetype chars = 0;
    for (auto _ : state) {
        XmlDocument doc;
        doc.loadXML(text);
        const XmlNodeList items = doc.getElementsByTagName("item");
        for (int i = 0; i < items.length(); ++i) {
            for (const QString& p : paths)
                chars += f_GetXMLListItemText(items, p, i).size();
            chars += f_GetXMLAttributeValue(items.item(i).selectSingleNode("sellingStatus/currentPrice"), "currencyId").size();
        }
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadAndReadAnswerPage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // A running program has long freed a large block or two (answer texts, pictures), which
    // raises the allocator's thresholds for handing memory back to the system; a fresh bench
    // process has not, and would time the page faults of that give-back instead of the loads.
    // One large block freed puts both loads in the running program's state.
    void* block = std::malloc(8 * 1024 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
