/*
 * Checks the runtime error handler from end to end. s_HandleRuntimeError builds the report and
 * writes it to runtime.txt in g_DataPath, first moving any earlier report aside under a
 * time-stamped name. It writes any extra text to runtime2.txt, shows the report in a box, and ends
 * the process unless the answer is OK. The fixture points g_DataPath at a temporary folder,
 * freezes the clock so file stamps can be predicted, and sends process ends to m_ends instead of
 * exiting. TearDown undoes the hook, clock, path and global objects, so no state carries over into
 * the next test.
 */
#include "core/runtimeerror.h"

#include "common/files.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "support/FileBytes.h"
#include "support/RecordingMessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Only plain files, sorted by name, so subfolders cannot change the counts the tests make.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The description and source are fixed, so reports built from this differ only in their number.
RuntimeError errorWithNumber(qint32 number)
{
    RuntimeError e;
    e.number = number;
    e.description = QStringLiteral("Invalid procedure call or argument");
    e.source = QStringLiteral("Kobrinta");
    return e;
}

// As a signed value this is -2147221504, so kComponentBase + 12 is -2147221492, the number
// expected in the code line.
constexpr qint32 kComponentBase = qint32(0x80040000u);

class RuntimeErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // data() appends file names directly to this path, so it must end in a slash.
        g_DataPath = m_dir.path() + QLatin1Char('/');
        g_VersionString = QStringLiteral("4.1.0 FINAL");
        g_Closing = false;
        resetGlobalObjectsForTests();
        // The expected stamps in these tests read 12:00:00, which is two hours after this fixed
        // UTC time.
        Clock::setFixedUtc(QDateTime(QDate(2024, 7, 15), QTime(10, 0, 0), Qt::UTC));
        // Records the exit code instead of ending the test process, so tests can check whether the
        // handler tried to end the program.
        setProcessEndHook([this](int code) { m_ends << code; });
    }
    void TearDown() override
    {
        setProcessEndHook(nullptr);
        Clock::clearFixed();
        g_DataPath.clear();
        g_Closing = false;
        resetGlobalObjectsForTests();
    }
    QString data(const QString& name) const { return g_DataPath + name; }

    QTemporaryDir m_dir;
    QList<int> m_ends;
    // With no answers queued, the handler carries on as it does after OK, which is what
    // ReportMatchesTheGoldenFile expects.
    RecordingMessageService m_boxes;
};

TEST_F(RuntimeErrorTest, ReportMatchesTheGoldenFile)
{
    RuntimeError e = errorWithNumber(kComponentBase + 12);
    e.line = 120;
    e.lastDllError = 2;
    s_HandleRuntimeError(QStringLiteral("f_ReadProgramSettings"), QString(), e);

    // The golden file holds a placeholder for the HTTP component version, which depends on the
    // build, so it is filled in before comparing.
    QByteArray golden = readBytes(QStringLiteral(KOB_SOURCE_DIR "/tests/frame/data/runtime_golden.txt"));
    golden.replace("@HTTPVERSION@", f_GetHTTPComponentVersion().toLatin1());
    const QByteArray written = readBytes(data(QStringLiteral("runtime.txt")));
    EXPECT_EQ(written, golden);
    EXPECT_EQ(written.count("\r\n"), 14);  // fifteen lines, the last without a line end
    // No extra text was passed, so runtime2.txt must not be created.
    EXPECT_FALSE(QFile::exists(data(QStringLiteral("runtime2.txt"))));

    ASSERT_EQ(m_boxes.boxes.size(), 1);
    // The box prompt carries exactly the text written to runtime.txt, compared as Latin-1 bytes.
    EXPECT_EQ(m_boxes.boxes[0].prompt.toLatin1(), golden);
    EXPECT_EQ(m_boxes.boxes[0].title, QStringLiteral("Kobrinta Laufzeitfehler"));
    EXPECT_EQ(m_boxes.boxes[0].style, vbOKCancel | vbCritical | vbMsgBoxHelpButton);
    EXPECT_TRUE(m_ends.isEmpty());  // OK goes on
    EXPECT_FALSE(g_Closing);
}

TEST_F(RuntimeErrorTest, ComponentCodesGetTheirOwnCodeAsSuffix)
{
    struct Case { qint32 number; const char* line; };
    // Worked rule: only offsets 1 to 65534 above kComponentBase get the offset in brackets. The
    // base itself, base + 65535, anything below the base and other numbers print plainly.
    const Case cases[] = {
        {5, "Code: 5"},
        {kComponentBase + 12, "Code: -2147221492 (12)"},
        {kComponentBase + 1, "Code: -2147221503 (1)"},
        {kComponentBase + 65534, "Code: -2147155970 (65534)"},
        {kComponentBase, "Code: -2147221504"},
        {kComponentBase + 65535, "Code: -2147155969"},
        {kComponentBase - 1, "Code: -2147221505"},
        {-1, "Code: -1"},
        {2147483647, "Code: 2147483647"},
        {qint32(0x80000000u), "Code: -2147483648"},
    };
    for (const Case& c : cases) {
        const QStringList lines = f_BuildRuntimeReport(QStringLiteral("x"), errorWithNumber(c.number)).split(QStringLiteral("\r\n"));
        // Every report has 15 CRLF-separated lines whatever the number; index 4 is the code line.
        ASSERT_EQ(lines.size(), 15);
        EXPECT_EQ(lines[4], QString::fromLatin1(c.line)) << c.number;
    }
}

TEST_F(RuntimeErrorTest, ExtraTextGoesToRuntime2WithItsTimeStamp)
{
    s_HandleRuntimeError(QStringLiteral("s_GridRow"), QStringLiteral("Zeile 7, Schlüssel k12"), errorWithNumber(9));
    // The non-ASCII letter is expected as a single byte, so runtime2.txt is not written as UTF-8.
    EXPECT_EQ(readBytes(data(QStringLiteral("runtime2.txt"))), QByteArray("15.07.2024 12:00:00\r\nZeile 7, Schl\xFCssel k12"));
    Clock::advanceSeconds(5);
    // Worked: at 12:00:05 the new text replaces runtime2.txt, and the previous file moves to
    // runtime2_20240715120005.txt, named after the time of the move rather than its own stamp.
    s_HandleRuntimeError(QStringLiteral("s_GridRow"), QStringLiteral("second"), errorWithNumber(9));
    EXPECT_EQ(readBytes(data(QStringLiteral("runtime2.txt"))), QByteArray("15.07.2024 12:00:05\r\nsecond"));
    EXPECT_EQ(readBytes(data(QStringLiteral("runtime2_20240715120005.txt"))),
              QByteArray("15.07.2024 12:00:00\r\nZeile 7, Schl\xFCssel k12"));
}

TEST_F(RuntimeErrorTest, ElevenReportsKeepTenBackups)
{
    {
        // A report left over from an earlier run, so that the first call already has a file to
        // move aside.
        QFile f(data(QStringLiteral("runtime.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from last week");
    }
    for (int i = 0; i < 11; ++i) {
        s_HandleRuntimeError(QStringLiteral("proc%1").arg(i), QString(), errorWithNumber(i + 1));
        // Backup names carry whole seconds only, so one second per report keeps each name unique.
        Clock::advanceSeconds(1);
    }
    const QStringList names = namesIn(g_DataPath);
    QStringList copies;
    for (const QString& n : names)
        if (QRegularExpression(QStringLiteral("^runtime_[0-9]{14}\\.txt$")).match(n).hasMatch())
            copies << n;
    EXPECT_EQ(copies.size(), 10) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(names.size(), 11);  // runtime.txt and its ten copies, nothing else
    // The oldest copy (the report from last week) is the one that went.
    for (const QString& n : copies)
        EXPECT_NE(readBytes(data(n)), QByteArray("from last week")) << n.toStdString();
    // The last of the eleven reports (proc10) stays in runtime.txt.
    EXPECT_TRUE(readBytes(data(QStringLiteral("runtime.txt"))).contains("Modul: proc10"));
}

TEST_F(RuntimeErrorTest, AnythingButOkEndsTheProgram)
{
    // Both Cancel and Abort count as not OK.
    for (int answer : {int(vbCancel), int(vbAbort)}) {
        m_ends.clear();
        g_Closing = false;
        // Ending the program releases the global objects, so each round starts from a fresh set.
        resetGlobalObjectsForTests();
        m_boxes.answers = {answer};
        s_HandleRuntimeError(QStringLiteral("Main"));
        EXPECT_EQ(m_ends, QList<int>{0}) << answer;
        EXPECT_TRUE(g_Closing);
        // Ending releases eight global objects in this setup.
        EXPECT_EQ(releasedGlobalObjects().size(), 8);
    }
}

TEST_F(RuntimeErrorTest, AnErrorWhileTheBoxIsOpenIsWrittenButOpensNoSecondBox)
{
    int nested = 0;
    // Runs while the box is open, like a timer error that fires during the modal box.
    m_boxes.onShow = [&](const RecordingMessageService::Box&) {
        if (nested++ == 0) {
            Clock::advanceSeconds(1);
            s_HandleRuntimeError(QStringLiteral("Timer_Countdown_Timer"), QStringLiteral("while open"), errorWithNumber(11));
        }
    };
    s_HandleRuntimeError(QStringLiteral("first"), QString(), errorWithNumber(5));
    EXPECT_EQ(m_boxes.boxes.size(), 1);
    EXPECT_TRUE(m_boxes.boxes[0].prompt.contains(QStringLiteral("Modul: first")));
    EXPECT_TRUE(readBytes(data(QStringLiteral("runtime.txt"))).contains("Modul: Timer_Countdown_Timer"));
    // Worked: the nested call came at 12:00:01 and moved the first report aside under that stamp
    // before writing its own.
    EXPECT_TRUE(readBytes(data(QStringLiteral("runtime_20240715120001.txt"))).contains("Modul: first"));
    EXPECT_EQ(readBytes(data(QStringLiteral("runtime2.txt"))), QByteArray("15.07.2024 12:00:01\r\nwhile open"));

    // Once the box is closed, the next error opens one again.
    s_HandleRuntimeError(QStringLiteral("later"), QString(), errorWithNumber(5));
    EXPECT_EQ(m_boxes.boxes.size(), 2);
}

TEST_F(RuntimeErrorTest, WithoutADataFolderTheBoxStillShowsAndNothingIsWrittenElsewhere)
{
    // A folder that was never created, so writing fails while the box must still appear.
    g_DataPath = data(QStringLiteral("gone/"));
    s_HandleRuntimeError(QStringLiteral("x"), QStringLiteral("extra"), errorWithNumber(5));
    EXPECT_EQ(m_boxes.boxes.size(), 1);
    g_DataPath.clear();
    s_HandleRuntimeError(QStringLiteral("y"), QStringLiteral("extra"), errorWithNumber(5));
    EXPECT_EQ(m_boxes.boxes.size(), 2);
    // An empty data path would turn the bare names into paths relative to the working directory,
    // so these checks confirm nothing landed there.
    EXPECT_FALSE(QFile::exists(QStringLiteral("runtime.txt")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("runtime2.txt")));
}

} // namespace
