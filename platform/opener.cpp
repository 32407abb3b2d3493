#include "platform/opener.h"

#include "platform/qttranslations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// The desktop's opener, xdg-open, hands the address to the program the desktop has for it
// and exits 0 only when that worked; without a browser it exits with an error (for example
// 3, "no method available"). Qt's own route reports success as soon as xdg-open has
// started, so the program runs it itself and waits for its answer without blocking. A
// browser that xdg-open starts in its foreground keeps it running: that is no failure, and
// ending this program later ends only xdg-open, not the browser it started, and ends the wait
// for its answer silently: nothing is told once the program ends.
void runDesktopOpener(const QString& argument, const QUrl& url, const Opener::OpenFailed& failed)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(url) && failed)
            failed();
        return;
    }
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({argument});
    // Its words ("no method available") go where ours go, as when the desktop runs it.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    const auto answer = [process, failed, answered](bool opened) {
        if (*answered)
            return;
        *answered = true;
        process->deleteLater();
        if (!opened && failed)
            failed();
    };
    QObject::connect(process, &QProcess::finished, process, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answer(false);
    });
    // The program ends: xdg-open ended with it is no failure to tell, and a box built then
    // would come after the application is gone.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, process, [process, answered] {
        *answered = true;
        process->disconnect();
        process->kill();
        process->waitForFinished(1000);
    });
    process->start();
}

class DesktopOpener final : public Opener {
public:
    void openUrl(const QString& url, OpenFailed failed) override
    {
        runDesktopOpener(url, QUrl(url, QUrl::TolerantMode), failed);
    }
    void openPath(const QString& path, OpenFailed failed) override
    {
        runDesktopOpener(path, QUrl::fromLocalFile(path), failed);
    }
    QString chooseProgram(const QString& file) override
    {
        QFileDialog dialog(QApplication::activeWindow(),
                           QStringLiteral("Programm zum Öffnen von '%1' wählen").arg(QFileInfo(file).fileName()),
                           QStringLiteral("/usr/bin"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        showGermanFormats(dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

DesktopOpener g_desktop;
Opener* g_opener = nullptr;

} // namespace

Opener& opener()
{
    return g_opener ? *g_opener : g_desktop;
}

void setOpener(Opener* o)
{
    g_opener = o;
}
