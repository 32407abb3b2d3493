// The demo eBay of the loopback server (tools/kobdemoserver), asked over plain HTTP as the
// program asks it: Finding pages, GetItem, GetCategories and pictures. The pages must also pass
// the program's own Finding parser without a single field error.
#include "common/cp1252.h"
#include "common/xml.h"
#include "common/xmlgetters.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/findingparser.h"
#include "model/searchstate.h"
#include "common/clsWatch.h"
#include "support/DemoCatalogue.h"
#include "support/LoopbackServer.h"

#include "lookuptables.h"

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

namespace {

// Both services are served on the one loopback port, under paths that begin with the public host
// names. Every Trading call below posts to kTradingPath and differs only in its call-name header
// and body.
const QByteArray kFindingPath = "/svcs.ebay.com/services/search/FindingService/v1";
const QByteArray kTradingPath = "/api.ebay.com/ws/api.dll";

// One HTTP reply, cut down to what the tests compare. status reads 0 when the reply carries no
// HTTP status, for instance when the 30-second guard ended the wait.
struct Answer {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

class DemoServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A port of 0 means the server is not listening and every request would fail, so the test
        // stops here. The catalogue gets the server's root URL before it is installed; the parser
        // test expects ThumbURL to start with this server's address.
        ASSERT_NE(server.port(), 0);
        catalogue.setBaseUrl(server.url(QString()));
        catalogue.installOn(server);
    }

    // Sends a GET when no call name is given. Otherwise it posts body as text/xml with the call
    // name in X-EBAY-API-CALL-NAME. A local event loop runs until the reply finishes, so each test
    // reads a complete answer in sequence.
    Answer request(const QString& pathAndQuery, const QByteArray& callName = QByteArray(),
                   const QByteArray& body = QByteArray())
    {
        QNetworkRequest req{QUrl(server.url(pathAndQuery))};
        QNetworkReply* reply = nullptr;
        if (callName.isEmpty()) {
            reply = manager.get(req);
        } else {
            req.setRawHeader("X-EBAY-API-CALL-NAME", callName);
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml"));
            reply = manager.post(req, body);
        }
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Only so that a broken server cannot hang the test; no time is measured.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        // The loop ends either on finished or on the timer. If the timer ends it, the reply is
        // still unfinished and the expectations fail instead of the test hanging.
        loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        a.body = reply->readAll();
        // deleteLater rather than delete, because the reply has just emitted finished; it is freed
        // once an event loop runs again.
        reply->deleteLater();
        return a;
    }

    // A Finding page as the program asks for it (REST payload after the call's own parameters).
    XmlDocument findingPage(const QString& payload)
    {
        // The payload starts with '&', so REST-PAYLOAD stays an empty flag and the search
        // parameters follow it, as in …REST-PAYLOAD&keywords=lego&paginationInput.pageNumber=1.
        const Answer a = request(QString::fromLatin1(kFindingPath) +
                                 QStringLiteral("?OPERATION-NAME=findItemsAdvanced&SERVICE-VERSION=1.13.0"
                                                "&RESPONSE-DATA-FORMAT=XML&GLOBAL-ID=EBAY-DE"
                                                "&X-EBAY-SOA-MESSAGE-ENCODING=ISO-8859-1&REST-PAYLOAD") +
                                 payload);
        // EXPECT rather than ASSERT, because this helper returns a value and gtest's ASSERT needs
        // a void function.
        EXPECT_EQ(a.status, 200);
        XmlDocument doc;
        // Finding answers are taken byte for byte, as the transfer engine does.
        EXPECT_TRUE(doc.loadXML(cp1252::decode(a.body)));
        return doc;
    }

    // Text of item 0 among the elements at a slash path such as paginationOutput/totalEntries.
    // Callers convert it with toInt, which gives 0 for empty text.
    static QString text(const XmlDocument& doc, const char* path)
    {
        return f_GetXMLListItemText(doc.getElementsByTagName(QString::fromLatin1(path)), QString(), 0);
    }
    // Article numbers of every searchResult/item, in document order. The paging test joins them
    // across pages, so this order is what its end-time check compares.
    static QStringList itemIds(const XmlDocument& doc)
    {
        QStringList ids;
        const XmlNodeList items = doc.getElementsByTagName(QStringLiteral("searchResult/item"));
        for (qint32 i = 0; i < items.length(); ++i)
            ids << f_GetXMLNodeTextByIndex(items.item(i), QStringLiteral("itemId"), 0);
        return ids;
    }

    LoopbackServer server;
    // The catalogue gets a fixed UTC instant rather than the current time, so what the tests
    // derive from it does not depend on when they run.
    DemoCatalogue catalogue{QDateTime(QDate(2026, 12, 12), QTime(15, 0), QTimeZone::utc())};
    QNetworkAccessManager manager;
};

// Expected paging for one page size. Every case implies the same 360 articles (3×100+60, 7×50+10,
// 14×25+10), which the test checks against catalogue.articles().size().
struct PagingCase {
    int perPage;
    int totalPages;
    int lastPageItems;
};

class DemoServerPaging : public DemoServer, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(DemoServerPaging, EveryArticleComesOnceOverThePagesSoonestEndFirst)
{
    const PagingCase& c = GetParam();
    const int total = int(catalogue.articles().size());
    QStringList all;
    // One page past the last is fetched too. It must still report its number and the totals but
    // hold no items, which the 0 in expected covers.
    for (int page = 1; page <= c.totalPages + 1; ++page) {
        const XmlDocument doc = findingPage(
            QStringLiteral("&keywords=&outputSelector(0)=SellerInfo&sortOrder=EndTimeSoonest"
                           "&paginationInput.entriesPerPage=%1&paginationInput.pageNumber=%2")
                .arg(c.perPage)
                .arg(page));
        EXPECT_EQ(text(doc, "ack"), QStringLiteral("Success"));
        EXPECT_EQ(text(doc, "paginationOutput/pageNumber").toInt(), page);
        EXPECT_EQ(text(doc, "paginationOutput/totalEntries").toInt(), total);
        EXPECT_EQ(text(doc, "paginationOutput/totalPages").toInt(), c.totalPages);
        const QStringList ids = itemIds(doc);
        const int expected = page < c.totalPages ? c.perPage : page == c.totalPages ? c.lastPageItems : 0;
        EXPECT_EQ(ids.size(), expected) << "page " << page;
        all << ids;
    }
    // Over all pages each article comes exactly once: the id count equals the total and the set of
    // ids is just as large. Neighbouring ids must then have non-decreasing end times, so the
    // EndTimeSoonest order also holds across page boundaries.
    ASSERT_EQ(all.size(), total);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), total);
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LE(catalogue.article(all[i - 1])->endUtc, catalogue.article(all[i])->endUtc);
}

INSTANTIATE_TEST_SUITE_P(PageSizes, DemoServerPaging,
                         ::testing::Values(PagingCase{100, 4, 60}, PagingCase{50, 8, 10}, PagingCase{25, 15, 10}));

TEST_F(DemoServer, KeywordsAndCategorySelectTheArticles)
{
    // The expected count is taken from the catalogue itself: titles with LEGO and without Duplo.
    // The server's total must equal it.
    int lego = 0;
    for (const DemoArticle& a : catalogue.articles())
        if (a.title.contains(QLatin1String("LEGO")) && !a.title.contains(QLatin1String("Duplo")))
            ++lego;
    ASSERT_GT(lego, 0);
    // In the query string '+' is a space and the leading '-' excludes the word, so the request
    // asks for lego but not duplo.
    const XmlDocument doc = findingPage(QStringLiteral("&keywords=lego+-duplo&paginationInput.entriesPerPage=100"
                                                       "&paginationInput.pageNumber=1"));
    EXPECT_EQ(text(doc, "paginationOutput/totalEntries").toInt(), lego);
    for (const QString& id : itemIds(doc)) {
        EXPECT_TRUE(catalogue.article(id)->title.contains(QLatin1String("LEGO"), Qt::CaseInsensitive));
        EXPECT_FALSE(catalogue.article(id)->title.contains(QLatin1String("Duplo"), Qt::CaseInsensitive));
    }

    // A main category takes in its subcategories; umlauts come as the program encodes them.
    const XmlDocument cameras = findingPage(QStringLiteral("&keywords=&categoryId=625&paginationInput.pageNumber=1"));
    const XmlDocument lenses = findingPage(QStringLiteral("&keywords=&categoryId=3323&paginationInput.pageNumber=1"));
    // The main category's total must exceed the subcategory's, which only holds if the main
    // category also counts its subcategories' articles.
    EXPECT_GT(text(cameras, "paginationOutput/totalEntries").toInt(), text(lenses, "paginationOutput/totalEntries").toInt());
    EXPECT_GT(text(lenses, "paginationOutput/totalEntries").toInt(), 0);
    // %E4 is ä as a single Latin-1/CP1252 byte, matching the ISO-8859-1 message encoding the
    // request announces. Each hit must carry Käthe, and at least one must come back.
    const XmlDocument umlaut = findingPage(QStringLiteral("&keywords=k%E4the&paginationInput.pageNumber=1"));
    for (const QString& id : itemIds(umlaut))
        EXPECT_TRUE(catalogue.article(id)->title.contains(QStringLiteral("Käthe")));
    EXPECT_GT(itemIds(umlaut).size(), 0);
}

// The searches the README suggests for a first try must each fill the list.
TEST_F(DemoServer, EverySearchTheReadmeSuggestsFindsArticles)
{
    for (const char* keywords : {"lego", "kamera", "automatik"}) {
        const XmlDocument doc = findingPage(QStringLiteral("&keywords=%1&paginationInput.pageNumber=1").arg(QLatin1String(keywords)));
        EXPECT_GT(itemIds(doc).size(), 0) << keywords;
    }
    // The one it gives to show paging and Stop fills several pages.
    const XmlDocument paged = findingPage(QStringLiteral("&keywords=e&paginationInput.pageNumber=1"));
    EXPECT_GE(text(paged, "paginationOutput/totalPages").toInt(), 3);
}

TEST_F(DemoServer, ThePagesPassTheProgramsFindingParserWithoutFieldErrors)
{
    // fillLookupTables registers the currencies and countries the parser resolves. The results of
    // the extra Add calls are ignored.
    modeltest::fillLookupTables();
    // The catalogue's Swiss and Austrian articles need their currency and countries.
    (void)g_CurrencyPool->Add(6, QStringLiteral("Schweizer Franken"), QStringLiteral("CHF"), QStringLiteral("CHF"),
                              QStringLiteral("CHF"), QStringLiteral("CHF"), 1.04, 193);
    (void)g_CountryPool->Add(2, QStringLiteral("Österreich"), QStringLiteral("AT"), QStringLiteral("eu"));
    (void)g_CountryPool->Add(3, QStringLiteral("Schweiz"), QStringLiteral("CH"), QStringLiteral("efta"));
    // The parser reads the watch list, the error pool, the cancel flag and the shipping switch,
    // all of them globals, so each is reset before the pages are fed in.
    g_Watch.resetForTests();
    g_ErrorPool->Clear();
    g_UserCancel = false;
    g_SearchIncludeShipping = false;

    std::map<qint32, tArticle> rows;
    FindingResultGrid grid;
    // These stand in for the result table: isListed scans the stored rows by article number,
    // writeRow keeps every row it is given, and showListed ignores progress.
    grid.isListed = [&](const QString& no) {
        for (const auto& [row, a] : rows)
            if (a.ArticleNo == no)
                return true;
        return false;
    };
    grid.writeRow = [&](const tArticle& a, qint32 row) {
        rows[row] = a;
        return true;
    };
    grid.showListed = [](qint32, qint32) {};

    // total serves as the row limit and equals the article count, so the limit never cuts the run.
    // hits carries over all four pages and ends as the number of rows written; with 360 articles
    // the fourth page holds 60.
    const int total = int(catalogue.articles().size());
    qint32 hits = 0;
    for (int page = 1; page <= 4; ++page) {
        const XmlDocument doc = findingPage(QStringLiteral("&paginationInput.entriesPerPage=100&paginationInput.pageNumber=%1").arg(page));
        s_PutSearchResponseResultFINDINGAPI(doc, total, hits, grid);
    }
    EXPECT_EQ(hits, total);
    // No error entry means every field of every catalogue article passed the parser's checks.
    EXPECT_EQ(g_ErrorPool->Count(), 0);
    const DemoArticle& first = catalogue.articles().front();
    const tArticle* parsed = nullptr;
    for (const auto& [row, a] : rows)
        if (a.ArticleNo == first.itemId)
            parsed = &a;
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->ArticleName, first.title);
    EXPECT_EQ(parsed->Seller, first.seller);
    EXPECT_TRUE(parsed->ThumbURL.startsWith(server.url(QStringLiteral("/i.ebayimg.com/"))));
    // The search's shipping costs (in euro) read as the article's own, the amount a refresh
    // reads from GetItem: the cost does not change when the article is refreshed.
    int foreign = 0;
    // Only Flat shipping is compared. The 0.006 tolerance allows for rounding to cents. foreign
    // must be above zero so that at least one non-euro article goes through the conversion.
    for (const auto& [row, a] : rows) {
        const DemoArticle* d = catalogue.article(a.ArticleNo);
        ASSERT_NE(d, nullptr);
        if (d->shippingType != QLatin1String("Flat"))
            continue;
        if (d->currency != QLatin1String("EUR"))
            ++foreign;
        EXPECT_NEAR(a.ShippingCost, d->shipping, 0.006) << d->itemId.toStdString() << " " << d->currency.toStdString();
    }
    EXPECT_GT(foreign, 0);
    // Reset again, so later tests do not see this run's watch list or errors.
    g_Watch.resetForTests();
    g_ErrorPool->Clear();
}

TEST_F(DemoServer, GetItemAnswersByIdAndRefusesAnUnknownOne)
{
    // Article 17 is taken only by position. Its id is put into the request as Latin-1 bytes.
    const DemoArticle& a = catalogue.articles()[17];
    const Answer known = request(QString::fromLatin1(kTradingPath), "GetItem",
                                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                                 "<ItemID>" + a.itemId.toLatin1() + "</ItemID><DetailLevel>ItemReturnAttributes</DetailLevel></GetItemRequest>");
    ASSERT_EQ(known.status, 200);
    XmlDocument doc;
    // Trading answers are decoded as UTF-8, whereas Finding pages are read as CP1252 bytes.
    ASSERT_TRUE(doc.loadXML(QString::fromUtf8(known.body)));
    EXPECT_EQ(text(doc, "Ack"), QStringLiteral("Success"));
    EXPECT_EQ(text(doc, "Item/ItemID"), a.itemId);
    EXPECT_EQ(text(doc, "Item/Title"), a.title);
    EXPECT_EQ(text(doc, "Item/Currency"), a.currency);
    // The currency sits in an attribute, which text() does not read, so the raw body is searched
    // for the element's opening tag instead.
    EXPECT_TRUE(known.body.contains("<ShippingServiceCost currencyID=\"" + a.currency.toLatin1() + "\">"));
    EXPECT_FALSE(text(doc, "Item/ListingDetails/EndTime").isEmpty());
    EXPECT_FALSE(text(doc, "Item/SellingStatus/CurrentPrice").isEmpty());

    // An id that is not in the catalogue must still give well-formed XML, with Ack Failure and
    // error code 17.
    const Answer unknown = request(QString::fromLatin1(kTradingPath), "GetItem", "<GetItemRequest><ItemID>1</ItemID></GetItemRequest>");
    XmlDocument failure;
    ASSERT_TRUE(failure.loadXML(QString::fromUtf8(unknown.body)));
    EXPECT_EQ(text(failure, "Ack"), QStringLiteral("Failure"));
    EXPECT_EQ(text(failure, "Errors/ErrorCode"), QStringLiteral("17"));
}

TEST_F(DemoServer, GetCategoriesGivesVersionMainCategoriesAndSubtrees)
{
    XmlDocument version;
    // Without a DetailLevel the answer is checked only for the category version.
    ASSERT_TRUE(version.loadXML(QString::fromUtf8(
        request(QString::fromLatin1(kTradingPath), "GetCategories", "<CategorySiteID>77</CategorySiteID>").body)));
    EXPECT_EQ(text(version, "CategoryVersion").toInt(), DemoCatalogue::kCategoryVersion);

    XmlDocument mains;
    ASSERT_TRUE(mains.loadXML(QString::fromUtf8(
        request(QString::fromLatin1(kTradingPath), "GetCategories",
                "<CategorySiteID>77</CategorySiteID><DetailLevel>ReturnAll</DetailLevel><LevelLimit>1</LevelLimit>")
            .body)));
    const XmlNodeList mainNodes = mains.getElementsByTagName(QStringLiteral("CategoryArray/Category"));
    // LevelLimit 1 with ReturnAll gives the main categories. CategoryCount must agree with the
    // nodes actually sent, eight here.
    EXPECT_EQ(text(mains, "CategoryCount").toInt(), mainNodes.length());
    EXPECT_EQ(mainNodes.length(), 8);

    XmlDocument toys;
    // CategoryParent 220 asks for that category with its subtree: four nodes in all, that is, the
    // parent and three below it.
    ASSERT_TRUE(toys.loadXML(QString::fromUtf8(
        request(QString::fromLatin1(kTradingPath), "GetCategories",
                "<CategorySiteID>77</CategorySiteID><CategoryParent>220</CategoryParent><DetailLevel>ReturnAll</DetailLevel>")
            .body)));
    const XmlNodeList toyNodes = toys.getElementsByTagName(QStringLiteral("CategoryArray/Category"));
    ASSERT_EQ(toyNodes.length(), 4);
    EXPECT_EQ(text(toys, "CategoryCount").toInt(), 4);
    // The requested main category comes first, its subcategories name it as parent.
    EXPECT_EQ(f_GetXMLNodeTextByIndex(toyNodes.item(0), QStringLiteral("CategoryID"), 0), QStringLiteral("220"));
    EXPECT_EQ(f_GetXMLNodeTextByIndex(toyNodes.item(1), QStringLiteral("CategoryParentID"), 0), QStringLiteral("220"));
    EXPECT_EQ(f_GetXMLNodeTextByIndex(toyNodes.item(1), QStringLiteral("CategoryName"), 0), QStringLiteral("LEGO"));
}

TEST_F(DemoServer, PicturesAreRealImagesAndUnknownAddressesAreNotFound)
{
    const QString id = catalogue.articles()[3].itemId;
    // Picture addresses are built from the article id, with a folder per kind. Both the type
    // header and the decoded image must match the extension.
    const Answer thumb = request(QStringLiteral("/i.ebayimg.com/thumbs/") + id + QStringLiteral(".jpg"));
    EXPECT_EQ(thumb.contentType, QByteArray("image/jpeg"));
    EXPECT_FALSE(QImage::fromData(thumb.body, "JPEG").isNull());
    const Answer plus = request(QStringLiteral("/i.ebayimg.com/plus/") + id + QStringLiteral(".png"));
    EXPECT_EQ(plus.contentType, QByteArray("image/png"));
    EXPECT_FALSE(QImage::fromData(plus.body, "PNG").isNull());
    // An id that is not in the catalogue and a path outside every known service both give 404.
    EXPECT_EQ(request(QStringLiteral("/i.ebayimg.com/thumbs/1.jpg")).status, 404);
    EXPECT_EQ(request(QStringLiteral("/nirgends")).status, 404);
}

} // namespace
