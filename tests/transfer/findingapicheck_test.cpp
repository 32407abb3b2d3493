// The Finding API answer wait: every way an answer can go wrong, eBay's error ids, retries,
// and the clock difference measured from the answers.
#include "answercheck_support.h"

#include "transfer/answerchecks.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QTimeZone>
#include <QTimer>

using namespace answercheck;

namespace {

// Finding input goes as query parameters; each retried attempt must carry it unchanged.
const QString kInput = QStringLiteral("&keywords=lego%20technic&paginationInput.pageNumber=1");
const QString kCall = QStringLiteral("findItemsAdvanced");
const QString kArticle = QStringLiteral("4711");
const QString kCommand = QStringLiteral("page1");
// Passed to the wait as its folder; every logged entry must belong to this folder and to kArticle.
constexpr qint32 kFolder = 5;

const QByteArray kNs = "http://www.ebay.com/marketplace/search/v1/services";

// A findItemsAdvanced answer as eBay sends it: default namespace, optional parts left out.
QByteArray findingAnswer(const QByteArray& ack, const QByteArray& errors = QByteArray(),
                         const QByteArray& timestamp = "2025-06-14T10:00:00.000Z")
{
    // Begins with a UTF-8 declaration and the default namespace; the rest always describes an
    // empty page of results.
    QByteArray b = "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse xmlns=\"" + kNs + "\">";
    // A null ack leaves the element out, as kNoAck needs; an empty but non-null one would still
    // write it.
    if (!ack.isNull())
        b += "<ack>" + ack + "</ack>";
    b += errors;
    b += "<version>1.13.0</version>";
    if (!timestamp.isNull())
        b += "<timestamp>" + timestamp + "</timestamp>";
    b += "<searchResult count=\"0\"/><paginationOutput><pageNumber>0</pageNumber><entriesPerPage>100</entriesPerPage>"
         "<totalPages>0</totalPages><totalEntries>0</totalEntries></paginationOutput></findItemsAdvancedResponse>";
    return b;
}

// One error element; a null id or message is left out.
QByteArray findingError(const QByteArray& id, const QByteArray& message, const QList<QByteArray>& parameters = {})
{
    QByteArray b = "<error>";
    if (!id.isNull())
        b += "<errorId>" + id + "</errorId>";
    b += "<domain>Marketplace</domain><severity>Error</severity><category>Request</category>";
    if (!message.isNull())
        b += "<message>" + message + "</message>";
    b += "<subdomain>Search</subdomain>";
    for (const QByteArray& p : parameters)
        b += "<parameter>" + p + "</parameter>";
    return b + "</error>";
}

// Wraps error elements in an errorMessage element under a Failure ack.
QByteArray failure(const QByteArray& errorElements)
{
    return findingAnswer("Failure", "<errorMessage>" + errorElements + "</errorMessage>");
}

// The service layer's error shape: no ack at all.
QByteArray serviceError(const QByteArray& id, const QByteArray& message)
{
    // The root is ms:errorMessage with no ack element; the rows expect these answers to end after
    // the first request.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ms:errorMessage xmlns:ms=\"http://www.ebay.com/marketplace/"
           "services\" xmlns=\"" + kNs + "\"><error><errorId>" + id +
           "</errorId><domain>CoreRuntime</domain><severity>Error</severity><category>System</category><message>" +
           message + "</message><subdomain>Inbound_Meta_Data</subdomain></error></ms:errorMessage>";
}

const QByteArray kGood = findingAnswer("Success");
const QByteArray kUnavailable =
    "<html><head><title>503 Service Unavailable</title></head><body><h1>HTTP/1.1 Service Unavailable</h1>"
    "</body></html>";
const QByteArray kProxyError =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\r\n<HTML><HEAD>\r\n<TITLE>502 Proxy Error</TITLE>\r\n"
    "</HEAD><BODY>The proxy server received an invalid response from an upstream server.</BODY></HTML>\r\n";
// An HTML page of neither known kind; the table expects the unknown-HTML entry for it.
const QByteArray kMaintenance = "<html><body><p>Wartungsarbeiten</p></body></html>";
// An HTML end far from the page's end is no HTML page: it goes on to the parse.
const QByteArray kHtmlWithTrailer = "<html><body>x</body></html>\n<!-- served by frontend node 17 -->";
// Cut off inside an element so it cannot parse; the table expects a tag-mismatch entry and the raw
// page in the debug report.
const QByteArray kTruncated = "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse xmlns=\"" + kNs +
                              "\"><ack>Success</ack><searchResult count=\"1\"><item><itemId>1";
const QByteArray kNoAck = findingAnswer(QByteArray());

// One table row: the replies in the order the source gives them, how many requests it must see,
// the final status, the logged entries, and which debug report, if any, is expected.
struct Row {
    const char* name;
    QList<Reply> replies;
    int requests;
    qint16 status;
    std::vector<std::string> entries;
    Debug debug;
};

// The texts the check logs for error id 1 and for a failure without a usable error.
const QString kUnexpected = QStringLiteral("Unerwarteter eBay API Fehler!");
const QString kNoFailureText = QStringLiteral("API failure w/o error message.");

const char* const kServicePath = "svcs.ebay.com/services/search/FindingService/v1";

// Takes the source because the entry a transfer failure logs depends on which source delivered it.
std::vector<Row> rows(const AnswerSource& source)
{
    const auto E = [](qint32 t, const QString& s) { return entry(t, s); };
    // Two transfer failures whose expected entry comes from transferFailureEntry for the source in
    // use.
    const Reply timeOut = transferError(32000, QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 31 Sekunden"));
    const Reply refused = transferError(10061, QStringLiteral("Connection refused"));
    // Read across the rows: empty pages, HTML pages, unparsable XML, a missing ack, failures
    // without a usable id and error 1 are retried up to four requests, then logged as type 3. A
    // good answer on a retry ends in WAIT_OK with nothing logged. Known error ids end after one
    // request, most as type 1. Unknown ids log "API: message (#id)", with -1 when the id is
    // missing or not a number. Only the first error element counts.
    return {
        {"good answer", always(kGood), 1, WAIT_OK, {}, Debug::None},
        {"warning ack without errors", always(findingAnswer("Warning")), 1, WAIT_OK, {}, Debug::None},
        {"empty page four times", always(QByteArray()), 4, WAIT_ERROR, {E(3, "Leere Seite empfangen")},
         Debug::RawPage},
        {"empty page, then a good one", {body(""), body(kGood)}, 2, WAIT_OK, {}, Debug::None},
        {"service unavailable", always(kUnavailable), 4, WAIT_ERROR,
         {E(3, "eBay API Server meldet 'Service nicht verfügbar'")}, Debug::RawPage},
        {"proxy error", always(kProxyError), 4, WAIT_ERROR, {E(3, "eBay API Proxy Server Fehler")}, Debug::RawPage},
        {"unknown HTML page", always(kMaintenance), 4, WAIT_ERROR,
         {E(3, "Unbekannte HTML- anstatt XML-Seite empfangen")}, Debug::RawPage},
        {"HTML end far from the page end", always(kHtmlWithTrailer), 4, WAIT_ERROR,
         {E(3, "XML: Ack-Tag nicht vorhanden")}, Debug::Document},
        {"unparsable XML", always(kTruncated), 4, WAIT_ERROR, {E(3, "XML: Start-end tags mismatch")},
         Debug::RawPage},
        {"no ack", always(kNoAck), 4, WAIT_ERROR, {E(3, "XML: Ack-Tag nicht vorhanden")}, Debug::Document},
        {"service error 6", always(serviceError("6", "Service operation findItemsAdvanced is unsupported")), 1,
         WAIT_ERROR, {E(3, "Auf dieser eBay Landesplattform kann keine Suche durchgeführt werden.")},
         Debug::Document},
        {"service error 2000", always(serviceError("2000", "Service call has failed.")), 1, WAIT_ERROR,
         {E(3, "Service call has failed. (#2000)")}, Debug::Document},
        {"service error id no number", always(serviceError("n/a", "Authentication failed.")), 1, WAIT_ERROR,
         {E(3, "Authentication failed. (#-1)")}, Debug::Document},
        {"failure without error element", always(findingAnswer("Failure")), 4, WAIT_ERROR, {E(3, kNoFailureText)},
         Debug::Document},
        {"failure with error id 0", always(failure(findingError("0", "Nothing"))), 4, WAIT_ERROR,
         {E(3, kNoFailureText)}, Debug::Document},
        {"error 1 four times", always(failure(findingError("1", "Unexpected error"))), 4, WAIT_ERROR,
         {E(3, kUnexpected)}, Debug::Document},
        {"error 1, then a good answer", {body(failure(findingError("1", "Unexpected error"))), body(kGood)}, 2,
         WAIT_OK, {}, Debug::None},
        {"error 3", always(failure(findingError("3", "Invalid category ID.", {"99999999"}))), 1, WAIT_ERROR,
         {E(1, "Ungültige Kategorie")}, Debug::None},
        {"error 6", always(failure(findingError("6", "Keywords or category ID are required."))), 1, WAIT_ERROR,
         {E(1, "Es muss entweder ein Suchbegriff oder eine Kategorie als Suchparameter angegeben werden.")},
         Debug::None},
        {"error 18", always(failure(findingError("18", "Invalid postal code.", {"1234X"}))), 1, WAIT_ERROR,
         {E(1, "Ungültige Postleitzahl")}, Debug::None},
        {"error 28, one seller", always(failure(findingError("28", "Invalid seller ID.", {"anna_k"}))), 1,
         WAIT_ERROR, {E(1, "Der eBay Mitgliedsname 'anna_k' wurde nicht gefunden.")}, Debug::None},
        {"error 28, two sellers", always(failure(findingError("28", "Invalid seller IDs.", {"anna_k", "b&amp;b"}))),
         1, WAIT_ERROR, {E(1, "Die eBay Mitgliedsnamen 'anna_k, b&b' wurden nicht gefunden.")}, Debug::None},
        {"error 29", always(failure(findingError("29", "Sort by bid count needs auctions."))), 1, WAIT_ERROR,
         {E(1, "Bei Sortierung nach Anzahl Gebote muss als Auktionstyp 'Nur Auktionen' gewählt werden.")},
         Debug::None},
        {"error 36", always(failure(findingError("36", "Keywords not searchable."))), 1, WAIT_ERROR,
         {E(1, "Nach diesem Suchtext kann leider nicht gesucht werden. Bitte formulieren Sie den Suchtext "
               "anders.")},
         Debug::None},
        {"error 51", always(failure(findingError("51", "Keywords too long."))), 1, WAIT_ERROR,
         {E(3, "Der Suchtext darf maximal 350 Zeichen lang sein.")}, Debug::None},
        {"error 61", always(failure(findingError("61", "Too many results."))), 1, WAIT_ERROR,
         {E(3, "Zu viele Treffer bei der Suche! Es können maximal 10.000 pro Suchanfrage erfasst werden.")},
         Debug::None},
        {"error 104", always(failure(findingError("104", "Category structure changed."))), 1, WAIT_ERROR,
         {E(1, "Die Kategorienstruktur ist veraltet. Bitte aktualisieren Sie die Kategorien!")}, Debug::None},
        {"unknown error with character references",
         always(failure(findingError("5000", "Der Wert &amp;quot;x&amp;quot; ist ung&amp;#252;ltig f&#252;r &#228;"))),
         1, WAIT_ERROR, {E(3, "API: Der Wert \"x\" ist ungültig für ä (#5000)")}, Debug::Document},
        {"error without id", always(failure(findingError(QByteArray(), "Something broke"))), 1, WAIT_ERROR,
         {E(3, "API: Something broke (#-1)")}, Debug::Document},
        {"error id no number", always(failure(findingError("x1", "Something broke"))), 1, WAIT_ERROR,
         {E(3, "API: Something broke (#-1)")}, Debug::Document},
        {"unknown error without message", always(failure(findingError("5000", QByteArray()))), 1, WAIT_ERROR,
         {E(3, "")}, Debug::Document},
        {"only the first error counts",
         always(failure(findingError("18", "Invalid postal code.") + findingError("3", "Invalid category ID."))), 1,
         WAIT_ERROR, {E(1, "Ungültige Postleitzahl")}, Debug::None},
        {"warning ack with a known error", always(findingAnswer("Warning", "<errorMessage>" +
                                                  findingError("104", "Category structure changed.") +
                                                  "</errorMessage>")),
         1, WAIT_ERROR, {E(1, "Die Kategorienstruktur ist veraltet. Bitte aktualisieren Sie die Kategorien!")},
         Debug::None},
        {"transfer time-out", always(timeOut), 1, WAIT_ERROR, {transferFailureEntry(source, timeOut)}, Debug::None},
        {"transfer error after a retried page", {body(""), refused}, 2, WAIT_ERROR,
         {transferFailureEntry(source, refused)}, Debug::None},
    };
}

// Shared by both suites: run() sends the findItemsAdvanced request with kInput, site 77, kArticle
// and kCommand, then waits on its key with kFolder and returns the status, document, article and
// command as the wait leaves them.
class FindingApiCheck : public AnswerCheckTest {
protected:
    struct Result {
        qint16 status = -1;
        QString articleNo;
        QString commandString;
        XmlDocument doc;
    };
    Result run()
    {
        Result r;
        const QString key = f_FINDINGAPIrequest(kInput, kCall, 77, 0, kArticle, kCommand, 0, 1);
        // The table checks that the article and command come back from the wait unchanged.
        s_WaitForFINDINGAPIresponse(key, r.doc, r.status, kFolder, r.articleNo, r.commandString);
        return r;
    }
};

// The same tables answered by the fake channels and by the loopback server over the real pool.
class FindingApiAnswers : public FindingApiCheck, public ::testing::WithParamInterface<Via> {
protected:
    // The source is switched only when the base SetUp raised no fatal failure; its answers are
    // served under kServicePath.
    void SetUp() override
    {
        FindingApiCheck::SetUp();
        if (!HasFatalFailure())
            useSource(GetParam(), kServicePath, "windows-1252");
    }
};

} // namespace

TEST_P(FindingApiAnswers, AnswerTable)
{
    for (const Row& row : rows(*source)) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left, so request counts and logged entries belong to this
        // row alone.
        resetCase();
        source->script(row.replies);
        const Result r = run();
        // Retried rows must reach exactly the number of requests given, no more.
        EXPECT_EQ(source->requestsSeen(), row.requests);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(loggedEntries(), row.entries);
        expectEntriesBelongTo(kArticle, kFolder);
        EXPECT_EQ(r.articleNo, kArticle);
        EXPECT_EQ(r.commandString, kCommand);
        // The reply the source used last: with two scripted replies and two requests that is index
        // 1, and when more requests were made than replies scripted it is the list's last entry.
        const Reply& last = row.replies.at(qMin<qsizetype>(row.requests, row.replies.size()) - 1);
        // The debug report, when the row expects one, names the call, the input, and the last body
        // read one character a byte.
        expectDebugReport(row.debug, kCall + QStringLiteral(" In:"), kInput, cp1252::decode(last.body), kArticle,
                          kFolder);
        // In every row the record is gone from the queue once the wait returns.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        expectSchedulerKicked();
        // Only a good answer must leave the parsed document with its response root.
        if (row.status == WAIT_OK) {
            EXPECT_EQ(r.doc.getElementsByTagName(QStringLiteral("findItemsAdvancedResponse")).length(), 1);
        }
    }
}

TEST_F(FindingApiCheck, RetriesRepeatTheSameCall)
{
    QList<clsDLfile> seen;
    // Each attempt's record is copied into seen; the first three get an empty body, the fourth the
    // good answer.
    channels->script = [&seen](const clsDLfile& rec) {
        seen << rec;
        FakeTransferChannels::Answer a;
        a.body = seen.size() < 4 ? QByteArray() : kGood;
        return a;
    };
    const Result r = run();
    EXPECT_EQ(r.status, WAIT_OK);
    // Three empty answers and the good one make four requests, and nothing is logged because the
    // last one succeeded.
    ASSERT_EQ(seen.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].TransferMode, TM_FINDING_API);
        EXPECT_EQ(seen[i].APIXMLInput, kInput);
        EXPECT_EQ(seen[i].APICallName, kCall);
        EXPECT_EQ(seen[i].APISiteID, 77);
        EXPECT_EQ(seen[i].ArticleNo, kArticle);
        EXPECT_EQ(seen[i].CommandString, kCommand);
        EXPECT_EQ(seen[i].DownloadPrio, 1);
        // APIRetries counts attempts from 0, so retry i resends the same call marked with its
        // number.
        EXPECT_EQ(seen[i].APIRetries, i);
    }
    EXPECT_EQ(g_ErrorPool->Count(), 0);
}

TEST_F(FindingApiCheck, NoAnswer)
{
    struct Case {
        const char* name;
        bool closing;  // the wrapper refuses: there is no key to wait for
        bool stop;     // the user stops while the call runs
        qint16 status;
    };
    const Case cases[] = {
        {"record removed by someone else", false, false, WAIT_NOKEY},
        {"no key", true, false, WAIT_NOKEY},
        {"user stops", false, true, WAIT_CANCELLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCase();
        // The fake channel holds the transfer open without answering, so the timer below is what
        // ends the wait.
        channels->script = [](const clsDLfile&) {
            FakeTransferChannels::Answer a;
            a.hang = true;
            return a;
        };
        g_Closing = c.closing;
        const QString key = f_FINDINGAPIrequest(kInput, kCall, 77, 0, kArticle, kCommand, 0, 0);
        // After 20 ms, while the hung transfer is still waited on, the user's stop or someone
        // else's removal happens; key and c are captured by reference, which holds because each
        // case waits for its timer before the next begins.
        QTimer::singleShot(20, engine.get(), [&] {
            if (c.stop)
                engine->STOPclick();
            else if (g_DLbuffer->Exists(key))
                g_DLbuffer->Remove(key);
        });
        XmlDocument doc;
        qint16 status = -1;
        QString articleNo = QStringLiteral("old");
        QString commandString = QStringLiteral("old");
        s_WaitForFINDINGAPIresponse(key, doc, status, kFolder, articleNo, commandString);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(g_ErrorPool->Count(), 0);
        // None of these endings asks for a debug report.
        EXPECT_FALSE(g_ErrorPool->DebugAlreadyRequested());
        expectSchedulerKicked();
        // The stop is still there for the loops above the caller.
        EXPECT_EQ(g_UserCancel, c.stop);
        g_Closing = false;
        // Let the pending timer of this case go before the next one starts.
        s_Wait(0.05, true);
    }
}

// The clock difference comes from the answer's timestamp and the time the answer header
// arrived, both read as UTC.
TEST_P(FindingApiAnswers, ClockDifference)
{
    // g_PCTimeDiff is held in days: kSecond is one second as a fraction of a day, and kOld is the
    // value set before each case, expected back whenever the difference cannot be measured.
    constexpr double kOld = 0.25;
    constexpr double kSecond = 1.0 / 86400.0;
    struct Case {
        const char* name;
        QDateTime now;  // UTC
        Reply reply;
        double expected;
    };
    // A plain summer instant, far from any clock switch.
    const QDateTime summer(QDate(2025, 6, 14), QTime(10, 0, 0), QTimeZone::utc());
    // 00:59:50 UTC is 01:59:50 German winter time; ten seconds later the clocks go to 03:00.
    const QDateTime springSwitch(QDate(2025, 3, 30), QTime(0, 59, 50), QTimeZone::utc());
    // 00:59:50 UTC is the first 02:59:50 of the autumn switch; the hour repeats after it.
    const QDateTime autumnSwitch(QDate(2025, 10, 26), QTime(0, 59, 50), QTimeZone::utc());
    // 01:59:50 UTC is the second 02:59:50, after the switch.
    const QDateTime autumnRepeat(QDate(2025, 10, 26), QTime(1, 59, 50), QTimeZone::utc());
    // The same answer with no header arrival time; a source that cannot leave that time out skips
    // the case.
    Reply noHeader = body(findingAnswer("Success", {}, "2025-06-14T10:00:30.000Z"));
    noHeader.headerTime = false;
    // Worked: at 10:00:00 UTC an answer stamped 10:00:30 gives 30 seconds, 30/86400 of a day. At
    // the spring switch, 00:59:50 against 01:00:20 is also 30 seconds, not an hour, since both
    // sides are UTC. In the repeated autumn hour, 01:59:50 against 01:59:20 gives -30. A Failure
    // answer still sets the value; a bad timestamp, a missing header time or an unparsable answer
    // leave kOld.
    const Case cases[] = {
        {"eBay 30 seconds ahead", summer, body(findingAnswer("Success", {}, "2025-06-14T10:00:30.000Z")),
         30 * kSecond},
        {"eBay two minutes behind", summer, body(findingAnswer("Success", {}, "2025-06-14T09:58:00.000Z")),
         -120 * kSecond},
        {"across the spring switch", springSwitch,
         body(findingAnswer("Success", {}, "2025-03-30T01:00:20.000Z")), 30 * kSecond},
        {"across the autumn switch", autumnSwitch,
         body(findingAnswer("Success", {}, "2025-10-26T01:00:20.000Z")), 30 * kSecond},
        {"in the repeated autumn hour", autumnRepeat,
         body(findingAnswer("Success", {}, "2025-10-26T01:59:20.000Z")), -30 * kSecond},
        {"an hour apart in summer", summer, body(findingAnswer("Success", {}, "2025-06-14T11:00:00.000Z")),
         3600 * kSecond},
        {"from an error answer", summer,
         body(failure(findingError("3", "Invalid category ID.")).replace("2025-06-14T10:00:00.000Z",
                                                                          "2025-06-14T10:00:05.000Z")),
         5 * kSecond},
        {"no timestamp", summer, body(findingAnswer("Success", {}, QByteArray())), kOld},
        {"timestamp no time", summer, body(findingAnswer("Success", {}, "gestern")), kOld},
        {"timestamp impossible", summer, body(findingAnswer("Success", {}, "2025-02-30T10:00:00.000Z")), kOld},
        {"no header time", summer, noHeader, kOld},
        {"answer that does not parse", summer, body(kTruncated), kOld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.reply.headerTime && !source->canOmitHeaderTime())
            continue;
        resetCase();
        // Pins the program clock to this case's UTC instant.
        Clock::setFixedUtc(c.now);
        g_PCTimeDiff = kOld;
        // A second answer without a timestamp serves any retry, as after the unparsable answer,
        // and cannot move the value itself, as the no-timestamp case shows.
        source->script({c.reply, body(findingAnswer("Success", {}, QByteArray()))});
        run();
        // A tolerance of a thousandth of a second, in days.
        EXPECT_NEAR(g_PCTimeDiff, c.expected, 1e-3 * kSecond);
    }
    // Left at zero for the tests that follow.
    g_PCTimeDiff = 0;
}

// Every TEST_P above runs once over the fake channels and once over the loopback server.
INSTANTIATE_TEST_SUITE_P(Sources, FindingApiAnswers, ::testing::Values(Via::FakeChannels, Via::Loopback), viaName);
