// The Trading API answer wait: page faults, the ack, every eBay error code of the table,
// severities, retries and the stop that survives a retry.
#include "answercheck_support.h"

#include "transfer/answerchecks.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QHash>

using namespace answercheck;

namespace {

// The request body handed to f_APIrequest. Each retried record must carry it unchanged in
// APIXMLInput, and the debug report must show it after the "GetItem In:" header.
const QString kInput = QStringLiteral("<ItemID>123456789012</ItemID><DetailLevel>ReturnAll</DetailLevel>");
// The call name goes into every record's APICallName. Joined with " In:", it is also the header
// that the debug report checks look for.
const QString kCall = QStringLiteral("GetItem");
// The article number is sent with the request and must come back in articleNo. Every logged entry
// must be filed under it, and it matches the ItemID inside kInput and inside the answer's Item.
const QString kArticle = QStringLiteral("123456789012");
// The command string has to pass through the request record unchanged and come back in the wait's
// commandString output.
const QString kCommand = QStringLiteral("refresh");
// The folder passed to the wait; expectEntriesBelongTo checks that every logged entry was filed
// under it.
constexpr qint32 kFolder = 0;

// One Errors element; a null part is left out.
struct Err {
    // code and longMessage have no default, so they start as null. A row written as {"17", "Item
    // invalid."} gets code and long message, severity "Error" and "Short text.". To drop severity
    // or the short message, a row must pass QByteArray() explicitly.
    QByteArray code;
    QByteArray longMessage;
    QByteArray severity = "Error";
    QByteArray shortMessage = "Short text.";
};

// The child elements go in the fixed order ShortMessage, LongMessage, ErrorCode, SeverityCode,
// always followed by a RequestError classification. A part is dropped only when isNull() holds, so
// an empty but non-null value still gives an empty element.
QByteArray errorsElement(const Err& e)
{
    QByteArray b = "<Errors>";
    if (!e.shortMessage.isNull())
        b += "<ShortMessage>" + e.shortMessage + "</ShortMessage>";
    if (!e.longMessage.isNull())
        b += "<LongMessage>" + e.longMessage + "</LongMessage>";
    if (!e.code.isNull())
        b += "<ErrorCode>" + e.code + "</ErrorCode>";
    if (!e.severity.isNull())
        b += "<SeverityCode>" + e.severity + "</SeverityCode>";
    return b + "<ErrorClassification>RequestError</ErrorClassification></Errors>";
}

// A GetItem answer as eBay sends it, in UTF-8 with the default namespace.
QByteArray tradingAnswer(const QByteArray& ack, const QList<Err>& errors = {})
{
    // The XML declaration and the default namespace on the root make the answer look like a real
    // one. The namespaced root is the element that WAIT_OK rows later count in the parsed
    // document.
    QByteArray b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                   "<Timestamp>2025-06-14T10:00:00.000Z</Timestamp>";
    // A null ack leaves out the Ack element entirely; the "no Ack" row depends on this.
    if (!ack.isNull())
        b += "<Ack>" + ack + "</Ack>";
    for (const Err& e : errors)
        b += errorsElement(e);
    b += "<Version>1193</Version><Build>E1193_CORE_APISIGNIN_19151597_R1</Build>";
    // Only Success and Warning answers carry an Item, so a Failure answer never holds item data
    // whatever its errors say.
    if (ack == "Success" || ack == "Warning")
        b += "<Item><ItemID>123456789012</ItemID><Title>Lego Technic 42100</Title></Item>";
    return b + "</GetItemResponse>";
}

QByteArray failure(const QList<Err>& errors) { return tradingAnswer("Failure", errors); }

// A Success answer with an Item and no Errors. It ends a wait with WAIT_OK on one request and logs
// nothing.
const QByteArray kGood = tradingAnswer("Success");

// One table case. requests is how many requests the source must have seen: 1 when the first answer
// decides, 4 when the wait retried and gave up, 2 when one retry settled it. entries are the log
// lines in order, and debug is the report kind expected.
struct Row {
    std::string name;
    QList<Reply> replies;
    int requests;
    qint16 status;
    std::vector<std::string> entries;
    Debug debug;
    bool typoSearch = false;
    // Only when typoSearch and searchInDesc are both set is true passed as the last argument of
    // s_WaitForAPIresponse. The 9007 rows show the effect.
    bool searchInDesc = false;
};

// The service path on which the answer source serves its scripted replies; it applies to both
// sources.
const char* const kServicePath = "api.ebay.com/ws/api.dll";

// The table is built per source because the time-out row's expected entry comes from
// transferFailureEntry, which depends on the source.
std::vector<Row> rows(const AnswerSource& source)
{
    // A transfer-level failure (code 32000) instead of an answer. It is not retried: the row
    // expects one request and the source-specific failure entry.
    const Reply timeOut = transferError(32000, QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 31 Sekunden"));
    // The shorthand keeps the rows short. Its first argument is the entry type, which the rows use
    // as 1, 2 and 3.
    const auto E = [](qint32 t, const QString& s) { return entry(t, s); };
    const std::string empty = entry(3, QStringLiteral("Leere Seite empfangen"));
    const std::string noUser = entry(1, QStringLiteral("Benutzername existiert nicht"));
    const std::string noArticle =
        entry(1, QStringLiteral("Dieser Artikel ist ungültig, nicht aktiviert oder nicht mehr in der Datenbank "
                                "vorhanden."));
    const QString typoText = QStringLiteral(
        "Tippfehlersuche zu komplex! Bitte verwende weniger Suchbegriffe bzw. vermeide bei längeren Suchtexten die "
        "Option 'Suche in Titel, Beschreibung und Untertitel'.");
    // This 9007 answer is shared by four rows. With both search options set, the wait logs the
    // typo text once after one request. With one or neither option set, it is handled like an
    // unknown code with severity Error: four requests, then "API: The search is too complex.
    // (#9007)" and a document report.
    const QByteArray tooComplex = failure({{"9007", "The search is too complex."}});

    // How the rows read the messages. An unknown code becomes "API: <LongMessage> (#<code>)".
    // Without a long message the short one is used, and without either the text is "Error
    // Description not found!". A missing or non-numeric code shows as #-1. Severity is matched
    // case-sensitively, so "error" or none gives the "Unbekannter Fehlertyp" entry and WAIT_OK.
    // Example: 21 plus 931 logs noUser on each of four attempts, then the 931 message once.
    std::vector<Row> r = {
        {"good answer", always(kGood), 1, WAIT_OK, {}, Debug::None},
        {"success is not searched for errors", always(tradingAnswer("Success", {{"17", "Invalid item."}})), 1,
         WAIT_OK, {}, Debug::None},
        {"empty page four times", always(QByteArray()), 4, WAIT_ERROR, {empty, empty, empty, empty, empty},
         Debug::RawPage},
        {"empty page, then a good one", {body(""), body(kGood)}, 2, WAIT_OK, {empty}, Debug::None},
        {"service unavailable",
         always("<HTML><HEAD><TITLE>Error</TITLE></HEAD><BODY>HTTP/1.1 Service Unavailable</BODY></HTML>"), 4,
         WAIT_ERROR, {E(3, "eBay API Server meldet 'Service nicht verfügbar'")}, Debug::RawPage},
        {"other HTML page", always("<html><body>Bitte melden Sie sich an.</body></html>"), 4, WAIT_ERROR,
         {E(3, "HTML- anstatt XML-Seite empfangen")}, Debug::RawPage},
        {"HTML page that does not start as one",
         always("<!DOCTYPE html>\n<html><body>Bitte melden Sie sich an.</body></html>"), 4, WAIT_ERROR,
         {E(3, "Unvollständige XML Seite")}, Debug::RawPage},
        {"outdated answer", always("<?xml version=\"1.0\"?><eBay><Ack>Success</Ack></EBAY>"), 4, WAIT_ERROR,
         {E(3, "Veraltete API Rückmeldung")}, Debug::RawPage},
        {"incomplete page",
         always("<?xml version=\"1.0\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Ack>Success"
                "</Ack><Item><ItemID>1"),
         4, WAIT_ERROR, {E(3, "Unvollständige XML Seite")}, Debug::RawPage},
        {"unparsable XML", always("<GetItemResponse><Ack>Success</Ack><Item></GetItemResponse>"), 4, WAIT_ERROR,
         {E(3, "XML: Start-end tags mismatch")}, Debug::RawPage},
        {"no Ack", always(tradingAnswer(QByteArray())), 4, WAIT_ERROR, {E(3, "XML: Ack-Tag nicht vorhanden")},
         Debug::Document},
        {"lower-case ack is no Ack",
         always("<GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\"><ack>Success</ack></GetItemResponse>"),
         4, WAIT_ERROR, {E(3, "XML: Ack-Tag nicht vorhanden")}, Debug::Document},
        {"failure without errors", always(tradingAnswer("Failure")), 4, WAIT_ERROR,
         {E(3, "API failure w/o error message.")}, Debug::Document},
        {"warning ack without errors", always(tradingAnswer("Warning")), 1, WAIT_OK, {}, Debug::None},
        {"17", always(failure({{"17", "Item 1 is invalid."}})), 1, WAIT_ERROR, {noArticle}, Debug::None},
        {"21", always(failure({{"21", "User not found."}})), 1, WAIT_OK, {noUser}, Debug::None},
        {"86", always(failure({{"86", "Category not found."}})), 1, WAIT_ERROR,
         {E(1, "Die ausgewählte Kategorie existiert nicht. Bitte führe ein Kategorienupdate aus.")}, Debug::None},
        {"409", always(failure({{"409", "Seller filter."}})), 1, WAIT_ERROR,
         {E(1, "Der Suchfilter 'Verkäufer' kann nur mit folgenden zusätzlichen Suchfiltern benutzt werden: "
               "Suchtext, Standort, Kaufart, Menge, Posten, Nähe, Zustand, Anzahl Gebote. Andere Suchfilter werden "
               "derzeit nicht unterstützt!")},
         Debug::None},
        {"424", always(failure({{"424", "Item &lt;1&gt; ended &amp; removed."}})), 1, WAIT_ERROR,
         {E(1, "API: Item <1> ended & removed. (#424)")}, Debug::None},
        {"518", always(failure({{"518", "Call usage limit reached."}})), 1, WAIT_ERROR,
         {E(3, "Die eBay API läßt keine weiteren Anfragen zu. Bitte versuche es später noch einmal.")},
         Debug::Document},
        {"9003", always(failure({{"9003", "Not enough search criteria."}})), 1, WAIT_ERROR,
         {E(1, "Die Angaben reichen für eine Onlinesuche nicht aus. Bitte grenze die Suche weiter ein.")},
         Debug::None},
        {"9007 with both search options", always(tooComplex), 1, WAIT_ERROR, {E(1, typoText)}, Debug::None, true,
         true},
        {"9007 with typo search only", always(tooComplex), 4, WAIT_ERROR,
         {E(3, "API: The search is too complex. (#9007)")}, Debug::Document, true, false},
        {"9007 with search in descriptions only", always(tooComplex), 4, WAIT_ERROR,
         {E(3, "API: The search is too complex. (#9007)")}, Debug::Document, false, true},
        {"9007 without search options", always(tooComplex), 4, WAIT_ERROR,
         {E(3, "API: The search is too complex. (#9007)")}, Debug::Document},
        {"14003", always(failure({{"14003", "Nothing to see."}})), 1, WAIT_OK, {}, Debug::None},
        {"17415", always(failure({{"17415", "Item not viewable."}})), 1, WAIT_ERROR,
         {E(1, "API: Item not viewable. (#17415)")}, Debug::None},
        {"20146", always(failure({{"20146", "Token expired."}})), 1, WAIT_ERROR, {E(3, "API: Token expired. (#20146)")},
         Debug::Document},
        {"21400", always(failure({{"21400", "Seller has changed his terms."}})), 1, WAIT_OK,
         {E(2, "API: Seller has changed his terms. (#21400)")}, Debug::None},
        {"21400 about a renamed user", always(tradingAnswer("Warning", {{"21400", "Field userIDLastChanged is "
                                                                                  "deprecated.", "Warning"}})),
         1, WAIT_OK, {}, Debug::None},
        {"22165", always(failure({{"22165", "Wildcard misplaced."}})), 1, WAIT_ERROR,
         {E(1, "Das Jokerzeichen (*) kann nur HINTER Suchbegriffen eingesetzt werden.")}, Debug::None},
        {"other code, severity Error", always(failure({{"10", "Something failed."}})), 1, WAIT_ERROR,
         {E(3, "API: Something failed. (#10)")}, Debug::Document},
        {"other code, severity Warning", always(tradingAnswer("Warning", {{"10", "Something odd.", "Warning"}})), 1,
         WAIT_OK, {E(2, "API: Something odd. (#10)")}, Debug::None},
        {"other code, unknown severity", always(failure({{"10", "Something odd.", "Info"}})), 1, WAIT_OK,
         {E(3, "(Unbekannter Fehlertyp 'Info': API: Something odd. (#10)")}, Debug::None},
        {"other code, severity in other case", always(failure({{"10", "Something odd.", "error"}})), 1, WAIT_OK,
         {E(3, "(Unbekannter Fehlertyp 'error': API: Something odd. (#10)")}, Debug::None},
        {"other code, no severity", always(failure({{"10", "Something odd.", QByteArray()}})), 1, WAIT_OK,
         {E(3, "(Unbekannter Fehlertyp '': API: Something odd. (#10)")}, Debug::None},
        {"short message only", always(failure({{"10", QByteArray(), "Error", "Failed."}})), 1, WAIT_ERROR,
         {E(3, "API: Failed. (#10)")}, Debug::Document},
        {"no message at all", always(failure({{"10", QByteArray(), "Error", QByteArray()}})), 1, WAIT_ERROR,
         {E(3, "API: Error Description not found!")}, Debug::Document},
        {"no error code", always(failure({{QByteArray(), "Failed."}})), 1, WAIT_ERROR, {E(3, "API: Failed. (#-1)")},
         Debug::Document},
        {"error code no number after a known one",
         always(tradingAnswer("Warning", {{"21", "User not found."}, {"n/a", "Odd.", "Warning"}})), 1, WAIT_OK,
         {noUser, E(2, "API: Odd. (#-1)")}, Debug::None},
        {"UTF-8 message", always(tradingAnswer("Warning", {{"10", "Der Verkäufer hat den Artikel geändert.", "Warning"}})),
         1, WAIT_OK, {E(2, "API: Der Verkäufer hat den Artikel geändert. (#10)")}, Debug::None},
        {"21 and 17", always(failure({{"21", "User not found."}, {"17", "Item invalid."}})), 1, WAIT_ERROR,
         {noUser, noArticle}, Debug::None},
        {"21 and 931 four times", always(failure({{"21", "User not found."}, {"931", "Auth token invalid."}})), 4,
         WAIT_ERROR, {noUser, noUser, noUser, noUser, E(3, "API: Auth token invalid. (#931)")}, Debug::Document},
        {"a stop survives the retry",
         {body(failure({{"17", "Item invalid."}, {"931", "Busy."}})),
          body(tradingAnswer("Warning", {{"10", "Something odd.", "Warning"}}))},
         2, WAIT_ERROR, {noArticle, E(2, "API: Something odd. (#10)")}, Debug::None},
        {"a stop then success", {body(failure({{"17", "Item invalid."}, {"931", "Busy."}})), body(kGood)}, 2, WAIT_OK,
         {noArticle}, Debug::None},
        {"transfer time-out", always(timeOut), 1, WAIT_ERROR, {transferFailureEntry(source, timeOut)}, Debug::None},
    };
    // Passing faults of eBay: retried, and reported with their message when they stay.
    for (const char* code : {"249", "931", "10007", "16100", "17460", "219255"}) {
        // The same failure serves every attempt, and it carries only the temporary code.
        const QByteArray answer = failure({{code, "Temporary problem."}});
        // The wait uses four requests, then gives up with WAIT_ERROR. It logs one type-3 entry
        // built from the long message and the code, with a document report.
        r.push_back({std::string(code) + " four times", always(answer), 4, WAIT_ERROR,
                     {E(3, QStringLiteral("API: Temporary problem. (#%1)").arg(QLatin1String(code)))},
                     Debug::Document});
        // One retry is enough here: WAIT_OK after two requests, and the failed first attempt
        // leaves no entry in the log.
        r.push_back({std::string(code) + ", then a good answer", {body(answer), body(kGood)}, 2, WAIT_OK, {},
                     Debug::None});
    }
    return r;
}

// A plain fixture used by the TEST_F cases, which drive the fake channels directly.
class TradingApiCheck : public AnswerCheckTest {};

// The same table answered by the fake channels and by the loopback server over the real pool.
class TradingApiAnswers : public TradingApiCheck, public ::testing::WithParamInterface<Via> {
protected:
    // The base SetUp runs first. A source is set up only if it did not fail fatally.
    void SetUp() override
    {
        TradingApiCheck::SetUp();
        // GetParam picks fake channels or the loopback server, served at kServicePath with a UTF-8
        // charset.
        if (!HasFatalFailure())
            useSource(GetParam(), kServicePath, "utf-8");
    }
};

} // namespace

TEST_P(TradingApiAnswers, AnswerTable)
{
    // All rows run inside one test, so each row must start from a clean state.
    for (const Row& row : rows(*source)) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left behind, so entries, counts and the debug report belong
        // to this row alone.
        resetCase();
        source->script(row.replies);
        // 77 is the site ID, 1193 the compatibility level and the last 0 the retry counter.
        // RetriesRepeatTheSameCall checks that these reach the record.
        const QString key = f_APIrequest(kInput, kCall, 77, 1193, kArticle, kCommand, 0);
        XmlDocument doc;
        // Starting at -1 means a wait that never writes status cannot match any expected code.
        qint16 status = -1;
        QString articleNo, commandString;
        // True only when both options are set, which is the one case where 9007 gets the typo
        // text.
        s_WaitForAPIresponse(key, doc, status, kFolder, articleNo, commandString, row.typoSearch && row.searchInDesc);
        EXPECT_EQ(source->requestsSeen(), row.requests);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(loggedEntries(), row.entries);
        expectEntriesBelongTo(kArticle, kFolder);
        EXPECT_EQ(articleNo, kArticle);
        EXPECT_EQ(commandString, kCommand);
        // Trading answers are UTF-8.
        const Reply& last = row.replies.at(qMin<qsizetype>(row.requests, row.replies.size()) - 1);
        expectDebugReport(row.debug, kCall + QStringLiteral(" In:"), kInput, QString::fromUtf8(last.body), kArticle,
                          kFolder);
        // After the wait, no record of this call may remain in the download buffer, whatever the
        // outcome.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        expectSchedulerKicked();
        // Only a successful wait has to hand back the parsed answer, with exactly one root
        // element.
        if (row.status == WAIT_OK) {
            EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("GetItemResponse")).length(), 1);
        }
    }
}

TEST_F(TradingApiCheck, RetriesRepeatTheSameCall)
{
    QList<clsDLfile> seen;
    // The script sees every record that is started. The lambda keeps a copy of each, so later
    // checks compare what was actually sent.
    channels->script = [&seen](const clsDLfile& rec) {
        seen << rec;
        FakeTransferChannels::Answer a;
        // The first three attempts fail with the temporary code 10007 and the fourth gets kGood.
        // That gives WAIT_OK after exactly four requests, the most the table's retries use.
        a.body = seen.size() < 4 ? failure({{"10007", "Internal error."}}) : kGood;
        return a;
    };
    const QString key = f_APIrequest(kInput, kCall, 77, 1193, kArticle, kCommand, 0);
    XmlDocument doc;
    qint16 status = -1;
    QString articleNo, commandString;
    // Folder 3 here; nothing in this test checks entries against a folder.
    s_WaitForAPIresponse(key, doc, status, 3, articleNo, commandString);
    EXPECT_EQ(status, WAIT_OK);
    ASSERT_EQ(seen.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].TransferMode, TM_TRADING_API);
        EXPECT_EQ(seen[i].APIXMLInput, kInput);
        EXPECT_EQ(seen[i].APICallName, kCall);
        EXPECT_EQ(seen[i].APISiteID, 77);
        EXPECT_EQ(seen[i].APICompatibilityLevel, 1193);
        EXPECT_EQ(seen[i].ArticleNo, kArticle);
        EXPECT_EQ(seen[i].CommandString, kCommand);
        // Each attempt is the same call with only the retry counter raised: 0, 1, 2, 3.
        EXPECT_EQ(seen[i].APIRetries, i);
    }
    // Temporary failures that end in success put nothing into the error pool.
    EXPECT_EQ(g_ErrorPool->Count(), 0);
}

// A later call starts without the stop of an earlier one.
TEST_F(TradingApiCheck, StopBelongsToOneCall)
{
    // The first call stops on code 17 and gives WAIT_ERROR. The second answer alone gives WAIT_OK.
    // If the first call's stop carried over, the second would end as WAIT_ERROR, as in the table
    // row "a stop survives the retry".
    const QByteArray answers[] = {failure({{"17", "Item invalid."}}),
                                  tradingAnswer("Warning", {{"10", "Something odd.", "Warning"}})};
    const qint16 expected[] = {WAIT_ERROR, WAIT_OK};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        source->script(always(answers[i]));
        const QString key = f_APIrequest(kInput, kCall, 77, 1193, kArticle, kCommand, 0);
        XmlDocument doc;
        qint16 status = -1;
        QString articleNo, commandString;
        s_WaitForAPIresponse(key, doc, status, kFolder, articleNo, commandString);
        EXPECT_EQ(status, expected[i]);
    }
}

// Both sources run the whole answer table; viaName names each instance.
INSTANTIATE_TEST_SUITE_P(Sources, TradingApiAnswers, ::testing::Values(Via::FakeChannels, Via::Loopback), viaName);

// Calls queued together are taken as they finish, each once. One that fails in passing goes
// ahead of the calls still queued and the others' answers are taken meanwhile; a stop decided
// by its first attempt still counts for it, and for no other call of the set.
TEST_F(TradingApiCheck, SetOfCallsTakesEachAnswerOnceAndRetriesGoAhead)
{
    // A's first answer both stops (17) and asks for a retry (931). A's retry answers with a
    // warning, yet A still ends as WAIT_ERROR.
    const QByteArray stopAndBusy = failure({{"17", "Item invalid."}, {"931", "Busy."}});
    const QByteArray warning = tradingAnswer("Warning", {{"10", "Something odd.", "Warning"}});
    // First answers per article. B and E succeed, C fails in passing with 10007, and D is a
    // warning with WAIT_OK.
    const QHash<QString, QByteArray> firstAnswer = {{"A", stopAndBusy},
                                                    {"B", kGood},
                                                    {"C", failure({{"10007", "Internal error."}})},
                                                    {"D", warning},
                                                    {"E", kGood}};
    QStringList sent;
    channels->script = [&](const clsDLfile& rec) {
        // Records are logged as article plus retry counter, so "A1" is A's second attempt.
        sent << rec.ArticleNo + QString::number(rec.APIRetries);
        FakeTransferChannels::Answer a;
        // Every retry gets an answer without temporary codes: A the warning, all others kGood.
        a.body = rec.APIRetries > 0 ? (rec.ArticleNo == QStringLiteral("A") ? warning : kGood)
                                    : firstAnswer.value(rec.ArticleNo);
        return a;
    };
    AnswerSet calls;
    for (const char* no : {"A", "B", "C", "D", "E"})
        calls.add(f_APIrequest(kInput, kCall, 77, 1193, QString::fromLatin1(no), kCommand, 0));
    QStringList answered;
    QList<qint16> statuses;
    XmlDocument doc;
    qint16 status = -1;
    QString articleNo, commandString;
    // One wait per call. Each returns whichever call of the set has finished, and that call is
    // removed from the set.
    for (int i = 0; i < 5; ++i) {
        s_WaitForAnyAPIresponse(calls, doc, status, kFolder, articleNo, commandString);
        answered << articleNo;
        statuses << status;
    }
    // A0 fails in passing, so B is answered first. A1 goes ahead of C, so A comes next, with
    // WAIT_ERROR from its first attempt's stop. C0 fails and C1 runs after D0, so D comes before
    // C. E is last.
    EXPECT_EQ(answered, (QStringList{"B", "A", "D", "C", "E"}));
    EXPECT_EQ(statuses, (QList<qint16>{WAIT_OK, WAIT_ERROR, WAIT_OK, WAIT_OK, WAIT_OK}));
    // Each new attempt is the next call sent once the channel is free.
    EXPECT_EQ(sent, (QStringList{"A0", "B0", "A1", "C0", "D0", "C1", "E0"}));
    EXPECT_TRUE(calls.isEmpty());
    // With the set empty there is nothing to wait for, and the wait returns WAIT_NOKEY.
    s_WaitForAnyAPIresponse(calls, doc, status, kFolder, articleNo, commandString);
    EXPECT_EQ(status, WAIT_NOKEY);
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    // The article entry of A's first attempt, then the warnings of A's second attempt and of D.
    ASSERT_EQ(g_ErrorPool->Count(), 3);
    EXPECT_EQ(g_ErrorPool->Item(1)->ErrorArticleNo(), "A");
    EXPECT_EQ(g_ErrorPool->Item(2)->ErrorArticleNo(), "A");
    EXPECT_EQ(g_ErrorPool->Item(3)->ErrorArticleNo(), "D");
}
