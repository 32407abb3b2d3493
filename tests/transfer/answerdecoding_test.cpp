// Answers as eBay and the discount service really send them, through the real channel pool
// against the loopback server: error envelopes with and without a namespace prefix, charsets
// named by the header or by the declaration, byte-order marks, time stamps with a blank and
// numbers written with a decimal point.
#include "answercheck_support.h"

#include "common/numbers.h"
#include "transfer/answerchecks.h"
#include "transfer/dispatch.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QTimeZone>

using namespace answercheck;

namespace {

// Every call of run sends this same input, article and folder, so the rows differ only in the
// answer the loopback server gives back.
const QString kInput = QStringLiteral("&keywords=zubeh%C3%B6r");
const QString kArticle = QStringLiteral("4711");
// kArticle and kFolder come back in the error pool's debug report, which the envelope test
// compares against them.
constexpr qint32 kFolder = 5;

// Service addresses without a scheme; rebased() maps each onto the loopback server, and pathOf
// picks one per call.
const char* const kFindingPath = "svcs.ebay.com/services/search/FindingService/v1";
const char* const kTradingPath = "api.ebay.com/ws/api.dll";
const char* const kPromoPath = "www.kobrinta.invalid/promo.php";

const QByteArray kUtf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray kLatinDecl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
const QByteArray kBom = "\xEF\xBB\xBF";
// Two byte spellings of kTitle. The title rows pair them with different headers and declarations
// and all expect kTitle back, including the rows where the declaration names the other charset.
const QByteArray kTitleUtf8 = "Zubeh\xC3\xB6rpaket";
const QByteArray kTitleLatin = "Zubeh\xF6rpaket";
const QString kTitle = QStringLiteral("Zubehörpaket");

QByteArray findingAnswer(const QByteArray& head, const QByteArray& title, const QByteArray& price = "12.50",
                         const QByteArray& stamp = "2025-06-14T10:00:00.000Z")
{
    return head + "<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
                  "<ack>Success</ack><version>1.13.0</version><timestamp>" + stamp + "</timestamp>"
                  "<searchResult count=\"1\"><item><itemId>110011001100</itemId><title>" + title + "</title>"
                  "<sellingStatus><currentPrice currencyId=\"EUR\">" + price + "</currentPrice></sellingStatus>"
                  "</item></searchResult></findItemsAdvancedResponse>";
}

// The service layer's error answer, its root with or without the namespace prefix.
QByteArray envelope(bool prefixed)
{
    // Tag and namespace attribute are chosen together: the prefixed form declares ms and the plain
    // form the default namespace. Both carry the same error id and message, so both envelope rows
    // expect one identical log entry.
    const QByteArray tag = prefixed ? "ms:errorMessage" : "errorMessage";
    const QByteArray ns = prefixed ? "xmlns:ms" : "xmlns";
    return kUtf8Decl + "<" + tag + " " + ns + "=\"http://www.ebay.com/marketplace/services\"><error>"
           "<errorId>2000</errorId><domain>CoreRuntime</domain><severity>Error</severity><category>Request</category>"
           "<message>Service call has failed.</message><subdomain>Inbound_Meta_Data</subdomain></error></" + tag + ">";
}

// The price 98.7 is fixed here and is read back by the "number 98.7" row.
QByteArray tradingAnswer(const QByteArray& head, const QByteArray& title)
{
    return head + "<GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Timestamp>2025-06-14T10:00:00.000Z"
                  "</Timestamp><Ack>Success</Ack><Version>1193</Version><Item><ItemID>110011001100</ItemID><Title>" +
           title + "</Title><SellingStatus><CurrentPrice currencyID=\"EUR\">98.7</CurrentPrice></SellingStatus>"
                   "</Item></GetItemResponse>";
}

// The answer has no namespace, and no declaration unless head brings one. Its Discount 1234.5 is
// read back by the "number 1234.5" row.
QByteArray promoAnswer(const QByteArray& head, const QByteArray& title)
{
    return head + "<PromoSearchResponse><Ack>Success</Ack><SearchResult count=\"1\"><Item><ItemID>110011001100"
                  "</ItemID><Title>" + title + "</Title><Discount>1234.5</Discount></Item></SearchResult>"
                  "</PromoSearchResponse>";
}

// Selects which request builder and which wait function run uses, and which path is scripted.
enum class Call { Finding, Trading, Promo };

// One case of the table test: the answer to serve and everything expected after the wait.
struct Row {
    const char* name;
    Call call;
    QByteArray contentType;
    QByteArray body;
    int requests;          // sent to the service
    // The expected wait status, WAIT_OK or WAIT_ERROR.
    qint16 status;
    // Compared with loggedEntries() as a whole, so an empty vector means nothing may be logged.
    std::vector<std::string> entries;
    const char* element;   // read from the loaded answer ("" when it did not load)
    QString text;          // that element's text
    double number;         // ... read as an answer number
};

// Any call other than Finding or Trading falls through to the discount path.
const char* pathOf(Call call)
{
    return call == Call::Finding ? kFindingPath : call == Call::Trading ? kTradingPath : kPromoPath;
}

class AnswerDecoding : public AnswerCheckTest {
protected:
    // A failed ASSERT in the base SetUp returns only from that function. Checking HasFatalFailure
    // keeps this SetUp from installing the loopback on a broken fixture.
    void SetUp() override
    {
        AnswerCheckTest::SetUp();
        if (!HasFatalFailure())
            useLoopback(kFindingPath, "utf-8");
    }

    // One answer for every attempt of the call; the wait's status and the loaded document.
    qint16 run(const Row& row, XmlDocument& doc)
    {
        // Clears the previous row's script and recorded requests, so requestsFor counts only this
        // row's attempts.
        server.reset();
        server.script(rebased(pathOf(row.call)), {LoopbackResponse::ok(row.body, row.contentType)});
        // Starts at -1 so that a wait which never writes the status fails the comparison with
        // row.status.
        qint16 status = -1;
        // Out parameters of the waits; no row checks them.
        QString articleNo;
        QString command;
        switch (row.call) {
        case Call::Finding:
            s_WaitForFINDINGAPIresponse(f_FINDINGAPIrequest(kInput, QStringLiteral("findItemsAdvanced"), 77, 0,
                                                            kArticle, QString(), 0, 1),
                                        doc, status, kFolder, articleNo, command);
            break;
        case Call::Trading:
            s_WaitForAPIresponse(f_APIrequest(kInput, QStringLiteral("GetItem"), 77, 1193, kArticle, QString(), 0),
                                 doc, status, kFolder, articleNo, command);
            break;
        case Call::Promo:
            // The discount wait takes neither folder nor article.
            s_WaitForPROMOresponse(f_PROMOrequest(kInput, 0), doc, status);
            break;
        }
        return status;
    }
};

} // namespace

TEST_F(AnswerDecoding, AnswersAsTheyComeOverTheWire)
{
    // Short alias for the entry helper, used to build the expected log lines.
    const auto E = [](qint32 t, const QString& s) { return entry(t, s); };
    const QByteArray textXml = "text/xml";
    const QByteArray utf8Header = "text/xml;charset=UTF-8";
    const QByteArray latinHeader = "text/xml; charset=\"ISO-8859-1\"";
    // Both envelope rows expect this single entry: the message followed by the error id in
    // parentheses.
    const std::vector<std::string> envelopeEntry = {E(3, QStringLiteral("Service call has failed. (#2000)"))};
    // Example: "header wins over the declaration" sends the Latin-1 bytes under a UTF-8
    // declaration and a Latin-1 header and still expects kTitle. The number rows use the title "x"
    // and read a price or discount instead.
    const Row rows[] = {
        {"prefixed error envelope", Call::Finding, utf8Header, envelope(true), 1, WAIT_ERROR, envelopeEntry, "message",
         QStringLiteral("Service call has failed."), 0.0},
        {"error envelope without prefix", Call::Finding, utf8Header, envelope(false), 1, WAIT_ERROR, envelopeEntry,
         "message", QStringLiteral("Service call has failed."), 0.0},
        {"UTF-8 named by header and declaration", Call::Finding, utf8Header, findingAnswer(kUtf8Decl, kTitleUtf8), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"UTF-8 named by the declaration only", Call::Finding, textXml, findingAnswer(kUtf8Decl, kTitleUtf8), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"UTF-8 named by the header only", Call::Finding, utf8Header, findingAnswer({}, kTitleUtf8), 1, WAIT_OK, {},
         "title", kTitle, 0.0},
        {"header wins over the declaration", Call::Finding, latinHeader, findingAnswer(kUtf8Decl, kTitleLatin), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"ISO-8859-1 named by header", Call::Finding, latinHeader, findingAnswer(kLatinDecl, kTitleLatin), 1, WAIT_OK,
         {}, "title", kTitle, 0.0},
        {"ISO-8859-1 named by the declaration only", Call::Finding, textXml, findingAnswer(kLatinDecl, kTitleLatin), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"UTF-8 named, Latin-1 sent", Call::Finding, textXml, findingAnswer(kUtf8Decl, kTitleLatin), 1, WAIT_OK, {},
         "title", kTitle, 0.0},
        {"nothing named: Finding's own default", Call::Finding, textXml, findingAnswer({}, kTitleLatin), 1, WAIT_OK,
         {}, "title", kTitle, 0.0},
        {"byte-order mark on Finding", Call::Finding, textXml, kBom + findingAnswer(kUtf8Decl, kTitleUtf8), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"byte-order mark without declaration", Call::Finding, textXml, kBom + findingAnswer({}, kTitleUtf8), 1,
         WAIT_OK, {}, "title", kTitle, 0.0},
        {"byte-order mark on the discount search", Call::Promo, textXml, kBom + promoAnswer(kUtf8Decl, kTitleUtf8),
         1, WAIT_OK, {}, "Title", kTitle, 0.0},
        {"byte-order mark on Trading", Call::Trading, utf8Header, kBom + tradingAnswer(kUtf8Decl, kTitleUtf8), 1,
         WAIT_OK, {}, "Title", kTitle, 0.0},
        {"ISO-8859-1 named on Trading, UTF-8 sent", Call::Trading, latinHeader, tradingAnswer(kLatinDecl, kTitleUtf8), 1,
         WAIT_OK, {}, "Title", kTitle, 0.0},
        {"ISO-8859-1 discount answer", Call::Promo, "text/xml;charset=windows-1252",
         promoAnswer(kLatinDecl, kTitleLatin), 1, WAIT_OK, {}, "Title", kTitle, 0.0},
        {"number 100.0", Call::Finding, textXml, findingAnswer({}, "x", "100.0"), 1, WAIT_OK, {}, "currentPrice",
         QStringLiteral("100.0"), 100.0},
        {"number 0.0", Call::Finding, textXml, findingAnswer({}, "x", "0.0"), 1, WAIT_OK, {}, "currentPrice",
         QStringLiteral("0.0"), 0.0},
        {"number 1234.5", Call::Promo, textXml, promoAnswer(kLatinDecl, "x"), 1, WAIT_OK, {}, "Discount",
         QStringLiteral("1234.5"), 1234.5},
        {"number 98.7", Call::Trading, utf8Header, tradingAnswer(kUtf8Decl, "x"), 1, WAIT_OK, {}, "CurrentPrice",
         QStringLiteral("98.7"), 98.7},
    };
    // Each row runs on a freshly reset case, so log entries and buffer records never carry over.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        resetCase();
        XmlDocument doc;
        EXPECT_EQ(run(row, doc), row.status);
        EXPECT_EQ(int(server.requestsFor(rebased(pathOf(row.call))).size()), row.requests);
        EXPECT_EQ(loggedEntries(), row.entries);
        // Exactly one element of the row's tag must exist, so an answer that failed to load fails
        // here even when the status matched.
        const XmlNodeList found = doc.getElementsByTagName(QString::fromLatin1(row.element));
        ASSERT_EQ(found.length(), 1);
        EXPECT_EQ(found.item(0).text(), row.text);
        // For the envelope rows the text "Service call has failed." is expected to read as 0.0.
        EXPECT_DOUBLE_EQ(f_AnswerNumber(found.item(0).text()), row.number);
        // The wait must not leave its record in the download buffer.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    }
}

// The error envelope without a prefix is reported with eBay's message and a debug report, like
// the prefixed one, and is not asked again.
TEST_F(AnswerDecoding, EnvelopeWithoutPrefixIsReportedLikeThePrefixedOne)
{
    // The same checks run on both envelope forms, so neither form may be handled differently.
    for (const bool prefixed : {true, false}) {
        SCOPED_TRACE(prefixed);
        resetCase();
        // Only status and error pool are checked; entries and element stay empty.
        const Row row{"", Call::Finding, "text/xml", envelope(prefixed), 1, WAIT_ERROR, {}, "", QString(), 0.0};
        XmlDocument doc;
        EXPECT_EQ(run(row, doc), WAIT_ERROR);
        // ASSERT, so the debug fields are read only when a report was requested.
        ASSERT_TRUE(g_ErrorPool->DebugAlreadyRequested());
        // The loaded document's text must be the tail of the debug site.
        EXPECT_TRUE(g_ErrorPool->DebugSite().endsWith(doc.xml()));
        EXPECT_EQ(g_ErrorPool->DebugArticleNo(), kArticle);
        EXPECT_EQ(g_ErrorPool->DebugFolder(), kFolder);
    }
}

// eBay has sent its time stamp with a blank in place of the "T"; the clock difference is
// measured from it all the same.
TEST_F(AnswerDecoding, TimeStampWithABlank)
{
    // One second as a fraction of a day, so g_PCTimeDiff is measured in days.
    constexpr double kSecond = 1.0 / 86400.0;
    struct Case {
        const char* stamp;
        double expected;
    };
    // The clock is fixed at 22:06:26 UTC. 22:06:56 is 30 s later and gives +30 kSecond, with or
    // without the "T". 22:05:56 gives -30 kSecond. A stamp that does not parse leaves the preset
    // 0.25.
    const Case cases[] = {
        {"2011-06-10T22:06:56.000Z", 30 * kSecond},
        {"2011-06-10 22:06:56", 30 * kSecond},
        {"2011-06-10 22:05:56", -30 * kSecond},
        {"gestern", 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        resetCase();
        Clock::setFixedUtc(QDateTime(QDate(2011, 6, 10), QTime(22, 6, 26), QTimeZone::utc()));
        // Preset to a value no stamp can produce, so a stamp that is not read shows up as an
        // unchanged 0.25.
        g_PCTimeDiff = 0.25;
        const Row row{"", Call::Finding, "text/xml", findingAnswer({}, "x", "1.0", c.stamp), 1, WAIT_OK, {}, "",
                      QString(), 0.0};
        XmlDocument doc;
        EXPECT_EQ(run(row, doc), WAIT_OK);
        // Tolerance is a thousandth of a second.
        EXPECT_NEAR(g_PCTimeDiff, c.expected, 1e-3 * kSecond);
    }
    // The value is global; it is reset so that later tests start from zero.
    g_PCTimeDiff = 0;
}

// What the dispatch goes by, header first, then the declaration.
TEST(AnswerCharset, HeaderThenDeclaration)
{
    // f_AnswerCharset gets the raw header text and the body and returns the charset name in lower
    // case, or empty.
    struct Case {
        const char* headers;
        const char* body;
        const char* charset;
    };
    // The cases in order: the header beats the declaration; the header name and the "Charset"
    // parameter are matched in any case, with quotes removed; without a header charset the
    // declaration decides, also after leading bytes and blanks around "="; an X-Charset header or
    // an encoding attribute on an element counts for nothing; empty input gives empty.
    const Case cases[] = {
        {"Content-Type: text/xml;charset=UTF-8\r\n", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "utf-8"},
        {"Server: x\r\ncontent-type: text/xml; Charset=\"ISO-8859-1\"\r\n", "<a/>", "iso-8859-1"},
        {"Content-Type: text/xml\r\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "utf-8"},
        {"", "\xC3\xAF\xC2\xBB\xC2\xBF<?xml version = '1.0' encoding = 'Windows-1252' ?><a/>", "windows-1252"},
        {"X-Charset: utf-8\r\n", "<a encoding='utf-8'/>", ""},
        {"", "", ""},
    };
    // On failure the headers and body of the case are streamed into the message.
    for (const Case& c : cases)
        EXPECT_EQ(f_AnswerCharset(QString::fromUtf8(c.headers), QString::fromUtf8(c.body)).toStdString(), c.charset)
            << c.headers << c.body;
}
