// kobdemoserver: a loopback eBay for people. Serves the canned German catalogue of the test
// server (Finding searches, GetItem, GetCategories, pictures) on 127.0.0.1, writes a language
// module whose addresses point at it into a data folder of its own, and starts kobrinta on that
// folder, so the program can be tried without eBay and without touching the user's own data.
//
//   kobdemoserver [--serve-only] [--folder DIR] [--kobrinta PATH] [--articles N]
//
//   --serve-only   only serve; prints how to start kobrinta against the server (Ctrl-C ends)
//   --folder DIR   keep the demo's data and settings in DIR (else a temporary folder, removed
//                  when kobrinta ends, and never while a kobrinta still uses it)
//   --kobrinta     the program to start (else ../app/kobrinta beside this program)
//   --articles N   size of the catalogue (default 360: four pages of 100)
//   --log          print every request the catalogue answers
#include "common/cp1252.h"
#include "core/languagemodule.h"
#include "core/languagemodulewriter.h"
#include "frame/datafolder.h"
#include "platform/instancelock.h"
#include "support/DemoCatalogue.h"
#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// The end requests that arrived so far, and the last one's number.
std::atomic<int> g_endRequests{0};
std::atomic<int> g_endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used inside a signal handler");

void onEndRequest(int signalNumber)
{
    g_endSignal.store(signalNumber);
    g_endRequests.fetch_add(1);
}

void say(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// Removes the temporary folder unless a running kobrinta holds its data folder (one the demo
// started, or one started by hand against the server): its files would go while it still
// writes them. The demo takes the program's own lock while it removes the folder, so that no
// start takes the folder meanwhile. False while the folder is in use.
bool removeUnlessInUse(QTemporaryDir& folder, const QString& dataPath)
{
    SingleInstanceLock lock(f_InstanceLockNames());
    // The data folder as the program names it, with its slash.
    const SingleInstanceLock::Result taken = lock.acquire(dataPath + QLatin1Char('/'));
    if (taken == SingleInstanceLock::Result::HeldElsewhere || taken == SingleInstanceLock::Result::HeldOnOtherHost)
        return false;
    folder.remove();
    lock.release();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // What kobrinta gets must be the user's own environment, not this program's display setting.
    const QProcessEnvironment userEnvironment = QProcessEnvironment::systemEnvironment();
    // The pictures are painted without a window; no display is needed for that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    bool serveOnly = false;
    QString folder;
    QString program = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/kobrinta"));
    int articleCount = 360;
    bool log = false;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--serve-only")) {
            serveOnly = true;
        } else if (a == QLatin1String("--folder") && hasValue) {
            folder = args[++i];
        } else if (a == QLatin1String("--kobrinta") && hasValue) {
            program = args[++i];
        } else if (a == QLatin1String("--log")) {
            log = true;
        } else if (a == QLatin1String("--articles") && hasValue) {
            articleCount = qBound(1, args[++i].toInt(), 10000);
        } else {
            say(QStringLiteral("usage: kobdemoserver [--serve-only] [--folder DIR] [--kobrinta PATH] [--articles N] [--log]"));
            return 2;
        }
    }

    LoopbackServer server;
    if (server.port() == 0) {
        say(QStringLiteral("kobdemoserver: cannot listen on 127.0.0.1"));
        return 1;
    }
    const QString base = server.url(QString());
    DemoCatalogue catalogue(QDateTime::currentDateTimeUtc(), articleCount);
    catalogue.setBaseUrl(base);
    // Searches over several pages take a moment, so that paging and Stop can be seen.
    catalogue.setLaterPageDelay(1500);
    if (log) {
        server.setHandler([&catalogue](const LoopbackRequest& request) {
            auto answer = catalogue.answer(request);
            say(QString::fromLatin1(request.method + ' ' + request.path) + QStringLiteral(" -> ") +
                QString::number(answer ? answer->status : 404));
            return answer;
        });
    } else {
        catalogue.installOn(server);
    }

    // The shipped module with every address moved onto the server, as the tests rebase theirs.
    QFile source(QStringLiteral(KOB_SOURCE_DIR "/data/language-module.txt"));
    if (!source.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("kobdemoserver: cannot read ") + source.fileName());
        return 1;
    }
    SMWriterOptions options;
    options.rebaseUrl = base;
    QString error;
    const QString module = f_BuildSMFromSource(QString::fromUtf8(source.readAll()), options, &error);
    if (module.isEmpty()) {
        say(QStringLiteral("kobdemoserver: ") + error);
        return 1;
    }
    // The program refuses a module that fails its check, with a dialog instead of the demo.
    if (!f_IsValidSMText(module)) {
        say(QStringLiteral("kobdemoserver: the rebased language module does not pass the program's check"));
        return 1;
    }
    const QByteArray moduleBytes = cp1252::encode(module);
    // The program asks the module's own address whether a newer one exists: the same one answers.
    server.script("/www.kobrinta.invalid/lang/kobsm4.lng", {LoopbackResponse::ok(moduleBytes, "application/octet-stream")});

    std::unique_ptr<QTemporaryDir> temporary;
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kobrinta-demo-XXXXXX")));
        if (!temporary->isValid()) {
            say(QStringLiteral("kobdemoserver: cannot make a temporary folder"));
            return 1;
        }
        folder = temporary->path();
    }
    const QString dataHome = QDir(folder).absoluteFilePath(QStringLiteral("data"));
    const QString configHome = QDir(folder).absoluteFilePath(QStringLiteral("config"));
    const QString dataPath = dataHome + QStringLiteral("/kobrinta4");
    if (!QDir().mkpath(dataPath) || !QDir().mkpath(configHome) ||
        !writeBytes(dataPath + QStringLiteral("/kobsm4.lng"), moduleBytes)) {
        say(QStringLiteral("kobdemoserver: cannot write the language module into ") + dataPath);
        return 1;
    }

    say(QStringLiteral("Demo-eBay läuft auf %1 (%2 Artikel, %3 Seiten zu 100).")
            .arg(base)
            .arg(catalogue.articles().size())
            .arg((catalogue.articles().size() + 99) / 100));
    say(QStringLiteral("Datenordner: ") + dataPath);

    // Ctrl-C in the terminal reaches kobrinta as well (both are in the terminal's process group),
    // the system's SIGTERM or a closing terminal perhaps only this program: each is passed on to
    // kobrinta, whose closing then saves the session, and the server keeps answering until
    // kobrinta has ended.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signalNumber, onEndRequest);

    QProcess kobrinta;
    int exitCode = 0;
    int passedOn = 0;
    int requestsWhenToldInUse = -1;
    // Looks at the end requests and the folder: the event loop ends once kobrinta has ended (or
    // the serving was asked to end) and the temporary folder is removed, or left with a word.
    QTimer endCheck;
    const auto look = [&] {
        const int requests = g_endRequests.load();
        if (kobrinta.state() != QProcess::NotRunning) {
            const qint64 pid = kobrinta.processId();
            if (requests > passedOn && pid > 0) {
                if (passedOn == 0)
                    say(QStringLiteral("Kobrinta wird beendet und speichert; der Server läuft bis dahin weiter."));
                ::kill(pid_t(pid), g_endSignal.load());
                passedOn = requests;
            }
            return;
        }
        if (serveOnly && requests == 0)
            return;
        if (!temporary || removeUnlessInUse(*temporary, dataPath)) {
            QCoreApplication::exit(exitCode);
            return;
        }
        if (requestsWhenToldInUse < 0) {
            requestsWhenToldInUse = requests;
            // A user waits for a program to be closed by hand: a look a second is soon enough.
            endCheck.setInterval(1000);
            say(QStringLiteral("Kobrinta verwendet den Datenordner noch. Der Server läuft weiter, bis Kobrinta beendet "
                               "ist; Strg-C beendet ihn sofort und lässt den Ordner stehen."));
        } else if (requests > requestsWhenToldInUse) {
            temporary->setAutoRemove(false);
            say(QStringLiteral("Der Datenordner bleibt erhalten: ") + folder);
            QCoreApplication::exit(exitCode);
        }
    };
    QObject::connect(&endCheck, &QTimer::timeout, &app, look);

    if (serveOnly) {
        say(QStringLiteral("Kobrinta dagegen starten mit:"));
        say(QStringLiteral("  XDG_DATA_HOME=%1 XDG_CONFIG_HOME=%2 %3").arg(dataHome, configHome, program));
        say(QStringLiteral("Beenden mit Strg-C."));
        // Ended by a request, as always.
        exitCode = 130;
        endCheck.start(100);
        return app.exec();
    }

    QProcessEnvironment env = userEnvironment;
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    kobrinta.setProcessEnvironment(env);
    kobrinta.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&kobrinta, &QProcess::finished, &app, [&exitCode](int code, QProcess::ExitStatus status) {
        exitCode = status == QProcess::NormalExit ? code : 1;
    });
    QObject::connect(&kobrinta, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            say(QStringLiteral("kobdemoserver: cannot start ") + program + QStringLiteral(": ") + kobrinta.errorString());
            exitCode = 1;
        }
    });
    kobrinta.start(program, {});
    endCheck.start(100);
    return app.exec();
}
