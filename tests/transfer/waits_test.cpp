/*
 * Tests of the request wrappers and of the waits that pump events until a queued record in
 * g_DLbuffer finishes. They run against fake transfer channels whose answer, delay or hang is
 * scripted per record. A wrapper queues a record, kicks the scheduler and returns its key, or an
 * empty key when it refuses. f_WaitForDownloadFinishedKey, f_WaitForAnyFinishedKey and
 * f_WaitForINETtransfer return once their key finishes, its record vanishes, g_UserCancel is set
 * or the stop button fires. Timers fire while a wait runs, so tests use them to nest waits,
 * cancel, stop or remove records. The global flags g_UserCancel and g_Closing are shared by all
 * waits and wrappers.
 */
#include "support/EventPump.h"
#include "support/TransferFixture.h"
#include "transfer/requests.h"
#include "transfer/transferkinds.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// A fixture that adds a URL-driven answer script on top of TransferFixture.
class Waits : public TransferFixture {
protected:
    // Every page answers with its address after the delay given for it; unknown addresses hang.
    void answerPages(const QHash<QString, int>& delays)
    {
        // The delays are captured by value, so the script outlives the caller's map. A URL without
        // a delay hangs, and its delay reads as 0.
        channels->script = [delays](const clsDLfile& r) {
            FakeTransferChannels::Answer a;
            a.hang = !delays.contains(r.URL);
            a.delayMs = delays.value(r.URL);
            // The body echoes the URL, so each wait can prove it got its own page and not
            // another's.
            a.body = "answer of " + r.URL.toLatin1();
            return a;
        };
    }
};

} // namespace

TEST_F(Waits, WrappersRefuseWhileCancelled)
{
    struct Case {
        const char* name;
        bool cancel;
        bool closing;
        // The expected outcome per wrapper, in the order of keys below.
        bool inet, finding, api, promo;  // whether each wrapper queues
    };
    // A cancel refuses every wrapper. Closing refuses only the finding wrapper; the other three
    // still queue.
    const Case cases[] = {
        {"normal", false, false, true, true, true, true},
        {"cancelled", true, false, false, false, false, false},
        {"closing", false, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is cleared per case, so CountBuffer counts only this case's records.
        g_DLbuffer->Clear();
        channels->refuseStart = false;
        // Records hang, so they stay in the buffer to be counted.
        channels->script = [](const clsDLfile&) { FakeTransferChannels::Answer a; a.hang = true; return a; };
        g_UserCancel = c.cancel;
        g_Closing = c.closing;
        const QString keys[] = {
            f_INETrequest("http://127.0.0.1/p", TM_PICTURE, "1", "", 0, ""),
            f_FINDINGAPIrequest("&keywords=x", "findItemsAdvanced", 77, 0, "", "", 0, 0),
            f_APIrequest("<ItemID>1</ItemID>", "GetItem", 77, 967, "1", "", 0),
            f_PROMOrequest("q=x", 0),
        };
        const bool expected[] = {c.inet, c.finding, c.api, c.promo};
        int queued = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(!keys[i].isEmpty(), expected[i]) << i;
            // Each bool adds 0 or 1, so queued is the number of wrappers expected to accept.
            queued += expected[i];
        }
        EXPECT_EQ(g_DLbuffer->CountBuffer(), queued);
        EXPECT_EQ(g_UserCancel, c.cancel);  // a refusal does not stop anything
    }
}

TEST_F(Waits, WrappersFillTheirRecords)
{
    // Hanging answers keep every record in the buffer so its fields can be read.
    channels->refuseStart = false;
    channels->script = [](const clsDLfile&) { FakeTransferChannels::Answer a; a.hang = true; return a; };
    struct Case {
        QString key;
        qint32 mode;
        qint16 prio;
        QString url, article, command, input, call;
        qint16 site;
        qint32 level;
        qint16 retries;
    };
    // The rows show how wrapper arguments land in the record. INET priorities -3, 7 and 1 become
    // 0, 2 and 1. The last INET argument becomes APIXMLInput, as "text=x" shows. Finding takes the
    // retry counter from its seventh argument (2) and the priority from its eighth (1). The API
    // and promo wrappers' last arguments become APIRetries (1 and 3).
    const Case cases[] = {
        {f_INETrequest("http://127.0.0.1/a", TM_PICTURE, "11", "thumbview", -3, ""), TM_PICTURE, 0,
         "http://127.0.0.1/a", "11", "thumbview", "", "", 0, 0, 0},
        {f_INETrequest("http://127.0.0.1/b", TM_UPLOAD, "", "", 7, "text=x"), TM_UPLOAD, 2, "http://127.0.0.1/b", "",
         "", "text=x", "", 0, 0, 0},
        {f_INETrequest("http://127.0.0.1/c", TM_HTML, "", "", 1, ""), TM_HTML, 1, "http://127.0.0.1/c", "", "", "",
         "", 0, 0, 0},
        {f_FINDINGAPIrequest("&k=1", "findItemsAdvanced", 77, 0, "5", "cmd", 2, 1), TM_FINDING_API, 1, "", "5",
         "cmd", "&k=1", "findItemsAdvanced", 77, 0, 2},
        {f_APIrequest("<a/>", "GetItem", 16, 967, "6", "", 1), TM_TRADING_API, 0, "", "6", "", "<a/>", "GetItem", 16,
         967, 1},
        {f_PROMOrequest("q=y", 3), TM_PROMO, 0, "", "", "", "q=y", "", 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const auto r = g_DLbuffer->Item(c.key);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->TransferMode, c.mode);
        EXPECT_EQ(r->DownloadPrio, c.prio);
        EXPECT_EQ(r->URL, c.url);
        EXPECT_EQ(r->ArticleNo, c.article);
        EXPECT_EQ(r->CommandString, c.command);
        EXPECT_EQ(r->APIXMLInput, c.input);
        EXPECT_EQ(r->APICallName, c.call);
        EXPECT_EQ(r->APISiteID, c.site);
        EXPECT_EQ(r->APICompatibilityLevel, c.level);
        EXPECT_EQ(r->APIRetries, c.retries);
    }
    // Each wrapper kicked the scheduler: the first of each kind runs already.
    EXPECT_TRUE(channels->started.contains(cases[0].key));
    EXPECT_TRUE(channels->started.contains(cases[3].key));
}

TEST_F(Waits, PageArrivesOrFails)
{
    struct Case {
        FakeTransferChannels::Answer answer;
        QString page;
        QString error;
    };
    FakeTransferChannels::Answer ok;
    // The raw page includes two bytes above 0x7F; the expected page shows how the wait decodes
    // them.
    ok.body = QByteArray("<p>eins\xA0zwei \xE4</p>");
    ok.delayMs = 5;
    FakeTransferChannels::Answer failed;
    // A failed transfer gives an empty page, and its text with " (#10060)" appended as the error.
    failed.errorCode = 10060;
    failed.errorText = "The current connection has timeout [30 seconds]";
    failed.delayMs = 5;
    const Case cases[] = {
        {ok, QStringLiteral("<p>eins zwei ä</p>"), ""},
        {failed, "", "The current connection has timeout [30 seconds] (#10060)"},
    };
    for (const Case& c : cases) {
        // The case outlives the lambda in this loop iteration, so capturing it by reference is
        // enough.
        channels->script = [&c](const clsDLfile&) { return c.answer; };
        // g_UserCancel is set before the fetch, and the check below expects it cleared afterwards.
        g_UserCancel = true;  // a new fetch starts afresh
        // "old" shows that the wait overwrites the error, with "" on success.
        QString error = "old";
        EXPECT_EQ(f_WaitForINETtransfer("http://127.0.0.1/page", error), c.page);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
        EXPECT_FALSE(g_UserCancel);
    }
}

TEST_F(Waits, NestedWaitsEachGetTheirOwnAnswer)
{
    struct Case {
        int outerDelay;
        int innerDelay;
    };
    // Three delay orders: inner slower, outer slower, equal. In each, the inner wait returns first
    // because it runs inside the outer wait's event handling, and each still gets its own page.
    for (const Case c : {Case{5, 60}, Case{60, 5}, Case{5, 5}}) {
        SCOPED_TRACE(c.outerDelay);
        answerPages({{"http://127.0.0.1/outer", c.outerDelay}, {"http://127.0.0.1/inner", c.innerDelay}});
        QString innerPage, innerError;
        QStringList returns;
        // Something the window does while the outer wait handles events: a second fetch.
        QTimer::singleShot(0, [&] {
            innerPage = f_WaitForINETtransfer("http://127.0.0.1/inner", innerError);
            returns << "inner";
        });
        QString outerError;
        const QString outerPage = f_WaitForINETtransfer("http://127.0.0.1/outer", outerError);
        returns << "outer";
        EXPECT_EQ(outerPage, "answer of http://127.0.0.1/outer");
        EXPECT_EQ(outerError, "");
        EXPECT_EQ(innerPage, "answer of http://127.0.0.1/inner");
        EXPECT_EQ(innerError, "");
        EXPECT_EQ(returns, (QStringList{"inner", "outer"}));
        EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
        EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    }
}

TEST_F(Waits, StopDuringWaitReturnsTheCancelAndEmptiesTheQueue)
{
    answerPages({});  // the server hangs
    // A second record that no wait asks for, so the stop has to empty the whole queue and not just
    // the waited key.
    f_INETrequest("http://127.0.0.1/pic", TM_PICTURE, "9", "", 0, "");
    // engine is the timer's context object, so the stop fires only while the engine exists.
    QTimer::singleShot(20, engine.get(), [this] { engine->STOPclick(); });
    QString error;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(f_WaitForINETtransfer("http://127.0.0.1/hangs", error), "");
    // The server never answers, so the result must come from the stop, well before this bound.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(error, "Abbruch durch Benutzer");
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
    EXPECT_TRUE(g_UserCancel);  // survives for every loop above the wait
    EXPECT_GE(channels->stops, 1);
    // The stop reports itself twice, once starting and once done, in this order.
    EXPECT_EQ(ui.statusTexts, (QStringList{"Die Übertragung wird abgebrochen, bitte warten ...",
                                           "Die Übertragung wurde abgebrochen."}));
    EXPECT_TRUE(channels->busyKeys().isEmpty());
    EXPECT_TRUE(logEntries().contains("<<< TRANSFER STOPPED >>>"));
}

TEST_F(Waits, StopDuringNestedWaitsCancelsBoth)
{
    answerPages({});
    QString innerPage = "x", innerError;
    // The inner wait starts inside the outer one, and a single stop must end both with the cancel
    // text.
    QTimer::singleShot(0, [&] { innerPage = f_WaitForINETtransfer("http://127.0.0.1/inner", innerError); });
    QTimer::singleShot(30, engine.get(), [this] { engine->STOPclick(); });
    QString outerError;
    EXPECT_EQ(f_WaitForINETtransfer("http://127.0.0.1/outer", outerError), "");
    EXPECT_EQ(innerPage, "");
    EXPECT_EQ(innerError, "Abbruch durch Benutzer");
    EXPECT_EQ(outerError, "Abbruch durch Benutzer");
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
}

TEST_F(Waits, AnswerOfAnotherRequestIsLeftForItsOwner)
{
    // "other" answers at once and "mine" after 30 ms, so the wait for mine sees other's finished
    // key first and has to leave it.
    answerPages({{"http://127.0.0.1/other", 0}, {"http://127.0.0.1/mine", 30}});
    const QString other = f_INETrequest("http://127.0.0.1/other", TM_HTML, "", "", 0, "");
    const QString mine = f_INETrequest("http://127.0.0.1/mine", TM_HTML, "", "", 0, "");
    EXPECT_EQ(f_WaitForDownloadFinishedKey(mine), mine);
    // Other's key is still among the finished keys, with its page stored in Site.
    EXPECT_EQ(g_DLbuffer->GetNextFinishedKey(), other);
    EXPECT_EQ(g_DLbuffer->Item(other)->Site, "answer of http://127.0.0.1/other");
}

TEST_F(Waits, WaitEndsWhenItsRecordGoes)
{
    answerPages({});
    const QString keep = f_INETrequest("http://127.0.0.1/keep", TM_HTML, "", "", 0, "");
    const QString gone = f_INETrequest("http://127.0.0.1/gone", TM_HTML, "", "", 0, "");
    // The record is removed 10 ms into the wait. The wait then returns "" without counting a
    // cancel and without setting g_UserCancel.
    QTimer::singleShot(10, [gone] { g_DLbuffer->Remove(gone); });
    bool cancelled = true;
    EXPECT_EQ(f_WaitForDownloadFinishedKey(gone, &cancelled), "");
    EXPECT_FALSE(cancelled);
    EXPECT_FALSE(g_UserCancel);
    // The unrelated record stays untouched.
    EXPECT_TRUE(g_DLbuffer->Exists(keep));
}

TEST_F(Waits, EmptyQueueEndsAtOnce)
{
    bool cancelled = true;
    // With nothing queued the wait returns at once. It is not a cancel, yet it logs the stop line
    // and switches the stop button off once.
    EXPECT_EQ(f_WaitForDownloadFinishedKey("k0", &cancelled), "");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(logEntries(), QStringList{"<<< TRANSFER STOPPED >>>"});
    EXPECT_EQ(ui.stopButton, QList<bool>{false});
    EXPECT_FALSE(g_UserCancel);
}

TEST_F(Waits, ReadyAnswerIsTakenEvenAfterCancel)
{
    answerPages({{"http://127.0.0.1/a", 0}});
    const QString key = f_INETrequest("http://127.0.0.1/a", TM_HTML, "", "", 0, "");
    // The answer has no delay, so it should finish before the cancel 20 ms later.
    QTimer::singleShot(20, [] { g_UserCancel = true; });
    // Give the answer time to arrive, then cancel, then look.
    QEventLoop settle;
    // A local loop of 40 ms lets both the answer and the cancel happen before the wait starts.
    QTimer::singleShot(40, &settle, &QEventLoop::quit);
    settle.exec();
    ASSERT_TRUE(g_UserCancel);
    bool cancelled = true;
    // An answer that is already finished beats a pending cancel. The wait returns the key, not
    // cancelled, and leaves the record for the caller.
    EXPECT_EQ(f_WaitForDownloadFinishedKey(key, &cancelled), key);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(g_DLbuffer->Exists(key));
}

TEST_F(Waits, CancelledWaitsLeaveNothingBehind)
{
    // The answers arrive after their waits were cancelled (without the stop button).
    answerPages({{"http://127.0.0.1/late", 300}, {"http://127.0.0.1/after", 0}});
    // Sixty rounds, each cancelled before its 300 ms answer can arrive. Every cancelled wait must
    // remove its record.
    for (int i = 0; i < 60; ++i) {
        g_UserCancel = false;
        const QString key = f_INETrequest("http://127.0.0.1/late", TM_HTML, "", "", 0, "");
        ASSERT_FALSE(key.isEmpty()) << i;
        // The cancel fires on the first event the wait processes.
        QTimer::singleShot(0, [] { g_UserCancel = true; });
        bool cancelled = false;
        EXPECT_EQ(f_WaitForDownloadFinishedKey(key, &cancelled), "") << i;
        EXPECT_TRUE(cancelled) << i;
        EXPECT_FALSE(g_DLbuffer->Exists(key)) << i;
    }
    g_UserCancel = false;
    QEventLoop settle;
    // 600 ms is past the 300 ms delay, so all late answers have arrived and must have been
    // dropped, not stored.
    QTimer::singleShot(600, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(g_DLbuffer->CountBuffer(), 0);
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);

    // A wait after them is served; should the scheduler have stalled, the stop ends it.
    QTimer::singleShot(5000, engine.get(), [this] { engine->STOPclick(); });
    QString error;
    EXPECT_EQ(f_WaitForINETtransfer("http://127.0.0.1/after", error), "answer of http://127.0.0.1/after");
    EXPECT_EQ(error, "");
    // The limit entry, seen in the last test, must not appear: the late answers took up no room.
    EXPECT_FALSE(logEntries().contains("Lastausgleich: voll"));
}

TEST_F(Waits, SetOfKeysTakesAnswersInTheOrderTheyFinish)
{
    // Delays of 60, 5 and 30 ms make p2, then p3, then p1 finish in that order.
    answerPages({{"http://127.0.0.1/p1", 60}, {"http://127.0.0.1/p2", 5}, {"http://127.0.0.1/p3", 30},
                 {"http://127.0.0.1/other", 1}});
    QStringList keys;
    for (const char* page : {"p1", "p2", "p3"})
        keys << f_INETrequest(QStringLiteral("http://127.0.0.1/") + page, TM_HTML, "", "", 1, "");
    // Not part of the set; it answers after 1 ms, before any set member.
    const QString other = f_INETrequest("http://127.0.0.1/other", TM_HTML, "", "", 1, "");
    QStringList taken;
    QStringList open = keys;
    while (!open.isEmpty()) {
        const QString key = f_WaitForAnyFinishedKey(open);
        ASSERT_FALSE(key.isEmpty());
        taken << g_DLbuffer->Item(key)->URL;
        // The wait only returns a key, so the caller removes the record and narrows the set
        // itself.
        g_DLbuffer->Remove(key);
        open.removeOne(key);
    }
    EXPECT_EQ(taken, (QStringList{"http://127.0.0.1/p2", "http://127.0.0.1/p3", "http://127.0.0.1/p1"}));
    // Another request's answer is left for its own wait.
    EXPECT_TRUE(g_DLbuffer->HasFinishedKey(other));
    EXPECT_EQ(f_WaitForDownloadFinishedKey(other), other);
}

TEST_F(Waits, SetOfKeysGivenUpDropsEveryRecordOfTheSet)
{
    // Neither slow page has a delay, so both hang until the cancel.
    answerPages({{"http://127.0.0.1/fast", 1}});
    const QStringList keys = {f_INETrequest("http://127.0.0.1/slow1", TM_HTML, "", "", 1, ""),
                              f_INETrequest("http://127.0.0.1/slow2", TM_HTML, "", "", 1, "")};
    QTimer::singleShot(20, [] { g_UserCancel = true; });
    bool cancelled = false;
    // A cancelled wait on a set removes every record of the set and leaves no finished key behind.
    EXPECT_EQ(f_WaitForAnyFinishedKey(keys, &cancelled), "");
    EXPECT_TRUE(cancelled);
    for (const QString& k : keys)
        EXPECT_FALSE(g_DLbuffer->Exists(k)) << k.toStdString();
    EXPECT_EQ(g_DLbuffer->CountFinishedKeys(), 0);
}

TEST_F(Waits, AWaitBehindFiftyUnreadAnswersGetsItsOwn)
{
    // All fifty unread pages, plus behind and mine, answer immediately once started.
    QHash<QString, int> delays = {{"http://127.0.0.1/mine", 0}, {"http://127.0.0.1/behind", 0}};
    for (int i = 0; i < 50; ++i)
        delays.insert(QStringLiteral("http://127.0.0.1/unread%1").arg(i), 0);
    answerPages(delays);
    for (int i = 0; i < 50; ++i)
        f_INETrequest(QStringLiteral("http://127.0.0.1/unread%1").arg(i), TM_HTML, "", "", 0, "");
    // Waits up to 30 s until all fifty answers sit finished and unread.
    ASSERT_TRUE(pumpUntil([] { return g_DLbuffer->CountFinishedKeys() == 50; }, 30000));
    const QString behind = f_INETrequest("http://127.0.0.1/behind", TM_HTML, "", "", 0, "");
    const QString mine = f_INETrequest("http://127.0.0.1/mine", TM_HTML, "", "", 0, "");
    // With fifty answers unread, the queue holds mine back.
    EXPECT_FALSE(channels->started.contains(mine));

    // Should the wait hang, this ends it as cancelled instead of hanging the test.
    QTimer rescue;
    // A one-shot timer that sets g_UserCancel after 20 s, so a hung wait ends cancelled and fails
    // the checks.
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [] { g_UserCancel = true; });
    rescue.start(20000);
    bool cancelled = true;
    // Waiting for mine gets it started despite the limit, and it is answered.
    EXPECT_EQ(f_WaitForDownloadFinishedKey(mine, &cancelled), mine);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(g_DLbuffer->Item(mine)->Site, "answer of http://127.0.0.1/mine");
    // The limit still holds for what nobody waits for.
    EXPECT_FALSE(channels->started.contains(behind));
    EXPECT_TRUE(logEntries().contains(QStringLiteral("Lastausgleich: voll")));
}
