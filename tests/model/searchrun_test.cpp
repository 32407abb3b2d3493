// The search runs end to end against the loopback server: the Finding pages and their caps,
// stop, the event log's limits, the typing-error steps and the discount search.
#include "core/clsCurrencyPool.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/settings.h"
#include "model/BusyState.h"
#include "model/ResultModel.h"
#include "model/fuzzysearch.h"
#include "model/searchpaging.h"
#include "model/searchrun.h"
#include "model/searchrunhooks.h"
#include "model/searchstate.h"
#include "support/ChannelPoolFixture.h"
#include "support/RecordingMessageService.h"
#include "transfer/clsDLbuffer.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace {

// Paths under which the loopback server gets its responders; requestsFor picks the logged requests
// of one path.
const QByteArray kFindingPath = "/svcs.ebay.com/services/search/FindingService/v1";
const QByteArray kPromoPath = "/www.kobrinta.invalid/promo.php";
const QByteArray kXml = "text/xml;charset=UTF-8";

// Builds one Finding item priced at 12.50 EUR as an auction. The number's last digit picks the end
// day, so the end times differ between articles.
QByteArray item(const QByteArray& no, bool withTitle = true)
{
    QByteArray b = "<item><itemId>" + no + "</itemId>";
    // Without a title the item is faulty; TenFieldErrorsStopTheTransfersAndFinishWithTheRowsSoFar
    // uses this to make a whole page of field errors.
    if (withTitle)
        b += "<title>Artikel " + no + "</title>";
    return b + "<sellingStatus><currentPrice currencyId=\"EUR\">12.50</currentPrice></sellingStatus>"
               "<listingInfo><startTime>2026-12-01T10:00:00.000Z</startTime>"
               "<endTime>2026-12-2" + no.right(1) + "T10:00:00.000Z</endTime><listingType>Auction</listingType>"
               "</listingInfo></item>";
}

// Wraps the items in a successful findItemsAdvancedResponse. The count attribute is the number of
// items actually sent. entriesPerPage always reads 100, while totalPages and totalEntries are
// whatever the caller announces.
QByteArray findingPage(int page, int totalPages, int totalEntries, const QList<QByteArray>& items)
{
    QByteArray b = "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse "
                   "xmlns=\"http://www.ebay.com/marketplace/search/v1/services\"><ack>Success</ack>"
                   "<version>1.13.0</version><searchResult count=\"" + QByteArray::number(items.size()) + "\">";
    for (const QByteArray& i : items)
        b += i;
    return b + "</searchResult><paginationOutput><pageNumber>" + QByteArray::number(page)
           + "</pageNumber><entriesPerPage>100</entriesPerPage><totalPages>" + QByteArray::number(totalPages)
           + "</totalPages><totalEntries>" + QByteArray::number(totalEntries)
           + "</totalEntries></paginationOutput></findItemsAdvancedResponse>";
}

// Article numbers of a page: 1PPPNNN, unique over the pages of a search.
QByteArray articleNo(int page, int n)
{
    // For example, page 2, n 5 gives 1002005. The numbers stay distinct as long as n stays below
    // 1000.
    return QByteArray::number(1000000 + page * 1000 + n);
}

// The page a Finding request asks for, read from its query; 0 when the request carries no page
// number.
int pageOf(const LoopbackRequest& r)
{
    static const QRegularExpression re(QStringLiteral("paginationInput\\.pageNumber=(\\d+)"));
    const auto m = re.match(QString::fromLatin1(r.query));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// A search of totalEntries articles, perPage of them on each page of totalPages (the last
// page holds the rest); pages listed in slow answer after delayMs.
LoopbackServer::Responder search(int totalPages, int totalEntries, int perPage, std::set<int> slow = {},
                                 int delayMs = 0, std::set<int> faultyPages = {})
{
    // The lambda copies every argument, so the responder keeps its own set of slow and faulty
    // pages.
    return [=](const LoopbackRequest& r) {
        const int page = pageOf(r);
        QList<QByteArray> items;
        // For search(3, 250, 100), page 3 starts at entry 200, and the loop stops at 250, so page
        // 3 holds 50 items.
        const int first = (page - 1) * perPage;
        for (int n = 0; n < perPage && first + n < totalEntries; ++n)
            items << item(articleNo(page, n), !faultyPages.count(page));
        LoopbackResponse answer = LoopbackResponse::ok(findingPage(page, totalPages, totalEntries, items), kXml);
        // The delay makes this page's answer arrive later than the pages that follow it.
        if (slow.count(page))
            answer.delay(delayMs);
        return answer;
    };
}

// The window's side of a run as the tests see it.
class RecordingBusyUi final : public BusyUi {
public:
    void enableSearchPanelAndGrid(bool) override {}
    void enableSearchButtons(bool) override {}
    void setBusyPointer(bool) override {}
    void enableStatusBar(bool) override {}
    void enableMainToolbar(bool) override {}
    void enableListToolbar(bool) override {}
    void setStopButtonEnabled(bool) override {}
    void repaintNow() override {}
    void showStatusText(const QString& text) override { statusTexts << text; }
    void setCountdownTimer(bool) override {}
    void setThumbLoadTimer(bool) override {}
    void setFlexListControlItems() override {}
    QStringList statusTexts;
};

// Each test runs the search against the loopback server of ChannelPoolFixture. The fixture watches
// its effects through hooks that count calls, and through a message service that records boxes and
// gives back scripted answers.
class SearchRun : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        // Sets the globals a run reads to known values, so that no test sees what an earlier one
        // left behind.
        g_MaxRetries = 0;
        g_SMCheckPending = false;
        g_ErrorPool.resetForTests();
        resetSearchState();
        g_SearchText = QStringLiteral("lampe");
        g_SearchManyHits = true;
        setBusyUi(&busy);
        SearchRunHooks hooks;
        hooks.grid = &grid;
        // Records each "listed/total" text and hands it to onListed. A test can thus act at a
        // given point of the run, for example by setting g_UserCancel or g_Closing.
        hooks.showListed = [this](const QString& t) {
            listed << t;
            if (onListed)
                onListed(t);
        };
        hooks.addSearchTextToHistory = [this] { history << g_SearchText; };
        hooks.showErrorLog = [this] { ++errorLogShown; };
        hooks.ensureCategoryTree = [this] { ++treeBuilt; };
        // Sorts the fixture's grid in ascending order on column g_ColEnds - 1, and counts the
        // call.
        hooks.sortGrid = [this] {
            ++sorted;
            grid.sort(g_ColEnds - 1, Qt::AscendingOrder);
        };
        hooks.untickTypingErrors = [this] { ++unticked; };
        hooks.focusGrid = [this] { ++focused; };
        setSearchRunHooks(hooks);
    }
    // Empty hooks and no busy UI leave no pointers into the fixture once it is destroyed.
    // g_WaitLevel is reset because a run ended by closing leaves it at 1.
    void TearDown() override
    {
        setSearchRunHooks(SearchRunHooks{});
        setBusyUi(nullptr);
        g_WaitLevel = 0;
        resetSearchState();
        g_ErrorPool.resetForTests();
        ChannelPoolFixture::TearDown();
    }
    // The search globals read by every run. Clearing them lets each test switch on only the mode
    // it checks.
    static void resetSearchState()
    {
        g_SearchText.clear();
        g_SearchTippFehler = false;
        g_SearchRabatt = false;
        g_SearchNacht = false;
        g_SearchPayPal = false;
        g_SearchCatID = 0;
        g_SearchPriceMin = 0;
        g_SearchPriceMax = 0;
    }

    // The page numbers of all Finding requests, in the order the server got them.
    QList<int> pagesRequested() const
    {
        QList<int> pages;
        for (const LoopbackRequest& r : server.requestsFor(kFindingPath))
            pages << pageOf(r);
        return pages;
    }
    // Every row holds an article, each article once.
    void expectRowsDistinctAndFilled() const
    {
        std::set<QString> seen;
        // Grid rows are counted from 1.
        for (int r = 1; r <= grid.rowCountAll(); ++r) {
            const QString no = grid.row(r).a.ArticleNo;
            EXPECT_FALSE(no.isEmpty()) << "row " << r;
            EXPECT_TRUE(seen.insert(no).second) << no.toStdString();
        }
    }
    // The last status text shown, or an empty string when none was shown.
    QString lastStatus() const { return busy.statusTexts.isEmpty() ? QString() : busy.statusTexts.last(); }

    ResultModel grid;
    RecordingBusyUi busy;
    RecordingMessageService boxes;
    QStringList listed;
    QStringList history;
    std::function<void(const QString&)> onListed;
    int errorLogShown = 0, treeBuilt = 0, sorted = 0, unticked = 0, focused = 0;
};

// An answer announcing zero pages ends the run after page 1: no rows, no category tree and no
// message box.
TEST_F(SearchRun, NoEntriesAsksForOnePageOnly)
{
    server.respond(kFindingPath, search(0, 0, 100));
    qint32 hits = -1;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(pagesRequested(), QList<int>{1});
    EXPECT_EQ(grid.rowCountAll(), 0);
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    EXPECT_EQ(treeBuilt, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(SearchRun, PagesAreParsedAsTheyFinishAndTheListIsTrimmedAndSorted)
{
    // Page 2 is slow. Finding calls run one at a time, so page 3 waits for it; the rows
    // show the order in which the answers were read.
    server.respond(kFindingPath, search(3, 250, 100, {2}, 300));
    // Replacing sortGrid records the first article of each block of 100 rows before any sorting
    // could reorder them.
    SearchRunHooks hooks = searchRunHooks();
    QStringList firstOfPage;
    hooks.sortGrid = [&] {
        for (int r : {1, 101, 201})
            firstOfPage << grid.row(r).a.ArticleNo;
        ++sorted;
    };
    setSearchRunHooks(hooks);

    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(pagesRequested(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(hits, 250);
    EXPECT_EQ(grid.rowCountAll(), 250);
    // The rows at 1, 101 and 201 hold the first article of pages 1, 2 and 3, so the pages were
    // written in request order even though page 2 answered late.
    EXPECT_EQ(firstOfPage, (QStringList{"1001000", "1002000", "1003000"}));
    expectRowsDistinctAndFilled();
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(treeBuilt, 1);
    EXPECT_EQ(sorted, 1);
    EXPECT_TRUE(listed.contains("0/250"));
    EXPECT_EQ(listed.last(), "250/250");
    EXPECT_EQ(busy.statusTexts.first(), "Suche online ...");
    EXPECT_TRUE(busy.statusTexts.contains("Sortiere Liste ..."));
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    // No transfer is left in the download buffer once the run ends.
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
}

// Every page sends the same 100 articles of page 1. The two pages give 200 rows, which the
// trimming cuts to 100 distinct ones, while the total stays at the announced 200.
TEST_F(SearchRun, DuplicatesOfEarlierPagesAreTrimmedAway)
{
    // Page 2 repeats page 1's articles: 200 rows prepared, 100 written.
    server.respond(kFindingPath, [](const LoopbackRequest& r) {
        QList<QByteArray> items;
        for (int n = 0; n < 100; ++n)
            items << item(articleNo(1, n));
        return LoopbackResponse::ok(findingPage(pageOf(r), 2, 200, items), kXml);
    });
    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(hits, 100);
    EXPECT_EQ(grid.rowCountAll(), 100);
    EXPECT_EQ(listed.last(), "100/200");
    expectRowsDistinctAndFilled();
}

// One way of meeting the question about very many hits. warn sets g_SearchManyHits, and answer is
// the scripted reply to the box. requests is the number of pages fetched, question says whether a
// box appears, and listedAfterFirstPage is the text expected after page 1, or null when nothing
// gets listed.
struct ManyHitsCase {
    const char* name;
    bool warn;
    int answer;
    int requests;     // pages asked for
    bool question;
    const char* listedAfterFirstPage;
};

TEST_F(SearchRun, VeryManyHitsAreCappedAfterTheQuestion)
{
    const ManyHitsCase cases[] = {
        {"warn, OK", true, vbOK, 100, true, "0/10000"},
        {"warn, Cancel", true, vbCancel, 1, true, nullptr},
        {"no warning", false, vbOK, 100, false, "0/10000"},
    };
    for (const ManyHitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        listed.clear();
        boxes.boxes.clear();
        busy.statusTexts.clear();
        // Two articles per page keep the case short; 10000 rows are prepared all the same.
        server.respond(kFindingPath, search(180, 17950, 2));
        // With the warning off, no box is shown and the run goes on at once, just as after OK.
        g_SearchManyHits = c.warn;
        // The recording service gives this answer to the first box it is shown.
        boxes.answers = {c.answer};
        qint32 hits = 0;
        s_PutSearchRequestFINDINGAPI(hits);

        // 17950 announced entries are capped at the 10000 rows named in the question. At the 100
        // entries per page the answers state, that makes 100 pages, and each sends 2 items, so 200
        // rows come in.
        EXPECT_EQ(pagesRequested().size(), c.requests);
        if (c.requests == 100) {
            EXPECT_EQ(pagesRequested().last(), 100);
        }
        ASSERT_EQ(boxes.boxes.size(), c.question ? 1 : 0);
        if (c.question) {
            EXPECT_EQ(boxes.boxes[0].title, "Sehr viele Treffer");
            EXPECT_EQ(boxes.boxes[0].style, vbOKCancel | vbQuestion);
            // The hit count is shown with a dot as thousands separator: 17950 becomes 17.950.
            EXPECT_EQ(boxes.boxes[0].prompt,
                      QString::fromUtf8("Diese Suche liefert 17.950 Treffer!\r\n\r\nPro Suchanfrage können maximal "
                                        "10.000 Angebote eingelesen werden.\r\n\r\nEs wäre sinnvoll, die Suche durch "
                                        "zusätzliche Filter weiter einzugrenzen, z.B. Preis, Kategorie, etc.\r\n\r\n"
                                        "Soll die Suche trotzdem ausgeführt werden?\r\n\r\n(Hinweis: Diese Meldung "
                                        "kann in den Programmoptionen ausgeschaltet werden.)"));
        }
        // Cancel stops the run after page 1, with no rows and no hits, but the final status is
        // still shown.
        if (c.listedAfterFirstPage) {
            EXPECT_TRUE(listed.contains(c.listedAfterFirstPage));
            EXPECT_EQ(hits, 200);
            EXPECT_EQ(grid.rowCountAll(), 200);
            EXPECT_EQ(listed.last(), "200/10000");
        } else {
            EXPECT_EQ(hits, 0);
            EXPECT_EQ(grid.rowCountAll(), 0);
        }
        EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    }
}

TEST_F(SearchRun, StopAfterPageTwoKeepsItsRowsAndLeavesNothingQueued)
{
    server.respond(kFindingPath, search(5, 500, 100));
    // Cancelling when the second page's count is shown keeps pages 1 and 2 (200 rows). Pages 3 to
    // 5 are then neither read nor left queued or finished in the buffer.
    onListed = [](const QString& t) {
        if (t == "200/500")
            g_UserCancel = true;
    };
    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(hits, 200);
    EXPECT_EQ(grid.rowCountAll(), 200);
    expectRowsDistinctAndFilled();
    EXPECT_EQ(treeBuilt, 1);
    EXPECT_EQ(sorted, 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(lastStatus(), "Suche wurde abgebrochen.");
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
}

// s_EBAYSuche is the whole run, including history, log and focus. A service error message in place
// of page 1 stops it without rows and without a category tree.
TEST_F(SearchRun, ServiceErrorOfTheFirstPageEndsTheRunAndOpensTheLog)
{
    server.respond(kFindingPath, [](const LoopbackRequest&) {
        return LoopbackResponse::ok(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ms:errorMessage xmlns:ms=\"http://www.ebay.com/marketplace/"
            "services\" xmlns=\"http://www.ebay.com/marketplace/search/v1/services\"><error><errorId>2000</errorId>"
            "<domain>CoreRuntime</domain><severity>Error</severity><category>Request</category><message>Service "
            "operation is unknown</message></error></ms:errorMessage>",
            kXml);
    });
    s_EBAYSuche();
    EXPECT_EQ(pagesRequested(), QList<int>{1});
    ASSERT_EQ(g_ErrorPool->Count(), 1);
    // The logged text is the service's message followed by its error id in the form "(#id)".
    EXPECT_EQ(g_ErrorPool->Item(1)->ErrorMsg(), "Service operation is unknown (#2000)");
    EXPECT_EQ(errorLogShown, 1);
    EXPECT_EQ(grid.rowCountAll(), 0);
    EXPECT_EQ(treeBuilt, 0);
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    // The search text reaches the history even though the run failed.
    EXPECT_EQ(history, QStringList{"lampe"});
    EXPECT_EQ(g_WaitLevel, 0);
    EXPECT_EQ(focused, 1);
}

TEST_F(SearchRun, TenFieldErrorsStopTheTransfersAndFinishWithTheRowsSoFar)
{
    // Page 2 sends its 100 items without titles, so reading it raises field errors until the limit
    // of ten critical errors stops the transfers. Only page 1's 100 rows stay.
    server.respond(kFindingPath, search(4, 400, 100, {}, 0, {2}));
    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(hits, 100);
    EXPECT_EQ(grid.rowCountAll(), 100);
    EXPECT_TRUE(g_ErrorPool->IsErrMaxReached());
    EXPECT_EQ(g_ErrorPool->CountCriticalErrors(), 10);
    EXPECT_TRUE(ui.statusTexts.contains(QString::fromUtf8("Die Übertragung wurde abgebrochen.")));
    EXPECT_EQ(treeBuilt, 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
}

TEST_F(SearchRun, TypingErrorStepsListEachArticleOnceAndGiveTheSearchTextBack)
{
    g_SearchText = QStringLiteral("hammerschmiede");
    g_SearchTippFehler = true;
    const QStringList queries = f_MakeFuzzySearchArray(g_SearchText);
    ASSERT_GE(queries.size(), 3);
    // Step 1 finds A and B, step 2 nothing, the later steps B and C.
    server.respond(kFindingPath, [](const LoopbackRequest& r) {
        QList<QByteArray> items;
        // attempt 1 is step 1's request and attempt 2 step 2's; step 2 gets an empty page.
        if (r.attempt == 1)
            items = {item("5000001"), item("5000002")};
        else if (r.attempt >= 3)
            items = {item("5000002"), item("5000003")};
        return LoopbackResponse::ok(findingPage(1, items.isEmpty() ? 0 : 1, int(items.size()), items), kXml);
    });
    s_EBAYSuche();
    EXPECT_EQ(server.requestsFor(kFindingPath).size(), queries.size());
    EXPECT_EQ(g_SearchText, "hammerschmiede");
    // A, B and C: B, found in two steps, is listed once.
    EXPECT_EQ(grid.rowCountAll(), 3);
    expectRowsDistinctAndFilled();
    EXPECT_EQ(treeBuilt, 1);
    for (qsizetype i = 0; i < queries.size(); ++i)
        EXPECT_TRUE(busy.statusTexts.contains(QStringLiteral("Tippfehlersuche Schritt %1/%2").arg(i + 1).arg(queries.size())));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(history, QStringList{"hammerschmiede"});
}

// A typing-error search that finds nothing asks whether to run the plain search. OK runs it and
// unticks the typing-error option; Cancel leaves the option set.
TEST_F(SearchRun, TypingErrorSearchWithoutHitsOffersThePlainSearch)
{
    // answer is the scripted reply to the question; plainRuns is the number of plain searches it
    // must lead to.
    const struct {
        int answer;
        int plainRuns;
    } cases[] = {{vbOK, 1}, {vbCancel, 0}};
    for (const auto& c : cases) {
        server.reset();
        server.respond(kFindingPath, search(0, 0, 100));
        history.clear();
        boxes.boxes.clear();
        unticked = 0;
        g_SearchText = QStringLiteral("hammer");
        g_SearchTippFehler = true;
        const qsizetype steps = f_MakeFuzzySearchArray(g_SearchText).size();
        boxes.answers = {c.answer};
        s_EBAYSuche();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].title, "Keine Treffer mit Tippfehlersuche");
        EXPECT_EQ(boxes.boxes[0].style, vbOKCancel | vbQuestion);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith("Die Tippfehlersuche konnte keine Artikel finden.\r\n\r\n"));
        const QList<LoopbackRequest> requests = server.requestsFor(kFindingPath);
        // All typing-error steps run first, and the plain search, if any, follows as the last
        // request.
        ASSERT_EQ(requests.size(), steps + c.plainRuns);
        // The plain search asks for the text as the user typed it.
        if (c.plainRuns) {
            EXPECT_TRUE(requests.last().query.contains("&keywords=hammer&"));
        }
        // The flag is cleared only when the plain search runs.
        EXPECT_EQ(g_SearchTippFehler, c.plainRuns == 0);
        EXPECT_EQ(unticked, c.plainRuns);
        EXPECT_EQ(history, QStringList{"hammer"});
        EXPECT_EQ(g_SearchText, "hammer");
        EXPECT_EQ(g_WaitLevel, 0);
    }
}

// A discount search asks the promo service only and never the Finding service. Its answer
// announces ten items, sends three, and item 71 twice.
TEST_F(SearchRun, DiscountSearchListsTheItemsPresent)
{
    g_SearchRabatt = true;
    g_SearchText = QStringLiteral("lampe");
    // One promo item with a promo price of 80 against a price of 100 EUR.
    auto promoItem = [](const char* no) {
        return QByteArray("<Item><ItemID>") + no + "</ItemID><Title>Lampe " + no
               + "</Title><Start>20261201100000</Start><End>20261231235959</End><PromoPrice>80</PromoPrice>"
                 "<Price>100</Price><Currency>EUR</Currency></Item>";
    };
    // Ten announced, three sent, one of them twice.
    server.respond(kPromoPath, [&](const LoopbackRequest&) {
        return LoopbackResponse::ok("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<RabattResponse><Ack>Success</Ack>"
                                    "<TotalNumberOfEntries>10</TotalNumberOfEntries><ItemArray>" + promoItem("71")
                                        + promoItem("72") + promoItem("71") + "</ItemArray></RabattResponse>",
                                    "text/xml;charset=ISO-8859-1");
    });
    // s_StartSearchRun picks the discount search because g_SearchRabatt is set.
    s_StartSearchRun();
    ASSERT_EQ(server.requestsFor(kPromoPath).size(), 1);
    // The search text goes in the body as the query parameter.
    EXPECT_EQ(server.requestsFor(kPromoPath)[0].body, "&query=lampe");
    EXPECT_TRUE(server.requestsFor(kFindingPath).isEmpty());
    ASSERT_EQ(grid.rowCountAll(), 2);
    expectRowsDistinctAndFilled();
    EXPECT_TRUE(grid.row(1).a.PromoItem);
    // The promo price, not the regular price, becomes the row's Buy It Now price.
    EXPECT_EQ(grid.row(1).a.BuyItNowPrice, 80);
    // The total shown is the number of items sent (3), not the announced ten; after the duplicate
    // is trimmed, 2 remain.
    EXPECT_TRUE(listed.contains("0/3"));
    EXPECT_EQ(listed.last(), "2/3");
    EXPECT_EQ(treeBuilt, 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(history, QStringList{"lampe"});
    EXPECT_EQ(g_WaitLevel, 0);
}

// Answers as both searches may get them: items without an article number are field errors
// (an entry each, no row); a regular price of a fraction of a cent and a current price so tiny
// that no rate can be computed give rows whose cells stay readable.
TEST_F(SearchRun, ItemsWithoutNumberAreFieldErrorsAndTinyPricesGiveSaneRows)
{
    const QByteArray times = "<listingInfo><startTime>2026-12-01T10:00:00.000Z</startTime>"
                             "<endTime>2026-12-21T10:00:00.000Z</endTime><listingType>Auction</listingType></listingInfo>";
    const QByteArray noNumber = "<item><title>Lampe</title><sellingStatus><currentPrice currencyId=\"EUR\">12.50"
                                "</currentPrice></sellingStatus>" + times + "</item>";
    // The current price is 1e-321, below the smallest normal double, and in dollars, so that only
    // the converted euro price of 5.00 is usable.
    const QByteArray tinyDollar = "<item><itemId>1001009</itemId><title>Lampe</title><sellingStatus><currentPrice "
                                  "currencyId=\"USD\">0." + QByteArray(320, '0') + "1</currentPrice>"
                                  "<convertedCurrentPrice currencyId=\"EUR\">5.00</convertedCurrentPrice>"
                                  "</sellingStatus>" + times + "</item>";
    // id is put in as given, so an empty id makes an item without an ItemID element.
    const auto promo = [](const QByteArray& id, const QByteArray& price) {
        return "<Item>" + id + "<Title>Lampe</Title><Start>20261201100000</Start><End>20261231235959</End>"
               "<PromoPrice>80</PromoPrice><Price>" + price + "</Price><Currency>EUR</Currency></Item>";
    };
    // The module of the fixture knows the euro only.
    ASSERT_TRUE(g_CurrencyPool->GetCurrencyIDByISOCode(QStringLiteral("USD")) != 0 ||
                g_CurrencyPool->Add(2, QStringLiteral("US-Dollar"), QStringLiteral("US $"), QStringLiteral("USD"),
                                    QStringLiteral("$"), QStringLiteral("USD"), 0.92, 0));
    // One answer for one of the two searches, with the rows, error-log entries and discount cell
    // of row 1 it must give.
    struct Case {
        const char* name;
        bool discount;
        QList<QByteArray> items;
        QStringList rows;
        QStringList entries;
        QString discountCell; // of row 1
    };
    // In the discount cases, promo 80 against price 100 gives (80 - 100) / 100 = -20%. A regular
    // price of 0.00000001 gives no readable percentage, so the cell stays empty. Each item without
    // a number adds one entry.
    const Case cases[] = {
        {"Finding: one item without number", false, {noNumber, item("1001001")}, {"1001001"},
         {"Ungültige Artikelnummer auf Seite 1"}, ""},
        {"Finding: two items without number", false, {noNumber, noNumber}, {},
         {"Ungültige Artikelnummer auf Seite 1", "Ungültige Artikelnummer auf Seite 1"}, ""},
        {"Finding: current price too tiny for a rate", false, {tinyDollar}, {"1001009"}, {}, ""},
        {"discount: item without number", true, {promo("", "100"), promo("<ItemID>72</ItemID>", "100")}, {"72"},
         {"Ungültige Artikelnummer"}, "-20%"},
        {"discount: regular price of a fraction of a cent", true, {promo("<ItemID>73</ItemID>", "0.00000001")}, {"73"},
         {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ErrorPool->Clear();
        server.reset();
        QByteArray body;
        for (const QByteArray& i : c.items)
            body += i;
        const qsizetype count = c.items.size();
        if (c.discount) {
            g_SearchRabatt = true;
            // body and count are captured by value, since the locals change on the next pass of
            // the loop.
            server.respond(kPromoPath, [body, count](const LoopbackRequest&) {
                return LoopbackResponse::ok("<?xml version=\"1.0\"?>\r\n<RabattResponse><Ack>Success</Ack>"
                                            "<TotalNumberOfEntries>" + QByteArray::number(count) +
                                                "</TotalNumberOfEntries><ItemArray>" + body + "</ItemArray></RabattResponse>",
                                            "text/xml");
            });
        } else {
            g_SearchRabatt = false;
            const QList<QByteArray> items = c.items;
            server.respond(kFindingPath, [items](const LoopbackRequest&) {
                return LoopbackResponse::ok(findingPage(1, 1, int(items.size()), items), kXml);
            });
        }
        s_StartSearchRun();

        QStringList rows;
        for (int r = 1; r <= grid.rowCountAll(); ++r) {
            rows << grid.cellText(r, g_ColArticleNo);
            EXPECT_FALSE(grid.cellText(r, g_ColPriceTotal).isEmpty()) << "row " << r;
        }
        EXPECT_EQ(rows, c.rows);
        if (!c.rows.isEmpty()) {
            // Every row must have a total price text and a finite exchange rate, even for the tiny
            // prices.
            EXPECT_EQ(grid.cellText(1, g_ColDiscount), c.discountCell);
            EXPECT_TRUE(std::isfinite(grid.row(1).a.ExchangeRate));
        }
        QStringList entries;
        // Each entry must be an error without an article number, since the faulty items have none.
        for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i) {
            entries << g_ErrorPool->Item(i)->ErrorMsg();
            EXPECT_EQ(g_ErrorPool->Item(i)->ErrorType(), MSGTYPE_ERROR);
            EXPECT_EQ(g_ErrorPool->Item(i)->ErrorArticleNo(), QString());
        }
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
}

TEST_F(SearchRun, DiscountSearchWithTenFaultyItemsStillTrims)
{
    g_SearchRabatt = true;
    QByteArray items = "<Item><ItemID>1</ItemID><Title>Lampe</Title><Start>20261201100000</Start>"
                       "<End>20261231235959</End><Currency>EUR</Currency></Item>";
    // Twelve items, each with a number but with an empty title and no times, are faulty. Only the
    // first item is usable.
    for (int i = 0; i < 12; ++i)
        items += "<Item><ItemID>9" + QByteArray::number(i) + "</ItemID><Title></Title></Item>";
    server.respond(kPromoPath, [items](const LoopbackRequest&) {
        return LoopbackResponse::ok("<?xml version=\"1.0\"?>\r\n<RabattResponse><Ack>Success</Ack><TotalNumberOfEntries>13"
                                    "</TotalNumberOfEntries><ItemArray>" + items + "</ItemArray></RabattResponse>",
                                    "text/xml");
    });
    s_RabattSuche();
    // The twelve faulty items stop at the limit of ten critical errors; the usable item still
    // becomes a trimmed, redrawn row, and the log opens.
    EXPECT_EQ(g_ErrorPool->CountCriticalErrors(), 10);
    EXPECT_EQ(grid.rowCountAll(), 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(errorLogShown, 1);
}

} // namespace

namespace {

TEST_F(SearchRun, FailedFirstPageOfALaterTypingErrorStepStillFinishesTheList)
{
    g_SearchText = QStringLiteral("hammerschmiede");
    g_SearchTippFehler = true;
    ASSERT_GE(f_MakeFuzzySearchArray(g_SearchText).size(), 2);
    // Step 1 announces five articles and sends two; step 2 meets a service error.
    server.respond(kFindingPath, [](const LoopbackRequest& r) {
        // Step 1's answer announces 5 articles but sends 2; every later request gets a service
        // error.
        if (r.attempt == 1)
            return LoopbackResponse::ok(findingPage(1, 1, 5, {item("5000001"), item("5000002")}), kXml);
        return LoopbackResponse::ok("<?xml version=\"1.0\"?><ms:errorMessage xmlns:ms=\"http://www.ebay.com/"
                                    "marketplace/services\"><error><errorId>2000</errorId><message>Fehler</message>"
                                    "</error></ms:errorMessage>",
                                    kXml);
    });
    // The error ends the steps after step 2. The two rows of step 1 are still sorted, redrawn and
    // listed with a category tree, and the search text is given back.
    s_EBAYSuche();
    EXPECT_EQ(server.requestsFor(kFindingPath).size(), 2);
    EXPECT_EQ(grid.rowCountAll(), 2);
    expectRowsDistinctAndFilled();
    EXPECT_EQ(treeBuilt, 1);
    EXPECT_EQ(sorted, 1);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(errorLogShown, 1);
    EXPECT_EQ(g_SearchText, "hammerschmiede");
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
}

TEST_F(SearchRun, ClosingDuringTheRunLeavesATrimmedListAndTheBusyStateToTheClosing)
{
    server.respond(kFindingPath, search(3, 300, 100));
    // Closing the window when page 1's count is shown stops the run after 100 rows. Those rows are
    // still sorted and redrawn.
    onListed = [](const QString& t) {
        if (t == "100/300")
            g_Closing = true;
    };
    g_SearchText = QStringLiteral("lampe");
    s_EBAYSuche();
    EXPECT_EQ(grid.rowCountAll(), 100);
    EXPECT_TRUE(grid.redraw());
    EXPECT_EQ(sorted, 1);
    // The closing empties the category tree anyway.
    EXPECT_EQ(treeBuilt, 0);
    EXPECT_FALSE(busy.statusTexts.contains("Suche abgeschlossen."));
    // The run leaves the wait level raised and the focus alone, leaving both to the closing.
    EXPECT_EQ(g_WaitLevel, 1);
    EXPECT_EQ(focused, 0);
    EXPECT_EQ(g_SearchText, "lampe");
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
}

} // namespace

namespace {

TEST_F(SearchRun, RetriedPageIsReadEvenWhenManyLaterPagesWaitToBeRead)
{
    // Page 2's first answer is empty, so its wait asks again; by then all later pages are
    // queued ahead of the new request and finish while the wait holds on to page 2.
    server.respond(kFindingPath, [](const LoopbackRequest& r) {
        // Each page sends two items and announces 100 pages with 200 entries.
        const int page = pageOf(r);
        // Request 2 is page 2's first request; its empty answer makes the run ask for page 2
        // again.
        if (page == 2 && r.attempt == 2)
            return LoopbackResponse::ok(QByteArray(), kXml);
        return LoopbackResponse::ok(findingPage(page, 100, 200, {item(articleNo(page, 0)), item(articleNo(page, 1))}),
                                    kXml);
    });
    // A safety stop, so that a hang shows as a failure.
    QTimer::singleShot(20000, [] { g_UserCancel = true; });
    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    EXPECT_EQ(hits, 200);
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
}

} // namespace

namespace {

// A search of 100 pages whose first pages, and some in the middle, meet passing faults: each
// faulty page goes round again ahead of the pages still queued while the other pages keep
// being read, so the run ends with every article listed and nothing left in the queue. (A
// retried page once waited alone while the later pages piled up unread.)
TEST_F(SearchRun, PagesWithPassingFaultsAreAllReadAtTheEnd)
{
    // Six kinds of faulty answer: an empty body, an HTML error page, XML cut off mid-answer, a
    // response without ack, a failure with an error, and a bare failure.
    const QList<QByteArray> kinds = {
        QByteArray(),
        "<html><body><h1>Http/1.1 Service Unavailable</h1></body></html>",
        "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse><ack>Success</ack><searchResult>",
        "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse><version>1.13.0</version>"
        "</findItemsAdvancedResponse>",
        "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse><ack>Failure</ack><errorMessage><error>"
        "<errorId>1</errorId><message>Unexpected.</message></error></errorMessage></findItemsAdvancedResponse>",
        "<?xml version='1.0' encoding='UTF-8'?><findItemsAdvancedResponse><ack>Failure</ack>"
        "</findItemsAdvancedResponse>",
    };
    constexpr int kPages = 100;
    QHash<int, QList<QByteArray>> faults;
    int faulty = 0;
    // Pages 1 to 4 and the multiples of 17 are faulty, each with one answer of the next kind in
    // turn. Page 1 gets kind 0, page 3 kind 2, page 4 kind 3, page 17 kind 4, page 34 kind 5 and
    // page 51 kind 0 again.
    for (int page = 1; page <= kPages; ++page)
        if (page <= 4 || page % 17 == 0)
            faults.insert(page, {kinds.at(faulty++ % kinds.size())});
    // Page 2 needs all its retries.
    faults[2] = {kinds.at(0), kinds.at(1), kinds.at(4)};
    // The responder is copied into the server, so its count of requests per page lives behind a
    // shared pointer that the test can still read.
    auto attempts = std::make_shared<QHash<int, int>>();
    server.respond(kFindingPath, [faults, attempts](const LoopbackRequest& r) {
        const int page = pageOf(r);
        // The first request of a page is attempt 1, and it gets that page's first faulty answer,
        // if it has any.
        const int attempt = ++(*attempts)[page];
        const QList<QByteArray> bad = faults.value(page);
        // A page that has used up its faults gets its two items, which gives 200 entries over 100
        // pages.
        const QByteArray body = attempt <= bad.size()
                                    ? bad.at(attempt - 1)
                                    : findingPage(page, kPages, 2 * kPages,
                                                  {item(articleNo(page, 0)), item(articleNo(page, 1))});
        // The service takes its time: an answer that is there at once lets a single pass of
        // the event loop run one transfer after the other before the search reads any.
        return LoopbackResponse::ok(body, kXml).delay(3);
    });
    // A safety stop, so that a hang shows as a failure.
    QTimer guard;
    // Cancels the run if it still hangs after 60 seconds, so that a hang shows as a failure.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { g_UserCancel = true; });
    guard.start(60000);
    qint32 hits = 0;
    s_PutSearchRequestFINDINGAPI(hits);
    guard.stop();

    // All 100 pages were read in the end, two articles each.
    EXPECT_EQ(hits, 2 * kPages);
    EXPECT_EQ(grid.rowCountAll(), 2 * kPages);
    expectRowsDistinctAndFilled();
    EXPECT_EQ(lastStatus(), "Suche abgeschlossen.");
    // Each page was asked for once more than it has faults: page 2, for example, three times plus
    // one.
    for (int page = 1; page <= kPages; ++page)
        EXPECT_EQ(attempts->value(page), 1 + faults.value(page).size()) << page;
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    EXPECT_FALSE(logEntries().contains(QStringLiteral("Lastausgleich: voll")));
    // Passing faults leave no entry.
    EXPECT_EQ(g_ErrorPool->Count(), 0);
}

} // namespace
