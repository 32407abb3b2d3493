#include "platform/opener.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

class DesktopOpener final : public Opener {
public:
    bool openUrl(const QString& url) override
    {
        return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
    }
    bool openPath(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    QString chooseProgram(const QString& file) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                            QStringLiteral("Programm zum Öffnen von '%1' wählen")
                                                .arg(QFileInfo(file).fileName()),
                                            QStringLiteral("/usr/bin"));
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
