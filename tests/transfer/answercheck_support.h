#pragma once
// What the tables of the answer checks share: where the scripted answers come from, eBay-shaped
// answer texts, and the look at the event log after a wait.
//
// The answers reach the waits through one small adapter (AnswerSource): either the fake channel
// pool, or the loopback server answering the real channel pool over the wire.
#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/xml.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "platform/clock.h"
#include "support/ChannelPoolFixture.h"
#include "support/LoopbackServer.h"
#include "transfer/HTTPChannelPool.h"
#include "transfer/clsDLbuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace answercheck {

// One attempt's answer as the service sends it.
struct Reply {
    QByteArray body;
    qint32 errorCode = 0;  // not 0: the transfer fails after the channel's own retries
    QString errorText;
    bool headerTime = true;  // the channel noted when the answer header came
};

inline Reply body(const QByteArray& b) { return Reply{b, 0, QString(), true}; }
inline Reply transferError(qint32 code, const QString& text) { return Reply{QByteArray(), code, text, true}; }
// The same answer for the first and every further attempt.
inline QList<Reply> always(const Reply& r) { return {r}; }
inline QList<Reply> always(const QByteArray& b) { return {body(b)}; }

// Where the answers come from.
class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    // Answers for the attempts in order; the last one answers every further attempt.
    virtual void script(const QList<Reply>& replies) = 0;
    // Requests that reached the service since the last script().
    virtual int requestsSeen() const = 0;
    // A failed transfer as the wait gets to see it. A real channel cannot fail with any code
    // one likes; its source says which of its own failures stands in for the scripted one.
    virtual Reply asSeen(const Reply& r) const { return r; }
    // Whether an answer can come without the channel noting its header's arrival.
    virtual bool canOmitHeaderTime() const { return true; }
};

// The log entry of a wait that ended with the transfer failure r.
inline std::string transferFailureEntry(const AnswerSource& source, const Reply& r)
{
    const Reply seen = source.asSeen(r);
    return std::to_string(3) + ": "
        + (seen.errorText + QStringLiteral(" (#") + QString::number(seen.errorCode) + QStringLiteral(")"))
              .toStdString();
}

// Answers through the fake channel pool, which completes each started transfer with the
// scripted reply as the real pool would.
class FakeChannelSource final : public AnswerSource {
public:
    explicit FakeChannelSource(FakeTransferChannels& channels) : m_channels(channels) {}

    void script(const QList<Reply>& replies) override
    {
        m_replies = replies;
        m_seen = 0;
        m_channels.script = [this](const clsDLfile& rec) {
            const Reply r = m_replies.isEmpty() ? Reply{} : m_replies.at(qMin<qsizetype>(m_seen, m_replies.size() - 1));
            ++m_seen;
            // The real pool notes the header's arrival by the program's clock.
            if (r.headerTime)
                g_DLbuffer->Item(rec.Key)->HeaderDoneTime = datevalue::fromDateTime(Clock::now());
            FakeTransferChannels::Answer a;
            a.body = r.body;
            a.errorCode = r.errorCode;
            a.errorText = r.errorText;
            return a;
        };
    }
    int requestsSeen() const override { return m_seen; }

private:
    FakeTransferChannels& m_channels;
    QList<Reply> m_replies;
    int m_seen = 0;
};

// Answers from the loopback server through the real channel pool: every attempt is a request on
// the wire, and the server counts them. The bodies go out as the tables hold them, which is
// the service's own encoding (UTF-8 for Trading, cp1252 for the rest).
//
// Failed transfers become failures the pool really has: with the component's own limit off
// (inactivity limit 0) a hanging server is ended by the pool's once-a-second check after one
// second of silence (32000); any other scripted failure becomes the component's own time-out
// of two seconds (10060), long enough not to cut off a quick answer of the same script. A
// limit above 0 would always let the component end a hang before the check, so 32000 needs it
// at 0. The pool's own retries are switched off, so that one scripted failure costs one
// request, as the fake's failure stands for all of them.
class LoopbackAnswerSource final : public AnswerSource {
public:
    static constexpr qint32 kCheckTimeOut = 32000;
    static constexpr qint32 kComponentTimeOut = 10060;

    LoopbackAnswerSource(LoopbackServer& server, const QByteArray& path, const QByteArray& charset)
        : m_server(server), m_path(path), m_contentType("text/xml;charset=" + charset),
          m_savedTimeout(g_InetTimeout), m_savedRetries(g_MaxRetries)
    {
    }
    ~LoopbackAnswerSource() override
    {
        g_InetTimeout = m_savedTimeout;
        g_MaxRetries = m_savedRetries;
    }

    void script(const QList<Reply>& replies) override
    {
        m_server.reset();
        g_MaxRetries = 0;
        g_InetTimeout = m_savedTimeout;
        QList<LoopbackResponse> attempts;
        for (const Reply& r : replies) {
            if (r.errorCode == 0) {
                attempts << LoopbackResponse::ok(r.body, m_contentType);
                continue;
            }
            attempts << LoopbackResponse::hang();
            g_InetTimeout = r.errorCode == kCheckTimeOut ? 0 : 2;
        }
        if (attempts.isEmpty())
            attempts << LoopbackResponse::ok(QByteArray(), m_contentType);
        m_server.script(m_path, attempts);
    }
    // Every request the server got, wherever it went: one to a wrong address counts too.
    int requestsSeen() const override { return m_server.requestCount(); }
    int requestsOnPath() const { return int(m_server.requestsFor(m_path).size()); }

    Reply asSeen(const Reply& r) const override
    {
        if (r.errorCode == 0)
            return r;
        if (r.errorCode == kCheckTimeOut)
            return transferError(kCheckTimeOut,
                                 QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb 1 Sekunden"));
        return transferError(kComponentTimeOut, QStringLiteral("The current connection has timeout [2 seconds]"));
    }
    // A server always sends a header before its body.
    bool canOmitHeaderTime() const override { return false; }

private:
    LoopbackServer& m_server;
    QByteArray m_path;
    QByteArray m_contentType;
    qint32 m_savedTimeout;
    int m_savedRetries;
};

// Where a table's answers come from.
enum class Via { FakeChannels, Loopback };

inline std::string viaName(const ::testing::TestParamInfo<Via>& info)
{
    return info.param == Via::FakeChannels ? "FakeChannels" : "Loopback";
}

// What the debug report of a wait should hold.
enum class Debug {
    None,      // no report requested
    RawPage,   // the exchange ends with the last answer as it came
    Document,  // the exchange ends with the parsed document, serialised
};

// The event log as "type: text" lines, easy to compare and to read in a failure.
inline std::vector<std::string> loggedEntries()
{
    std::vector<std::string> out;
    for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i) {
        const clsErrorItem* e = g_ErrorPool->Item(i);
        out.push_back(std::to_string(e->ErrorType()) + ": " + e->ErrorMsg().toStdString());
    }
    return out;
}

inline std::string entry(qint32 type, const QString& text)
{
    return std::to_string(type) + ": " + text.toStdString();
}

// A fresh queue, engine, event log and search state for every case. The answers come from the
// fake channels unless a test switches to the loopback server with useLoopback().
class AnswerCheckTest : public ChannelPoolFixture {
protected:
    void SetUp() override
    {
        ChannelPoolFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto fake = std::make_unique<FakeTransferChannels>();
        channels = fake.get();
        pool = nullptr;
        engine->setChannels(std::move(fake));
        source = std::make_unique<FakeChannelSource>(*channels);
        resetCase();
    }

    // The real channel pool in place of the fake, answered by the loopback server on the
    // service's path (an address of the test module, moved onto the server).
    void useLoopback(const char* hostAndPath, const QByteArray& charset)
    {
        source.reset();
        auto real = std::make_unique<HTTPChannelPool>();
        pool = real.get();
        channels = nullptr;
        engine->setChannels(std::move(real));
        source = std::make_unique<LoopbackAnswerSource>(server, rebased(hostAndPath), charset);
        resetCase();
    }

    void useSource(Via via, const char* hostAndPath, const QByteArray& charset)
    {
        if (via == Via::Loopback)
            useLoopback(hostAndPath, charset);
    }
    void TearDown() override
    {
        source.reset();
        g_ErrorPool.resetForTests();
        Clock::clearFixed();
        ChannelPoolFixture::TearDown();
    }

    void resetCase()
    {
        g_DLbuffer->Clear();
        g_ErrorPool.resetForTests();
        g_UserCancel = false;
        clearLog();
    }

    // Checks the debug report: whether there is one, what exchange it carries, and that it
    // points at an error entry of this call.
    void expectDebugReport(Debug debug, const QString& head, const QString& input, const QString& lastPage,
                           const QString& articleNo, qint32 folderId) const
    {
        ASSERT_EQ(g_ErrorPool->DebugAlreadyRequested(), debug != Debug::None);
        if (debug == Debug::None)
            return;
        QString answerText = lastPage;
        if (debug == Debug::Document) {
            XmlDocument d;
            EXPECT_TRUE(d.loadXML(lastPage));
            answerText = d.xml();
        }
        EXPECT_EQ(g_ErrorPool->DebugSite(),
                  head + QStringLiteral("\r\n") + input + QStringLiteral("\r\nOut:\r\n") + answerText);
        EXPECT_EQ(g_ErrorPool->DebugURL(), QString());
        EXPECT_EQ(g_ErrorPool->DebugArticleNo(), articleNo);
        EXPECT_EQ(g_ErrorPool->DebugFolder(), folderId);
        const qint32 at = g_ErrorPool->DebugMsgNumber();
        ASSERT_GE(at, 1);
        ASSERT_LE(at, g_ErrorPool->Count());
        EXPECT_EQ(g_ErrorPool->Item(at)->ErrorType(), MSGTYPE_ERROR);
    }

    // Every entry of the call carries its article number and folder.
    static void expectEntriesBelongTo(const QString& articleNo, qint32 folderId)
    {
        for (qint32 i = 1; i <= g_ErrorPool->Count(); ++i) {
            EXPECT_EQ(g_ErrorPool->Item(i)->ErrorArticleNo(), articleNo) << i;
            EXPECT_EQ(g_ErrorPool->Item(i)->ErrorFolder(), folderId) << i;
        }
    }

    // The scheduler was asked on the way out: with the queue empty it stopped everything.
    void expectSchedulerKicked() const
    {
        const QStringList log = logEntries();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last().toStdString(), "<<< TRANSFER STOPPED >>>");
    }

    std::unique_ptr<AnswerSource> source;
};

} // namespace answercheck
