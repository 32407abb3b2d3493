// The end of the demo (tools/kobdemoserver) by Ctrl-C in its terminal, which reaches the demo and
// the kobrinta it started alike: the real binaries, in a process group of their own as a
// terminal makes one, sent SIGINT as the terminal sends it.
#include "support/CatchesEndSignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QString kDemo = QStringLiteral(KOB_DEMO_PATH);
const QString kProgram = QStringLiteral(KOB_PROGRAM_PATH);

// Waits for a state, with a limit.
template <typename Check>
bool waitFor(Check check, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > limitMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The process the demo started, 0 while there is none.
qint64 childOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').first().toLongLong();
}

// A process started in a process group of its own, as a shell starts a command in a terminal.
class Started {
public:
    Started(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(program, arguments);
        m_process.waitForStarted(30000);
    }
    ~Started()
    {
        if (m_process.state() != QProcess::NotRunning && m_process.processId() > 0) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    qint64 pid() const { return m_process.processId(); }
    // Ctrl-C in its terminal: the signal goes to every process of the group.
    void interrupt() { ::kill(-pid_t(pid()), SIGINT); }
    bool running() { return m_process.state() == QProcess::Running; }
    // What it wrote so far.
    QString output()
    {
        m_out += QString::fromLocal8Bit(m_process.readAll());
        return m_out;
    }
    bool says(const QString& text)
    {
        return waitFor([&] {
            m_process.waitForReadyRead(20);
            return output().contains(text);
        });
    }
    // The text after "start" up to the line's end, once the line was written.
    QString lineAfter(const QString& start)
    {
        QString line;
        waitFor([&] {
            m_process.waitForReadyRead(20);
            const QString out = output();
            const qsizetype at = out.indexOf(start);
            const qsizetype end = at < 0 ? -1 : out.indexOf(QLatin1Char('\n'), at + start.size());
            if (end >= 0)
                line = out.mid(at + start.size(), end - at - start.size()).trimmed();
            return end >= 0;
        });
        return line;
    }
    bool ended(int limitMs = 60000) { return m_process.waitForFinished(limitMs); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

private:
    QProcess m_process;
    QString m_out;
};

class DemoEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        // The demo's temporary folder is made here, where the test finds it.
        m_env.insert(QStringLiteral("TMPDIR"), m_temp.path());
    }

    // The demo folders made in the temporary folder.
    QStringList demoFolders() const
    {
        return QDir(m_temp.path()).entryList({QStringLiteral("kobrinta-demo-*")}, QDir::Dirs);
    }

    QTemporaryDir m_temp;
    QProcessEnvironment m_env;
};

} // namespace

// Ctrl-C while the demo runs kobrinta: the program runs its closing and saves its files, and the
// demo ends with it, its own folder left, a temporary one removed.
TEST_F(DemoEnd, CtrlCEndsTheProgramInOrderAndThenTheDemo)
{
    // The program's stand-in for the temporary folder: its closing takes until the test has
    // looked, then saves into the data folder, which must still be there.
    const QString standIn = m_temp.filePath(QStringLiteral("slow-closing.sh"));
    {
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "trap 'trap \"\" INT; echo CLOSING; while [ ! -e \"$XDG_DATA_HOME/go\" ]; do sleep 0.05; done;"
                     " echo saved > \"$XDG_DATA_HOME/kobrinta4/closed\" && echo CLOSED; exit 0' INT\n"
                     "echo STARTED\n"
                     "while :; do sleep 0.05; done\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    const QString kept = m_temp.filePath(QStringLiteral("kept"));
    const struct {
        const char* how;
        bool realProgram;
    } cases[] = {
        {"the program, in a folder of the user's", true},
        {"a slow closing, in a temporary folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList arguments{QStringLiteral("--kobrinta"), c.realProgram ? kProgram : standIn};
        if (c.realProgram)
            arguments << QStringLiteral("--folder") << kept;
        Started demo(kDemo, arguments, m_env);
        const QString dataPath = demo.lineAfter(QStringLiteral("Datenordner:"));
        ASSERT_FALSE(dataPath.isEmpty()) << demo.output().toStdString();
        if (c.realProgram)
            ASSERT_TRUE(waitFor([&] { return catchesEndSignals(childOf(demo.pid())); })) << demo.output().toStdString();
        else
            ASSERT_TRUE(demo.says(QStringLiteral("STARTED\n")));

        demo.interrupt();

        if (!c.realProgram) {
            ASSERT_TRUE(demo.says(QStringLiteral("CLOSING\n"))) << demo.output().toStdString();
            // The demo has taken Ctrl-C and waits for the program.
            ASSERT_TRUE(demo.says(QStringLiteral("Kobrinta wird beendet und speichert"))) << demo.output().toStdString();
            EXPECT_TRUE(QFile(QFileInfo(dataPath).path() + QStringLiteral("/go")).open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(demo.ended()) << demo.output().toStdString();
        EXPECT_EQ(demo.exitCode(), 0) << demo.output().toStdString();
        if (c.realProgram) {
            EXPECT_GT(QFile(dataPath + QStringLiteral("/kobrinta.ini")).size(), 0);
            EXPECT_TRUE(QFileInfo(dataPath + QStringLiteral("/watch.dat")).isFile());
            EXPECT_FALSE(QFileInfo::exists(dataPath + QStringLiteral("/kobrinta.lock")));
        } else {
            EXPECT_TRUE(demo.output().contains(QStringLiteral("CLOSED\n"))) << demo.output().toStdString();
            EXPECT_EQ(demoFolders(), QStringList());
        }
    }
}

// Ctrl-C in the terminal of the demo that only serves, while a kobrinta started against it in
// another terminal still runs: the demo keeps the temporary folder the program uses and says so;
// it removes it once the program has ended, or leaves it on a second Ctrl-C.
TEST_F(DemoEnd, TheServerAloneNeverRemovesTheFolderOfARunningProgram)
{
    for (bool secondCtrlC : {false, true}) {
        SCOPED_TRACE(secondCtrlC ? "Ctrl-C twice" : "Ctrl-C once");
        Started demo(kDemo, {QStringLiteral("--serve-only"), QStringLiteral("--kobrinta"), kProgram}, m_env);
        const QString command = demo.lineAfter(QStringLiteral("Kobrinta dagegen starten mit:\n"));
        // "XDG_DATA_HOME=... XDG_CONFIG_HOME=... program"
        const QStringList parts = command.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 3) << demo.output().toStdString();
        QProcessEnvironment env = m_env;
        for (const QString& setting : parts.mid(0, 2))
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        const QString dataPath = env.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/kobrinta4");
        // Started in another session, whose runtime folder is not the demo's: only the data
        // folder's own lock file tells that the program uses it.
        const QString runtime = m_temp.filePath(QStringLiteral("other-runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        Started program(parts[2], {}, env);
        ASSERT_TRUE(waitFor([&] { return catchesEndSignals(program.pid()); }));

        demo.interrupt();
        ASSERT_TRUE(demo.says(QStringLiteral("Kobrinta verwendet den Datenordner noch."))) << demo.output().toStdString();
        EXPECT_TRUE(demo.running());
        EXPECT_TRUE(QFileInfo(dataPath + QStringLiteral("/kobrinta.lock")).isFile());
        if (secondCtrlC) {
            demo.interrupt();
            ASSERT_TRUE(demo.ended()) << demo.output().toStdString();
            EXPECT_TRUE(demo.output().contains(QStringLiteral("Der Datenordner bleibt erhalten: ")));
            EXPECT_TRUE(program.running());
        }

        program.interrupt();
        ASSERT_TRUE(program.ended());
        EXPECT_EQ(program.exitCode(), 0) << program.output().toStdString();
        if (secondCtrlC) {
            // What the program saved at its end is there.
            EXPECT_GT(QFile(dataPath + QStringLiteral("/kobrinta.ini")).size(), 0);
            EXPECT_FALSE(QFileInfo::exists(dataPath + QStringLiteral("/kobrinta.lock")));
            QDir(m_temp.filePath(demoFolders().value(0))).removeRecursively();
        } else {
            ASSERT_TRUE(demo.ended()) << demo.output().toStdString();
        }
        EXPECT_EQ(demo.exitCode(), 130);
        EXPECT_EQ(demoFolders(), QStringList());
    }
}
