// A Finding search of 100 pages with 100 articles each (10,000 rows) against the loopback
// server, through the real queue, channels, answer checks, parser and result model. Reports
// the wall time of the whole run, the CPU the program's thread spends per page (transfers,
// checks, parsing, rows), and apart from that the CPU per page of loading an answer from its
// bytes and filling the model alone, beside a plain walk of the parser library over the same
// page that reads the same fields into strings, numbers and local times, and the peak resident memory
// of the process. The two sides of that comparison pay for the same things: times converted
// as the program converts them, the allocator in a running program's state, documents let go
// of inside the timing and the records of the round before outside it. Compare the ratio with
// TZ set and unset; the per-item event pump of the parser is part of the program's side.
#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/xml.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsHTMLKeyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/languagemodule.h"
#include "core/languagemodulewriter.h"
#include "core/settings.h"
#include "model/ResultModel.h"
#include "model/findingparser.h"
#include "model/searchpaging.h"
#include "model/searchrunhooks.h"
#include "model/searchstate.h"
#include "support/LoopbackServer.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/dispatch.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kPerPage = 100;
// Julian day numbers of 1 January 1970 and of 30 December 1899.
constexpr qint64 kUnixEpochJulianDay = 2440588;
constexpr qint64 kDateValueEpochJulianDay = 2415019;

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QByteArray findingPage(int page)
{
    QByteArray b = "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse "
                   "xmlns=\"http://www.ebay.com/marketplace/search/v1/services\"><ack>Success</ack>"
                   "<version>1.13.0</version><searchResult count=\"100\">";
    for (int n = 0; n < kPerPage; ++n) {
        const QByteArray no = QByteArray::number(100000000 + page * 1000 + n);
        b += "<item><itemId>" + no + "</itemId><title>Artikel " + no + " mit einem Titel von mittlerer L&#228;nge"
             "</title><globalId>EBAY-DE</globalId><primaryCategory><categoryId>9355</categoryId></primaryCategory>"
             "<galleryURL>http://thumbs.example/" + no + ".jpg</galleryURL><postalCode>10115</postalCode>"
             "<sellerInfo><sellerUserName>verkaeufer" + no.right(3) + "</sellerUserName><feedbackScore>1234"
             "</feedbackScore><positiveFeedbackPercent>99.5</positiveFeedbackPercent></sellerInfo>"
             "<shippingInfo><shippingServiceCost currencyId=\"EUR\">4.9</shippingServiceCost><shippingType>Flat"
             "</shippingType></shippingInfo><sellingStatus><currentPrice currencyId=\"EUR\">" + QByteArray::number(n)
             + ".50</currentPrice><bidCount>3</bidCount></sellingStatus><listingInfo><bestOfferEnabled>false"
             "</bestOfferEnabled><buyItNowAvailable>false</buyItNowAvailable><startTime>2026-12-01T10:00:00.000Z"
             "</startTime><endTime>2026-12-2" + no.right(1) + "T1" + no.right(1) + ":00:00.000Z</endTime>"
             "<listingType>Auction</listingType></listingInfo><condition><conditionId>3000</conditionId>"
             "</condition></item>";
    }
    return b + "</searchResult><paginationOutput><pageNumber>" + QByteArray::number(page)
           + "</pageNumber><entriesPerPage>100</entriesPerPage><totalPages>100</totalPages><totalEntries>10000"
             "</totalEntries></paginationOutput></findItemsAdvancedResponse>";
}

// A language module whose Finding address lies on the loopback server.
bool installModule(const LoopbackServer& server)
{
    const QString source = QStringLiteral(
        "sm_version=7\n"
        "program_version=<major>4</major><minor>1</minor><revision>0</revision>\n"
        "[body]\n"
        "currency_list=3,Euro,EUR,&euro;,EUR,EUR,1,77\n"
        "country_list=1,Deutschland,DE,eu\n"
        "siteid_list=Germany,77,eBay Deutschland,DE,https://www.ebay.de,3,true,EBAY-DE\n"
        "12=26^appKob-1\n"
        "19=26^https://svcs.ebay.com/services/search/FindingService/v1\n");
    SMWriterOptions options;
    options.rebaseUrl = server.url(QString());
    const QString text = f_BuildSMFromSource(source, options);
    QFile f(g_SMFile);
    if (text.isEmpty() || !f.open(QIODevice::WriteOnly))
        return false;
    f.write(cp1252::encode(text));
    f.close();
    g_HTMLKeyPool->Reset();
    (*g_CurrencyPool).Reset();
    (*g_CountryPool).Reset();
    (*g_SiteIDPool).Reset();
    return f_ReadSM();
}

void BM_FindingSearch100Pages(benchmark::State& state)
{
    QTemporaryDir dir;
    g_DataPath = dir.path() + QStringLiteral("/");
    g_SMFile = g_DataPath + QStringLiteral("kobsm4.lng");
    g_InetLog = false;
    g_HtmlLog = false;
    g_InetTimeout = 30;
    g_UseProxy = false;
    g_SMCheckPending = false;
    g_SearchText = QStringLiteral("lampe");
    g_DLbuffer.resetForTests();
    LoopbackServer server;
    if (!installModule(server)) {
        state.SkipWithError("no module");
        return;
    }
    QList<QByteArray> pages;
    for (int p = 1; p <= kPages; ++p)
        pages << findingPage(p);
    server.respond("/svcs.ebay.com/services/search/FindingService/v1", [pages](const LoopbackRequest& r) {
        static const QRegularExpression re(QStringLiteral("paginationInput\\.pageNumber=(\\d+)"));
        const int page = re.match(QString::fromLatin1(r.query)).captured(1).toInt();
        return LoopbackResponse::ok(pages.value(page - 1), "text/xml;charset=UTF-8");
    });
    auto engine = std::make_unique<TransferEngine>();
    engine->setChannels(std::make_unique<HTTPChannelPool>());
    ResultModel grid;
    SearchRunHooks hooks;
    hooks.grid = &grid;
    setSearchRunHooks(hooks);

    double threadCpu = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        qint32 hits = 0;
        s_PutSearchRequestFINDINGAPI(hits);
        threadCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        rows += hits;
    }
    state.counters["rows_per_run"] = double(rows) / double(state.iterations());
    state.counters["thread_cpu_ms_per_page"] = threadCpu * 1000.0 / double(state.iterations() * kPages);
    state.counters["peak_rss_mb"] = peakMegabytes();
    setSearchRunHooks(SearchRunHooks{});
    engine.reset();
    g_DLbuffer.resetForTests();
}
BENCHMARK(BM_FindingSearch100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the parse and fill compare with: the parser library over the page's bytes, each item's
// fields read in one pass over its elements into a plain record.
struct PlainItem {
    QString itemId, title, globalId, currency, country, listingType, subtitle, shippingType, picture, postalCode,
        seller, conditionId, conditionName;
    double price = 0, converted = 0, buyItNow = 0, shipping = 0, percent = 0;
    qint32 bids = 0, feedback = 0, category1 = 0, category2 = 0;
    double start = 0, end = 0;
    bool payPal = false, bestOffer = false, buyItNowAvailable = false;
};

bool is(const pugi::xml_node& n, const char* name)
{
    return std::strcmp(n.name(), name) == 0;
}

QString text(const pugi::xml_node& n)
{
    return QString::fromUtf8(n.child_value());
}

// "2026-12-01T10:00:00.000Z" as a local date value (days since 30.12.1899), converted as
// the program converts its stamps: the C library's local time of the instant, without Qt's
// zone lookup, which reads the zone file again on every call when TZ is not set and would
// make the walk pay for what the program does not.
double localTime(const char* s)
{
    const auto field = [s](int at, int digits) {
        int v = 0;
        for (int i = 0; i < digits; ++i)
            v = v * 10 + (s[at + i] - '0');
        return v;
    };
    if (std::strlen(s) < 19)
        return 0;
    const qint64 days = QDate(field(0, 4), field(5, 2), field(8, 2)).toJulianDay() - kUnixEpochJulianDay;
    const time_t instant = time_t(days * 86400 + field(11, 2) * 3600 + field(14, 2) * 60 + field(17, 2));
    tm local{};
    if (!localtime_r(&instant, &local))
        return 0;
    const qint64 localDays =
        QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).toJulianDay() - kDateValueEpochJulianDay;
    return double(localDays) + double(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

void readPlainItem(const pugi::xml_node& item, PlainItem& r)
{
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (is(c, "itemId")) {
            r.itemId = text(c);
        } else if (is(c, "title")) {
            r.title = text(c);
        } else if (is(c, "globalId")) {
            r.globalId = text(c);
        } else if (is(c, "subtitle")) {
            r.subtitle = text(c);
        } else if (is(c, "country")) {
            r.country = text(c);
        } else if (is(c, "postalCode")) {
            r.postalCode = text(c);
        } else if (is(c, "galleryURL") || is(c, "galleryPlusPictureURL")) {
            r.picture = text(c);
        } else if (is(c, "paymentMethod")) {
            r.payPal = r.payPal || std::strcmp(c.child_value(), "PayPal") == 0;
        } else if (is(c, "primaryCategory")) {
            r.category1 = std::atoi(c.child_value("categoryId"));
        } else if (is(c, "secondaryCategory")) {
            r.category2 = std::atoi(c.child_value("categoryId"));
        } else if (is(c, "sellerInfo")) {
            r.seller = QString::fromUtf8(c.child_value("sellerUserName"));
            r.feedback = std::atoi(c.child_value("feedbackScore"));
            r.percent = std::strtod(c.child_value("positiveFeedbackPercent"), nullptr);
        } else if (is(c, "shippingInfo")) {
            r.shipping = std::strtod(c.child_value("shippingServiceCost"), nullptr);
            r.shippingType = QString::fromUtf8(c.child_value("shippingType"));
        } else if (is(c, "sellingStatus")) {
            const pugi::xml_node price = c.child("currentPrice");
            r.price = std::strtod(price.child_value(), nullptr);
            r.currency = QString::fromUtf8(price.attribute("currencyId").value());
            r.converted = std::strtod(c.child_value("convertedCurrentPrice"), nullptr);
            r.bids = std::atoi(c.child_value("bidCount"));
        } else if (is(c, "listingInfo")) {
            r.start = localTime(c.child_value("startTime"));
            r.end = localTime(c.child_value("endTime"));
            r.buyItNow = std::strtod(c.child_value("buyItNowPrice"), nullptr);
            r.listingType = QString::fromUtf8(c.child_value("listingType"));
            r.buyItNowAvailable = std::strcmp(c.child_value("buyItNowAvailable"), "true") == 0;
            r.bestOffer = std::strcmp(c.child_value("bestOfferEnabled"), "true") == 0;
        } else if (is(c, "condition")) {
            r.conditionId = QString::fromUtf8(c.child_value("conditionId"));
            r.conditionName = QString::fromUtf8(c.child_value("conditionDisplayName"));
        }
    }
}

// The plain walk over a page: the items in plain records.
bool plainWalk(const QByteArray& page, std::vector<PlainItem>& rows)
{
    rows.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(page.constData(), std::size_t(page.size())))
        return false;
    const pugi::xml_node result = doc.child("findItemsAdvancedResponse").child("searchResult");
    for (pugi::xml_node item = result.child("item"); item; item = item.next_sibling("item")) {
        rows.emplace_back();
        readPlainItem(item, rows.back());
    }
    return true;
}

// Loading one page of 100 articles from its bytes as received and writing them into prepared
// rows, as the run does, and in turn with it, so that both meet the same load of the machine,
// the plain walk over the same page. The time is that of the load and fill; the counters give the plain walk's and
// the ratio of the two, all in CPU time of the thread.
void BM_ParseAndFillPage(benchmark::State& state)
{
    QTemporaryDir dir;
    g_DataPath = dir.path() + QStringLiteral("/");
    g_SMFile = g_DataPath + QStringLiteral("kobsm4.lng");
    LoopbackServer server;
    if (!installModule(server)) {
        state.SkipWithError("no module");
        return;
    }
    const QByteArray bytes = findingPage(1);
    const QString kHeaders = QStringLiteral("Content-Type: text/xml;charset=UTF-8\r\n");
    ResultModel grid;
    FindingResultGrid g;
    g.isListed = [&grid](const QString& no) { return grid.f_GetRowByKey(no) > 0; };
    g.writeRow = [&grid](const tArticle& a, qint32 row) {
        grid.s_DisplayArticleDataInGrid(row, a);
        return true;
    };
    g.showListed = [](qint32, qint32) {};
    std::vector<PlainItem> plainRows;
    // The walk reads the times as the program does, or it would not be the same work.
    if (!plainWalk(bytes, plainRows) || plainRows.empty()
        || plainRows.front().end != f_GetAPIDateTime(QStringLiteral("2026-12-20T10:00:00.000Z")).value_or(-1)) {
        state.SkipWithError("plain walk reads times otherwise than the program");
        return;
    }
    double fillSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        // The run prepares the rows of a whole search at once, not per page, and neither side
        // is timed for letting go of the records of the round before; each is timed for
        // letting go of its document.
        grid.clear();
        grid.setRedraw(false);
        grid.setRowCount(kPerPage);
        plainRows.clear();
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        {
            XmlDocument doc;
            // As the program takes an answer: the dispatch decodes its bytes into the record's
            // text, the check parses the bytes themselves where they are that text's UTF-8.
            QByteArray utf8;
            const QString site = f_DecodeAnswer(bytes, kHeaders, false, &utf8);
            const bool ok = utf8.isEmpty() ? doc.loadXML(site) : doc.loadUtf8(utf8);
            if (!ok) {
                state.SkipWithError("page does not parse");
                return;
            }
            qint32 hits = 0;
            s_PutSearchResponseResultFINDINGAPI(doc, kPerPage, hits, g);
            benchmark::DoNotOptimize(hits);
        }
        const double t1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!plainWalk(bytes, plainRows) || plainRows.size() != size_t(kPerPage)) {
            state.SkipWithError("plain walk found no page");
            return;
        }
        benchmark::DoNotOptimize(plainRows.data());
        const double t2 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        state.SetIterationTime(t1 - t0);
        fillSeconds += t1 - t0;
        plainSeconds += t2 - t1;
    }
    state.counters["plain_walk_ms"] = plainSeconds * 1000.0 / double(state.iterations());
    state.counters["ratio_to_plain_walk"] = plainSeconds > 0 ? fillSeconds / plainSeconds : 0;
    state.counters["peak_rss_mb"] = peakMegabytes();
}
BENCHMARK(BM_ParseAndFillPage)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // A running program has long freed a large block or two (answer texts, pictures), which
    // raises the allocator's thresholds for handing memory back to the system; a fresh bench
    // process has not, and whichever side of a comparison frees its document last would be
    // timed for the page faults of that give-back instead of its work. One large block freed
    // puts both in the running program's state.
    void* block = std::malloc(8 * 1024 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
