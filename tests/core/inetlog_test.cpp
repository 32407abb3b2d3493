/*
 * Checks f_AddLogFile. While g_InetLog is on, it appends a dated line with the current
 * busy-channel count to inet.log in g_DataPath. When the file cannot be opened or written, it
 * reports through a message box that names the module. Each test works in its own temporary folder
 * with the clock fixed. TearDown switches logging off and clears the path and the busy counter, so
 * no later test writes to this folder.
 */
#include "core/inetlog.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingMessageService.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class InetLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + QLatin1Char('/');
        // The expected log lines show 12:00:00 for this 10:00 UTC instant.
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
    // While logging is off, the file is not even created.
    f_AddLogFile(QStringLiteral("nothing"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inet.log"))));

    g_InetLog = true;
    // No busy counter is set yet, so this line ends in busy=0. The line is written one byte per
    // character: the two non-ASCII letters come out as the single bytes 0xF6 and 0xDF, not as
    // UTF-8.
    f_AddLogFile(QStringLiteral("START k1 Größe"));
    int busy = 3;
    setBusyChannelCounter([&busy] { return busy; });
    // 61 seconds after 12:00:00 gives the 12:01:01 stamp of the second line, which shows the
    // counter value 3.
    Clock::advanceSeconds(61);
    f_AddLogFile(QStringLiteral("second"));
    EXPECT_EQ(readBytes(path(QStringLiteral("inet.log"))),
              QByteArray("15.07.24 12:00:00 START k1 Gr\xF6\xDF" "e busy=0\r\n15.07.24 12:01:01 second busy=3\r\n"));
}

TEST_F(InetLogTest, AddLogFileReportsAnUnwritableLog)
{
    const struct {
        const char* name;
        const char* folder;
        bool fifo;
    } cases[] = {
        {"missing folder", "not-there/", false},
        // A FIFO in the log's place with nobody reading it would hold the transfer up for good.
        {"FIFO", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageService boxes;
        g_DataPath = path(QString::fromLatin1(c.folder));
        if (c.fifo) {
            // A FIFO named like the log makes an open for writing wait for a reader that never
            // comes. The alarm set below limits that wait.
            ASSERT_EQ(::mkfifo(QFile::encodeName(g_DataPath + QStringLiteral("inet.log")).constData(), 0600), 0);
        }
        g_InetLog = true;
        // A log that waits for ever ends the test program (the alarm's default) instead of the run.
        ::alarm(60);
        f_AddLogFile(QStringLiteral("x"));
        ::alarm(0);
        // Each failure gives exactly one box whose prompt names the module.
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Modul: f_AddLogFile")));
        if (c.fifo) {
            // The path is still not a regular file, so the call did not turn the FIFO into a log
            // file.
            EXPECT_FALSE(QFileInfo(g_DataPath + QStringLiteral("inet.log")).isFile());
        }
    }
}

TEST_F(InetLogTest, AddLogFileReportsALineThatCouldNotBeWritten)
{
    RecordingMessageService boxes;
    g_DataPath = m_root;
    g_InetLog = true;
    // 60 bytes are already in the file and the limit is 64. The new line, with its time stamp and
    // busy field, cannot fit in the 4 bytes left, so the write fails and is reported.
    writeBytes(path(QStringLiteral("inet.log")), QByteArray(60, 'x'));
    underFileSizeLimit(64, [] {
        f_AddLogFile(QStringLiteral("a line longer than what is left below the limit"));
        return true;
    });
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Modul: f_AddLogFile")));
}

} // namespace
