#include "core/inetlog.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingMessageService.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InetLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QLatin1Char('/');
        Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        Clock::clearFixed();
        g_InetLog = false;
        g_DataPath.clear();
        setBusyChannelCounter(nullptr);
    }
    QString path(const QString& name) const { return m_root + name; }

    QTemporaryDir m_dir;
    QString m_root;
};

TEST_F(InetLogTest, AddLogFileWritesTheExactLineOnlyWhileSwitchedOn)
{
    g_DataPath = m_root;
    g_InetLog = false;
    f_AddLogFile(QStringLiteral("nothing"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inet.log"))));

    g_InetLog = true;
    f_AddLogFile(QStringLiteral("START k1 Größe"));
    int busy = 3;
    setBusyChannelCounter([&busy] { return busy; });
    Clock::advanceSeconds(61);
    f_AddLogFile(QStringLiteral("second"));
    EXPECT_EQ(readBytes(path(QStringLiteral("inet.log"))),
              QByteArray("15.07.24 12:00:00 START k1 Gr\xF6\xDF" "e busy=0\r\n15.07.24 12:01:01 second busy=3\r\n"));
}

TEST_F(InetLogTest, AddLogFileReportsAnUnwritableLog)
{
    RecordingMessageService boxes;
    g_DataPath = path(QStringLiteral("not-there/"));
    g_InetLog = true;
    f_AddLogFile(QStringLiteral("x"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Modul: f_AddLogFile")));
}

TEST_F(InetLogTest, AddLogFileReportsALineThatCouldNotBeWritten)
{
    RecordingMessageService boxes;
    g_DataPath = m_root;
    g_InetLog = true;
    writeBytes(path(QStringLiteral("inet.log")), QByteArray(60, 'x'));
    underFileSizeLimit(64, [] {
        f_AddLogFile(QStringLiteral("a line longer than what is left below the limit"));
        return true;
    });
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Modul: f_AddLogFile")));
}

} // namespace
