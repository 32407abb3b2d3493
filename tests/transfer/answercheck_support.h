#pragma once
// What the tables of the answer checks share: where the scripted answers come from, eBay-shaped
// answer texts, and the look at the event log after a wait.
//
// The answers reach the waits through one small adapter (AnswerSource). Today it scripts the
// fake channel pool; a source over the loopback server and the real channel pool plugs in
// here without touching the tables.
#include "common/cp1252.h"
#include "common/datetime.h"
#include "common/xml.h"
#include "frame/clsErrorPool.h"
#include "frame/globalobjects.h"
#include "platform/clock.h"
#include "search/searchstate.h"
#include "support/TransferFixture.h"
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
};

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

// A fresh queue, engine, event log and search state for every case.
class AnswerCheckTest : public TransferFixture {
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        source = std::make_unique<FakeChannelSource>(*channels);
        resetCase();
    }
    void TearDown() override
    {
        source.reset();
        g_ErrorPool.resetForTests();
        g_SearchTippFehler = false;
        g_SearchInDesc = false;
        Clock::clearFixed();
        TransferFixture::TearDown();
    }

    void resetCase()
    {
        g_DLbuffer->Clear();
        g_ErrorPool.resetForTests();
        g_UserCancel = false;
        g_SearchTippFehler = false;
        g_SearchInDesc = false;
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
