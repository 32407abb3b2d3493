// The discount-search answer wait: one try only, page faults, the service's errors.
#include "answercheck_support.h"

#include "transfer/answerchecks.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

using namespace answercheck;

namespace {

// Every case sends this query, and the debug report must repeat it.
const QString kInput = QStringLiteral("q=lego+technic&cat=0&min=10&max=200");

// A null field leaves its element out of the answer, so an absent code or message can be tested
// apart from an empty one.
struct Err {
    QByteArray code;
    QByteArray longMessage;
};

// The service answers in the envelope of eBay's XML API.
QByteArray promoAnswer(const QByteArray& ack, const QList<Err>& errors = {}, bool withResult = true)
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PromoSearchResponse>";
    // A null ack leaves out the Ack element, which is what the no-Ack case needs.
    if (!ack.isNull())
        b += "<Ack>" + ack + "</Ack>";
    for (const Err& e : errors) {
        b += "<Errors>";
        if (!e.code.isNull())
            b += "<ErrorCode>" + e.code + "</ErrorCode>";
        b += "<ShortMessage>Short text.</ShortMessage>";
        if (!e.longMessage.isNull())
            b += "<LongMessage>" + e.longMessage + "</LongMessage>";
        b += "</Errors>";
    }
    if (withResult)
        b += "<SearchResult count=\"1\"><Item><ItemID>110011001100</ItemID><Discount>15</Discount></Item>"
             "</SearchResult>";
    return b + "</PromoSearchResponse>";
}

// A failure answer never carries a search result.
QByteArray failure(const QList<Err>& errors) { return promoAnswer("Failure", errors, false); }

// Logged at level 1 for code 9003 in place of the service's LongMessage.
const QString kTooVague =
    QStringLiteral("Die Angaben reichen für eine Onlinesuche nicht aus. Bitte grenze die Suche weiter ein.");

// One case: the replies to script, the requests the source must see, the wait status, the expected
// log entries and the kind of debug report.
struct Row {
    const char* name;
    QList<Reply> replies;
    int requests;
    qint16 status;
    std::vector<std::string> entries;
    Debug debug;
};

const char* const kServicePath = "www.kobrinta.invalid/promo.php";

std::vector<Row> rows(const AnswerSource& source)
{
    // A failed transfer rather than a page, used for the time-out case.
    const Reply timeOut = transferError(32000, QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 31 Sekunden"));
    const auto E = [](qint32 t, const QString& s) { return entry(t, s); };
    // An empty page logs this same entry twice.
    const std::string empty = entry(3, QStringLiteral("Leere Seite empfangen"));
    // Every case expects one request, because the search is tried only once. Success passes even
    // with errors, and Warning passes only without them. An error text is LongMessage plus the
    // code, and a missing or non-numeric code becomes -1. Code 9003 alone gets no debug report,
    // but with another code present it does.
    return {
        {"good answer", always(promoAnswer("Success")), 1, WAIT_OK, {}, Debug::None},
        {"good answer without result", always(promoAnswer("Success", {}, false)), 1, WAIT_OK, {}, Debug::None},
        {"success is not searched for errors", always(promoAnswer("Success", {{"10", "Odd."}})), 1, WAIT_OK, {},
         Debug::None},
        {"empty page", always(QByteArray()), 1, WAIT_ERROR, {empty, empty}, Debug::RawPage},
        {"service unavailable",
         always("<html><head><title>503</title></head><body>HTTP/1.1 Service Unavailable</body></html>"), 1,
         WAIT_ERROR, {E(3, "eBay API Server meldet 'Service nicht verfügbar'")}, Debug::RawPage},
        {"other HTML page", always("<HTML><BODY><H1>Not Found</H1></BODY></HTML>"), 1, WAIT_ERROR,
         {E(3, "HTML- anstatt XML-Seite empfangen")}, Debug::RawPage},
        {"HTML page that does not start as one", always("<!DOCTYPE html><html><body>Fehler</body></html>"), 1,
         WAIT_ERROR, {E(3, "Unvollständige XML Seite")}, Debug::RawPage},
        {"old envelope is only incomplete", always("<?xml version=\"1.0\"?><eBay><Ack>Success</Ack></eBay>"), 1,
         WAIT_ERROR, {E(3, "Unvollständige XML Seite")}, Debug::RawPage},
        {"incomplete page", always("<?xml version=\"1.0\"?><PromoSearchResponse><Ack>Success</Ack><SearchRes"), 1,
         WAIT_ERROR, {E(3, "Unvollständige XML Seite")}, Debug::RawPage},
        {"unparsable XML", always("<PromoSearchResponse><Ack>Success</Ack><SearchResult></PromoSearchResponse>"), 1,
         WAIT_ERROR, {E(3, "XML: Start-end tags mismatch")}, Debug::RawPage},
        {"no Ack", always(promoAnswer(QByteArray())), 1, WAIT_ERROR, {E(3, "XML: Ack-Tag nicht vorhanden")},
         Debug::Document},
        {"failure without errors", always(failure({})), 1, WAIT_ERROR, {E(3, "API failure w/o error message.")},
         Debug::Document},
        {"9003", always(failure({{"9003", "Not enough criteria."}})), 1, WAIT_ERROR, {E(1, kTooVague)}, Debug::None},
        {"other code", always(failure({{"10", "Database busy."}})), 1, WAIT_ERROR,
         {E(3, "API: Database busy. (#10)")}, Debug::Document},
        {"two other codes", always(failure({{"10", "Database busy."}, {"11", "Index rebuilt."}})), 1, WAIT_ERROR,
         {E(3, "API: Database busy. (#10)"), E(3, "API: Index rebuilt. (#11)")}, Debug::Document},
        {"9003 and another code", always(failure({{"9003", "Not enough criteria."}, {"10", "Database busy."}})), 1,
         WAIT_ERROR, {E(1, kTooVague), E(3, "API: Database busy. (#10)")}, Debug::Document},
        {"other code without LongMessage", always(failure({{"10", QByteArray()}})), 1, WAIT_ERROR,
         {E(3, "API: Error Description not found!")}, Debug::Document},
        {"no error code", always(failure({{QByteArray(), "Database busy."}})), 1, WAIT_ERROR,
         {E(3, "API: Database busy. (#-1)")}, Debug::Document},
        {"error code no number", always(failure({{"9003x", "Database busy."}})), 1, WAIT_ERROR,
         {E(3, "API: Database busy. (#-1)")}, Debug::Document},
        {"warning ack with an error", always(promoAnswer("Warning", {{"10", "Partial results."}})), 1, WAIT_ERROR,
         {E(3, "API: Partial results. (#10)")}, Debug::Document},
        {"warning ack without errors", always(promoAnswer("Warning")), 1, WAIT_OK, {}, Debug::None},
        {"character references", always(failure({{"10", "Gr&#246;&#223;e &lt;unbekannt&gt;"}})), 1, WAIT_ERROR,
         {E(3, "API: Größe <unbekannt> (#10)")}, Debug::Document},
        {"transfer time-out", always(timeOut), 1, WAIT_ERROR, {transferFailureEntry(source, timeOut)}, Debug::None},
    };
}

class PromoCheck : public AnswerCheckTest {};

// The same table answered by the fake channels and by the loopback server over the real pool.
class PromoAnswers : public PromoCheck, public ::testing::WithParamInterface<Via> {
protected:
    void SetUp() override
    {
        PromoCheck::SetUp();
        // Skips useSource after a fatal failure in the base SetUp, so no source is built on a
        // broken test.
        if (!HasFatalFailure())
            useSource(GetParam(), kServicePath, "windows-1252");
    }
};

} // namespace

TEST_P(PromoAnswers, AnswerTable)
{
    // The table takes the source so the time-out entry matches how that source reports a transfer
    // failure.
    for (const Row& row : rows(*source)) {
        SCOPED_TRACE(row.name);
        // Each row starts from a reset case, so the entries and requests of the previous row do
        // not count.
        resetCase();
        source->script(row.replies);
        const QString key = f_PROMOrequest(kInput, 0);
        XmlDocument doc;
        qint16 status = -1;
        s_WaitForPROMOresponse(key, doc, status);
        EXPECT_EQ(source->requestsSeen(), row.requests);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(loggedEntries(), row.entries);
        expectEntriesBelongTo(QString(), -1);
        // The debug report is compared with the last reply actually served, at index min(requests,
        // replies) - 1; one request picks reply 0.
        const Reply& last = row.replies.at(qMin<qsizetype>(row.requests, row.replies.size()) - 1);
        expectDebugReport(row.debug, QStringLiteral("Promo:"), kInput, cp1252::decode(last.body), QString(), -1);
        // The wait leaves no record behind in the buffer, whatever the outcome.
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        expectSchedulerKicked();
        if (row.status == WAIT_OK) {
            // Only a successful wait hands over the parsed document.
            EXPECT_EQ(doc.getElementsByTagName(QStringLiteral("PromoSearchResponse")).length(), 1);
        }
    }
}

// Queued with retries below zero, a failed search is asked again until the count reaches zero.
TEST_P(PromoAnswers, NegativeRetriesAreUsedUp)
{
    source->script(always(QByteArray()));
    // Retries of -2 give three requests in all: the first try and one more for each unit below
    // zero.
    const QString key = f_PROMOrequest(kInput, -2);
    XmlDocument doc;
    qint16 status = -1;
    s_WaitForPROMOresponse(key, doc, status);
    EXPECT_EQ(status, WAIT_ERROR);
    EXPECT_EQ(source->requestsSeen(), 3);
}

// Runs the table once with the fake channels and once with the loopback server. viaName names each
// instance.
INSTANTIATE_TEST_SUITE_P(Sources, PromoAnswers, ::testing::Values(Via::FakeChannels, Via::Loopback), viaName);
