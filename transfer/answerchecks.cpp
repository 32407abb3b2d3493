#include "transfer/answerchecks.h"

#include "common/datetime.h"
#include "common/numbers.h"
#include "common/xmlgetters.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/recipetext.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/requests.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kEmptyPage = QStringLiteral("Leere Seite empfangen");
const QString kServiceUnavailable = QStringLiteral("eBay API Server meldet 'Service nicht verfügbar'");
const QString kHtmlInsteadOfXml = QStringLiteral("HTML- anstatt XML-Seite empfangen");
const QString kIncompletePage = QStringLiteral("Unvollständige XML Seite");
const QString kNoAck = QStringLiteral("XML: Ack-Tag nicht vorhanden");
const QString kFailureWithoutError = QStringLiteral("API failure w/o error message.");
const QString kNoDescription = QStringLiteral("API: Error Description not found!");
const QString kTooVague =
    QStringLiteral("Die Angaben reichen für eine Onlinesuche nicht aus. Bitte grenze die Suche weiter ein.");

// A call is sent at most this many times more after its first try.
constexpr qint16 kApiRetryLimit = 3;
// The discount search is queued with 0 retries: each of its failures is final at once.
constexpr qint16 kPromoRetryLimit = 0;
// A call sent again goes ahead of the calls queued behind it: a run queues its calls at once,
// and behind them the new attempt would come last, its answer holding up the whole run.
constexpr qint16 kRetryPrio = 1;

// What the checks need of a finished transfer; copied before its record leaves the queue.
struct TakenAnswer {
    QString Site;
    QByteArray Body;  // Site in UTF-8 as it came, or empty
    qint32 ErrorCode = 0;
    QString ErrorMsg;
    QString APIXMLInput;
    QString APICallName;
    qint16 APISiteID = 0;
    QString ArticleNo;
    QString CommandString;
    qint16 APIRetries = 0;
    qint32 APICompatibilityLevel = 0;
    qint16 DownloadPrio = 0;
    DateValue HeaderDoneTime = 0;
};

TakenAnswer takeAnswer(const clsDLfile& r)
{
    TakenAnswer a;
    a.Site = r.Site;
    a.Body = r.Body;
    a.ErrorCode = r.ErrorCode;
    a.ErrorMsg = r.ErrorMsg;
    a.APIXMLInput = r.APIXMLInput;
    a.APICallName = r.APICallName;
    a.APISiteID = r.APISiteID;
    a.ArticleNo = r.ArticleNo;
    a.CommandString = r.CommandString;
    a.APIRetries = r.APIRetries;
    a.APICompatibilityLevel = r.APICompatibilityLevel;
    a.DownloadPrio = r.DownloadPrio;
    a.HeaderDoneTime = r.HeaderDoneTime;
    return a;
}

// The verdict of one check on one answer.
struct CheckResult {
    enum Kind { Good, Final, Retry };
    Kind kind = Good;
    qint16 status = WAIT_OK;  // Final: the status to return
    QString failureText;      // Retry: the entry of the last attempt
    bool pageParsed = false;  // Retry: the debug report shows the document, not the raw page

    static CheckResult good() { return {}; }
    static CheckResult final(qint16 status) { return {Final, status, QString(), false}; }
    static CheckResult retryRawPage(const QString& text) { return {Retry, WAIT_ERROR, text, false}; }
    static CheckResult retryParsed(const QString& text) { return {Retry, WAIT_ERROR, text, true}; }
};

// Where the entries and the debug report of one wait go.
class Reporter {
public:
    Reporter(QString exchangeHead, QString articleNo, qint32 folderId)
        : m_head(std::move(exchangeHead)), m_articleNo(std::move(articleNo)), m_folderId(folderId)
    {
    }

    void add(const QString& text, qint32 type) const { g_ErrorPool->Add(text, type, m_articleNo, m_folderId); }

    // The request and the answer, so that the report shows what was asked and what came back.
    void requestDebugReport(const QString& input, const QString& answerText) const
    {
        const QString exchange = m_head + kCrLf + input + kCrLf + QStringLiteral("Out:") + kCrLf + answerText;
        g_ErrorPool->RequestDebugReport(exchange, QString(), m_articleNo, m_folderId);
    }

private:
    QString m_head;
    QString m_articleNo;
    qint32 m_folderId;
};

// What makes the three waits differ. stop: an error of an earlier attempt of the same call
// already decided the outcome (only the Trading check sets it).
struct WaitKind {
    qint16 retryLimit = 0;
    std::function<Reporter(const TakenAnswer&)> reporter;
    std::function<void(const TakenAnswer&)> taken;
    std::function<CheckResult(const TakenAnswer&, XmlDocument&, const Reporter&, bool& stop)> check;
    // Queues the call again, ahead of the calls queued behind it, and returns the new key.
    std::function<QString(const TakenAnswer&, qint16 retries)> requeue;
};

// Wait, take, check; a passing fault goes round again with the same call until its retries
// are used up. With set, the answer is whichever call of the set finishes first, and a call
// sent again stays in the set, so that the other answers keep being taken while it is on
// its way.
void runWait(QString key, XmlDocument& doc, qint16& status, const WaitKind& kind, AnswerSet* set = nullptr)
{
    bool stop = false;
    for (;;) {
        status = WAIT_OK;
        bool cancelled = false;
        QString finished;
        if (set) {
            finished = f_WaitForAnyFinishedKey(set->keys, &cancelled);
            // A set given up has lost its records.
            if (finished.isEmpty()) {
                set->keys.clear();
                set->stopDecided.clear();
            }
            set->keys.removeOne(finished);
            stop = set->stopDecided.remove(finished);
        } else {
            finished = f_WaitForDownloadFinishedKey(key, &cancelled);
        }
        if (finished.isEmpty() || g_DLbuffer.released() || !g_DLbuffer->Exists(finished)) {
            status = cancelled || g_UserCancel ? WAIT_CANCELLED : WAIT_NOKEY;
            break;
        }
        const TakenAnswer answer = takeAnswer(*g_DLbuffer->Item(finished));
        if (kind.taken)
            kind.taken(answer);
        g_DLbuffer->Remove(finished);
        const Reporter reporter = kind.reporter(answer);

        // The channel has retried a failed transfer already; another round would not help.
        if (answer.ErrorCode != 0) {
            reporter.add(answer.ErrorMsg + QStringLiteral(" (#") + QString::number(answer.ErrorCode) +
                             QStringLiteral(")"),
                         MSGTYPE_ERROR);
            status = WAIT_ERROR;
            break;
        }

        const CheckResult result = kind.check(answer, doc, reporter, stop);
        if (result.kind == CheckResult::Good)
            break;
        if (result.kind == CheckResult::Final) {
            status = result.status;
            break;
        }
        status = WAIT_ERROR;
        if (answer.APIRetries < kind.retryLimit) {
            // Failed attempts leave no entry of their own: only the last one counts. A call
            // that cannot be queued again (a stop) ends the wait as cancelled.
            key = kind.requeue(answer, qint16(answer.APIRetries + 1));
            if (set && !key.isEmpty()) {
                set->add(key);
                if (stop)
                    set->stopDecided.insert(key);
            }
            continue;
        }
        reporter.add(result.failureText, MSGTYPE_ERROR);
        reporter.requestDebugReport(answer.APIXMLInput, result.pageParsed ? doc.xml() : answer.Site);
        break;
    }
    // An empty queue makes the scheduler stop everything, which clears the stop request;
    // the caller and the loops above it must still see it.
    const bool stopRequested = g_UserCancel;
    PushNextDownload();
    if (stopRequested)
        g_UserCancel = true;
}

// Error ids and codes as numbers, read as the answer writes them (not as the user types
// them); one that is missing or no number counts as unknown (-1), so it takes the catch-all
// row instead of passing for a harmless code.
qint32 errorNumber(const QString& text)
{
    return f_IsAnswerLong(text) ? f_AnswerLong(text) : -1;
}

QString parseFailureText(const XmlDocument& doc)
{
    QString reason = doc.parseError().reason;
    if (reason.endsWith(kCrLf))
        reason.chop(2);
    return QStringLiteral("XML: ") + reason;
}

QString codeSuffix(qint32 code)
{
    return QStringLiteral(" (#") + QString::number(code) + QStringLiteral(")");
}

// ---- clock correction -------------------------------------------------------------------

// The UTC instants a local wall-clock value of this PC can name: none in the spring gap, two
// in the repeated autumn hour, else one.
QList<QDateTime> localInstants(DateValue value)
{
    QList<QDateTime> out;
    if (!(value > 0))
        return out;
    const QDateTime fields = datevalue::toDateTime(value);
    const QDateTime local(fields.date(), fields.time(), Qt::LocalTime);
    if (!local.isValid())
        return out;
    const QDateTime utc = local.toUTC();
    out << utc;
    for (const qint64 shift : {-3600, 3600}) {
        const QDateTime other = utc.addSecs(shift);
        const QDateTime otherLocal = other.toLocalTime();
        if (otherLocal.date() == fields.date() && otherLocal.time() == fields.time())
            out << other;
    }
    return out;
}

// Whether the text has digits where an API time has its fields ("yyyy-mm-dd?hh:nn:ss"); the
// separators are eBay's business ("T", once a blank). Anything else is no clock reading, and
// not worth a runtime-error report in the middle of a search.
bool looksLikeApiTime(const QString& text)
{
    static const int digitsAt[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    if (text.size() < 19)
        return false;
    for (const int i : digitsAt)
        if (!text.at(i).isDigit() || text.at(i).unicode() > u'9')
            return false;
    return true;
}

// eBay's clock minus ours as the answer header arrived. The stamp is read as local time like
// every API time; both readings are then taken as UTC instants, so that a daylight switch
// between them, or the ambiguous autumn hour, does not enter the difference (of two
// readings of the repeated hour the nearest pair counts: eBay's clock is not an hour off ours,
// a daylight switch is). Without both readings the old value stays.
void measureClockDifference(const XmlDocument& doc, DateValue headerDoneTime)
{
    const XmlNodeList stamps = doc.getElementsByTagName(QStringLiteral("timestamp"));
    if (stamps.length() == 0)
        return;
    const QString stamp = stamps.item(0).text().trimmed();
    if (!looksLikeApiTime(stamp))
        return;
    const std::optional<DateValue> ebay = f_GetAPIDateTime(stamp);
    if (!ebay)
        return;
    const QList<QDateTime> ebayInstants = localInstants(*ebay);
    const QList<QDateTime> pcInstants = localInstants(headerDoneTime);
    std::optional<qint64> best;
    for (const QDateTime& e : ebayInstants)
        for (const QDateTime& p : pcInstants) {
            const qint64 ms = p.msecsTo(e);
            if (!best || qAbs(ms) < qAbs(*best))
                best = ms;
        }
    if (best)
        g_PCTimeDiff = double(*best) / 86400000.0;
}

// ---- Finding API --------------------------------------------------------------------------

CheckResult checkFindingAnswer(const TakenAnswer& answer, XmlDocument& doc, const Reporter& reporter)
{
    const QString& page = answer.Site;
    if (page.isEmpty())
        return CheckResult::retryRawPage(kEmptyPage);

    // Proxies and load balancers answer with an HTML error page instead of the API's XML.
    if (page.right(15).contains(QStringLiteral("</html>"), Qt::CaseInsensitive)) {
        if (page.contains(QStringLiteral("Http/1.1 Service Unavailable"), Qt::CaseInsensitive))
            return CheckResult::retryRawPage(kServiceUnavailable);
        if (page.contains(QStringLiteral("<TITLE>502 Proxy Error</TITLE>"), Qt::CaseInsensitive))
            return CheckResult::retryRawPage(QStringLiteral("eBay API Proxy Server Fehler"));
        return CheckResult::retryRawPage(QStringLiteral("Unbekannte HTML- anstatt XML-Seite empfangen"));
    }

    if (!(answer.Body.isEmpty() ? doc.loadXML(page) : doc.loadUtf8(answer.Body)))
        return CheckResult::retryRawPage(parseFailureText(doc));

    measureClockDifference(doc, answer.HeaderDoneTime);

    // The service layer's own error shape: no ack at all, the error under an "errorMessage"
    // element of the service namespace, which eBay writes with a prefix or, as the document's
    // root, without one. (The Finding answer's own "errorMessage" sits inside the response.)
    XmlNodeList envelopeIds = doc.getElementsByTagName(QStringLiteral("ms:errorMessage/error/errorId"));
    XmlNodeList envelopeMessages = doc.getElementsByTagName(QStringLiteral("ms:errorMessage/error/message"));
    const XmlNode root = doc.documentElement();
    const QString rootName = root.nodeName();
    const QString rootLocalName = rootName.mid(rootName.indexOf(QLatin1Char(':')) + 1);
    if (envelopeIds.length() == 0 && rootLocalName == QLatin1String("errorMessage")) {
        envelopeIds = root.selectNodes(QStringLiteral("error/errorId"));
        envelopeMessages = root.selectNodes(QStringLiteral("error/message"));
    }
    const QString envelopeId = f_GetXMLListItemText(envelopeIds, QString(), 0);
    if (!envelopeId.isEmpty()) {
        const qint32 id = errorNumber(envelopeId);
        QString text;
        if (id == 6) {
            text = QStringLiteral("Auf dieser eBay Landesplattform kann keine Suche durchgeführt werden.");
        } else {
            const QString message = f_GetXMLListItemText(envelopeMessages, QString(), 0);
            text = message + codeSuffix(id);
        }
        reporter.add(text, MSGTYPE_ERROR);
        reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
        return CheckResult::final(WAIT_ERROR);
    }

    QString ack = f_GetXMLListItemText(doc.getElementsByTagName(QStringLiteral("Ack")), QString(), 0);
    if (ack.isEmpty())
        ack = f_GetXMLListItemText(doc.getElementsByTagName(QStringLiteral("ack")), QString(), 0);
    if (ack.isEmpty())
        return CheckResult::retryParsed(kNoAck);

    const XmlNodeList errors = doc.getElementsByTagName(QStringLiteral("errorMessage/error"));
    if (errors.length() == 0) {
        // A failure that names no error is no answer to go on with.
        if (ack == QLatin1String("Failure"))
            return CheckResult::retryParsed(kFailureWithoutError);
        return CheckResult::good();
    }

    // Only the first error counts; eBay lists the decisive one first.
    const qint32 id = errorNumber(f_GetXMLListItemText(errors, QStringLiteral("errorId"), 0));
    const QString messageText = f_GetXMLListItemText(errors, QStringLiteral("message"), 0);
    // eBay's Finding errors always carry a message; one without is left empty, and the
    // debug report sent with it shows the whole answer.
    const QString message = messageText.isEmpty()
                                ? QString()
                                : QStringLiteral("API: ") + f_ReplaceEntitiesByText(messageText) + codeSuffix(id);
    QStringList parameters;
    const XmlNodeList parameterNodes = errors.item(0).selectNodes(QStringLiteral("parameter"));
    for (qint32 i = 0; i < parameterNodes.length(); ++i)
        parameters << parameterNodes.item(i).text();

    if (ack == QLatin1String("Failure") && id == 0)
        return CheckResult::retryParsed(kFailureWithoutError);

    auto notice = [&reporter](const QString& text, qint32 type) {
        reporter.add(text, type);
        return CheckResult::final(WAIT_ERROR);
    };
    switch (id) {
    case 1:
        return CheckResult::retryParsed(QStringLiteral("Unerwarteter eBay API Fehler!"));
    case 3:
        return notice(QStringLiteral("Ungültige Kategorie"), MSGTYPE_INFO);
    case 6:
        return notice(QStringLiteral("Es muss entweder ein Suchbegriff oder eine Kategorie als Suchparameter "
                                     "angegeben werden."),
                      MSGTYPE_INFO);
    case 18:
        return notice(QStringLiteral("Ungültige Postleitzahl"), MSGTYPE_INFO);
    case 28:
        if (parameters.size() > 1)
            return notice(QStringLiteral("Die eBay Mitgliedsnamen '") + parameters.join(QStringLiteral(", ")) +
                              QStringLiteral("' wurden nicht gefunden."),
                          MSGTYPE_INFO);
        return notice(QStringLiteral("Der eBay Mitgliedsname '") + parameters.join(QStringLiteral(", ")) +
                          QStringLiteral("' wurde nicht gefunden."),
                      MSGTYPE_INFO);
    case 29:
        return notice(QStringLiteral("Bei Sortierung nach Anzahl Gebote muss als Auktionstyp 'Nur Auktionen' "
                                     "gewählt werden."),
                      MSGTYPE_INFO);
    case 36:
        return notice(QStringLiteral("Nach diesem Suchtext kann leider nicht gesucht werden. Bitte formulieren "
                                     "Sie den Suchtext anders."),
                      MSGTYPE_INFO);
    case 51:
        return notice(QStringLiteral("Der Suchtext darf maximal 350 Zeichen lang sein."), MSGTYPE_ERROR);
    case 61:
        return notice(QStringLiteral("Zu viele Treffer bei der Suche! Es können maximal 10.000 pro Suchanfrage "
                                     "erfasst werden."),
                      MSGTYPE_ERROR);
    case 104:
        return notice(QStringLiteral("Die Kategorienstruktur ist veraltet. Bitte aktualisieren Sie die "
                                     "Kategorien!"),
                      MSGTYPE_INFO);
    default:
        reporter.add(message, MSGTYPE_ERROR);
        reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
        return CheckResult::final(WAIT_ERROR);
    }
}

// ---- answers in the Trading envelope ------------------------------------------------------

// One "Errors" element of the Trading envelope.
struct EnvelopeError {
    qint32 code = -1;
    QString severity;
    QString longMessage;   // "API: ... (#code)", or "" when the element has no LongMessage
    QString message;       // LongMessage, else ShortMessage, else the no-description text
};

EnvelopeError readEnvelopeError(const XmlNode& error)
{
    EnvelopeError e;
    const XmlNodeList codes = error.selectNodes(QStringLiteral("ErrorCode"));
    if (codes.length() > 0)
        e.code = errorNumber(codes.item(0).text());
    const XmlNodeList severities = error.selectNodes(QStringLiteral("SeverityCode"));
    if (severities.length() > 0)
        e.severity = severities.item(0).text();
    const XmlNodeList longMessages = error.selectNodes(QStringLiteral("LongMessage"));
    const XmlNodeList shortMessages = error.selectNodes(QStringLiteral("ShortMessage"));
    if (longMessages.length() > 0) {
        e.longMessage = QStringLiteral("API: ") + longMessages.item(0).text() + codeSuffix(e.code);
        e.message = e.longMessage;
    } else if (shortMessages.length() > 0) {
        e.message = QStringLiteral("API: ") + shortMessages.item(0).text() + codeSuffix(e.code);
    } else {
        e.message = kNoDescription;
    }
    return e;
}

// The page checks the Trading API and the discount search share, up to the parse and the
// ack. Sets ack and returns nothing when the answer may go on to its errors.
std::optional<CheckResult> checkEnvelopePage(const QString& page, XmlDocument& doc, const Reporter& reporter,
                                             bool outdatedCheck, QString& ack)
{
    if (page.isEmpty()) {
        // Written on every attempt, so that the log shows how often the service sent nothing.
        reporter.add(kEmptyPage, MSGTYPE_ERROR);
        return CheckResult::retryRawPage(kEmptyPage);
    }
    if (page.left(6).compare(QLatin1String("<html>"), Qt::CaseInsensitive) == 0) {
        if (page.contains(QStringLiteral("Http/1.1 Service Unavailable"), Qt::CaseInsensitive))
            return CheckResult::retryRawPage(kServiceUnavailable);
        return CheckResult::retryRawPage(kHtmlInsteadOfXml);
    }
    if (outdatedCheck && page.right(7).compare(QLatin1String("</eBay>"), Qt::CaseInsensitive) == 0)
        return CheckResult::retryRawPage(QStringLiteral("Veraltete API Rückmeldung"));
    // Every answer of the envelope ends with its call's "...Response>" element.
    if (!page.right(15).contains(QStringLiteral("Response>"), Qt::CaseInsensitive))
        return CheckResult::retryRawPage(kIncompletePage);
    if (!doc.loadXML(page))
        return CheckResult::retryRawPage(parseFailureText(doc));
    const XmlNodeList acks = doc.getElementsByTagName(QStringLiteral("Ack"));
    if (acks.length() == 0)
        return CheckResult::retryParsed(kNoAck);
    ack = acks.item(0).text();
    return std::nullopt;
}

// The page checks, then the ack: a verdict when the answer is decided before its errors are
// read, else nothing with the "Errors" elements in errors.
std::optional<CheckResult> checkEnvelope(const QString& page, XmlDocument& doc, const Reporter& reporter,
                                         bool outdatedCheck, XmlNodeList& errors)
{
    QString ack;
    if (std::optional<CheckResult> pageFault = checkEnvelopePage(page, doc, reporter, outdatedCheck, ack))
        return pageFault;
    // A successful call is not searched for errors: eBay lists harmless notices there too.
    if (ack == QLatin1String("Success"))
        return CheckResult::good();
    errors = doc.getElementsByTagName(QStringLiteral("Errors"));
    // A failure that names no error is no answer to go on with.
    if (errors.length() == 0 && ack == QLatin1String("Failure"))
        return CheckResult::retryParsed(kFailureWithoutError);
    return std::nullopt;
}

// ---- Trading API --------------------------------------------------------------------------

CheckResult checkTradingAnswer(const TakenAnswer& answer, XmlDocument& doc, const Reporter& reporter, bool& stop,
                               bool typoSearchInDesc)
{
    XmlNodeList errors;
    if (const std::optional<CheckResult> verdict = checkEnvelope(answer.Site, doc, reporter, true, errors))
        return *verdict;

    auto entry = [&](const QString& text, qint32 type, bool stops) {
        reporter.add(text, type);
        if (stops)
            stop = true;
    };
    for (qint32 i = 0; i < errors.length(); ++i) {
        const EnvelopeError e = readEnvelopeError(errors.item(i));
        switch (e.code) {
        case 17:
            entry(QStringLiteral("Dieser Artikel ist ungültig, nicht aktiviert oder nicht mehr in der Datenbank "
                                 "vorhanden."),
                  MSGTYPE_INFO, true);
            break;
        case 21:
            entry(QStringLiteral("Benutzername existiert nicht"), MSGTYPE_INFO, false);
            break;
        case 86:
            entry(QStringLiteral("Die ausgewählte Kategorie existiert nicht. Bitte führe ein Kategorienupdate "
                                 "aus."),
                  MSGTYPE_INFO, true);
            break;
        case 409:
            entry(QStringLiteral("Der Suchfilter 'Verkäufer' kann nur mit folgenden zusätzlichen Suchfiltern "
                                 "benutzt werden: Suchtext, Standort, Kaufart, Menge, Posten, Nähe, Zustand, "
                                 "Anzahl Gebote. Andere Suchfilter werden derzeit nicht unterstützt!"),
                  MSGTYPE_INFO, true);
            break;
        case 424:
        case 17415:
            entry(e.message, MSGTYPE_INFO, true);
            break;
        case 518:
            entry(QStringLiteral("Die eBay API läßt keine weiteren Anfragen zu. Bitte versuche es später noch "
                                 "einmal."),
                  MSGTYPE_ERROR, true);
            reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
            break;
        case 9003:
            entry(kTooVague, MSGTYPE_INFO, true);
            break;
        case 9007:
            // Too complex only for a typo search in descriptions too; otherwise eBay was busy.
            if (!typoSearchInDesc)
                return CheckResult::retryParsed(e.message);
            entry(QStringLiteral("Tippfehlersuche zu komplex! Bitte verwende weniger Suchbegriffe bzw. vermeide "
                                 "bei längeren Suchtexten die Option 'Suche in Titel, Beschreibung und "
                                 "Untertitel'."),
                  MSGTYPE_INFO, true);
            break;
        case 249:
        case 931:
        case 10007:
        case 16100:
        case 17460:
        case 219255:
            return CheckResult::retryParsed(e.message);
        case 14003:
            break;
        case 20146:
            entry(e.message, MSGTYPE_ERROR, true);
            reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
            break;
        case 21400:
            // eBay's notice that a user renamed himself is no news to the user.
            if (!e.message.contains(QStringLiteral("UserIdLastChanged"), Qt::CaseInsensitive))
                entry(e.message, MSGTYPE_WARNING, false);
            break;
        case 22165:
            entry(QStringLiteral("Das Jokerzeichen (*) kann nur HINTER Suchbegriffen eingesetzt werden."),
                  MSGTYPE_INFO, true);
            break;
        default:
            if (e.severity == QLatin1String("Error")) {
                entry(e.message, MSGTYPE_ERROR, true);
                reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
            } else if (e.severity == QLatin1String("Warning")) {
                entry(e.message, MSGTYPE_WARNING, false);
            } else {
                entry(QStringLiteral("(Unbekannter Fehlertyp '") + e.severity + QStringLiteral("': ") + e.message,
                      MSGTYPE_ERROR, false);
            }
            break;
        }
    }
    return stop ? CheckResult::final(WAIT_ERROR) : CheckResult::good();
}

// ---- discount search ----------------------------------------------------------------------

CheckResult checkPromoAnswer(const TakenAnswer& answer, XmlDocument& doc, const Reporter& reporter, bool& stop)
{
    XmlNodeList errors;
    if (const std::optional<CheckResult> verdict = checkEnvelope(answer.Site, doc, reporter, false, errors))
        return *verdict;

    for (qint32 i = 0; i < errors.length(); ++i) {
        const EnvelopeError e = readEnvelopeError(errors.item(i));
        stop = true;
        if (e.code == 9003) {
            reporter.add(kTooVague, MSGTYPE_INFO);
            continue;
        }
        // The service words its errors in LongMessage only.
        reporter.add(e.longMessage.isEmpty() ? kNoDescription : e.longMessage, MSGTYPE_ERROR);
        reporter.requestDebugReport(answer.APIXMLInput, doc.xml());
    }
    return stop ? CheckResult::final(WAIT_ERROR) : CheckResult::good();
}

// The eBay calls: retried up to the limit, their entries under the call's article and the
// caller's folder, the record's article number and command handed back to the caller.
WaitKind ebayWaitKind(qint32 folderId, QString& articleNo, QString& commandString)
{
    WaitKind kind;
    kind.retryLimit = kApiRetryLimit;
    kind.reporter = [folderId](const TakenAnswer& a) {
        return Reporter(a.APICallName + QStringLiteral(" In:"), a.ArticleNo, folderId);
    };
    kind.taken = [&articleNo, &commandString](const TakenAnswer& a) {
        articleNo = a.ArticleNo;
        commandString = a.CommandString;
    };
    return kind;
}

WaitKind tradingWaitKind(bool typoSearchInDesc, qint32 folderId, QString& articleNo, QString& commandString)
{
    WaitKind kind = ebayWaitKind(folderId, articleNo, commandString);
    kind.check = [typoSearchInDesc](const TakenAnswer& a, XmlDocument& d, const Reporter& r, bool& stop) {
        return checkTradingAnswer(a, d, r, stop, typoSearchInDesc);
    };
    kind.requeue = [](const TakenAnswer& a, qint16 retries) {
        return f_APIrequest(a.APIXMLInput, a.APICallName, a.APISiteID, a.APICompatibilityLevel, a.ArticleNo,
                            a.CommandString, retries, kRetryPrio);
    };
    return kind;
}

WaitKind findingWaitKind(qint32 folderId, QString& articleNo, QString& commandString)
{
    WaitKind kind = ebayWaitKind(folderId, articleNo, commandString);
    kind.check = [](const TakenAnswer& a, XmlDocument& d, const Reporter& r, bool&) {
        return checkFindingAnswer(a, d, r);
    };
    kind.requeue = [](const TakenAnswer& a, qint16 retries) {
        return f_FINDINGAPIrequest(a.APIXMLInput, a.APICallName, a.APISiteID, a.APICompatibilityLevel, a.ArticleNo,
                                   a.CommandString, retries, qMax(a.DownloadPrio, kRetryPrio));
    };
    return kind;
}

} // namespace

void AnswerSet::add(const QString& key)
{
    if (!key.isEmpty())
        keys.append(key);
}

void AnswerSet::drop()
{
    s_DropTransfers(keys);
    keys.clear();
    stopDecided.clear();
}

void s_WaitForFINDINGAPIresponse(const QString& key, XmlDocument& doc, qint16& status, qint32 folderId,
                                 QString& articleNo, QString& commandString)
{
    runWait(key, doc, status, findingWaitKind(folderId, articleNo, commandString));
}

void s_WaitForAnyFINDINGAPIresponse(AnswerSet& calls, XmlDocument& doc, qint16& status, qint32 folderId,
                                    QString& articleNo, QString& commandString)
{
    runWait(QString(), doc, status, findingWaitKind(folderId, articleNo, commandString), &calls);
}

void s_WaitForAPIresponse(const QString& key, XmlDocument& doc, qint16& status, qint32 folderId,
                          QString& articleNo, QString& commandString, bool typoSearchInDesc)
{
    runWait(key, doc, status, tradingWaitKind(typoSearchInDesc, folderId, articleNo, commandString));
}

void s_WaitForAnyAPIresponse(AnswerSet& calls, XmlDocument& doc, qint16& status, qint32 folderId,
                             QString& articleNo, QString& commandString)
{
    runWait(QString(), doc, status, tradingWaitKind(false, folderId, articleNo, commandString), &calls);
}

void s_WaitForPROMOresponse(const QString& key, XmlDocument& doc, qint16& status)
{
    WaitKind kind;
    kind.retryLimit = kPromoRetryLimit;
    kind.reporter = [](const TakenAnswer&) { return Reporter(QStringLiteral("Promo:"), QString(), -1); };
    kind.check = checkPromoAnswer;
    kind.requeue = [](const TakenAnswer& a, qint16 retries) { return f_PROMOrequest(a.APIXMLInput, retries); };
    runWait(key, doc, status, kind);
}
