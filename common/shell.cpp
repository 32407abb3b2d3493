#include "common/shell.h"

#include "platform/messagebox.h"
#include "platform/opener.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

bool g_BrowserIE = false;

namespace {

// Error numbers of the failure box, as the shell numbered them.
constexpr int kErrFileNotFound = 2;
constexpr int kErrNoAssociation = 31;

void showOpenFailure(const QString& file, int number)
{
    MsgBox(QStringLiteral("Die Verknüpfung zur Datei '") + file
               + QStringLiteral("' konnte nicht geöffnet werden (Fehlernummer ") + QString::number(number)
               + QStringLiteral(").\r\n\r\nUm die Datei zu öffnen muß ein Programm installiert sein, "
                                "welches standardmäßig Dateien des genannten Typen automatisch öffnen kann."),
           vbInformation, kShellOpenTitle);
}

void refuseAddress(const QString& address)
{
    qWarning().noquote() << "address refused:" << address;
    MsgBox(QStringLiteral("Die Adresse '") + address
               + QStringLiteral("' wurde nicht geöffnet: Es werden nur Adressen mit http, https oder "
                                "mailto geöffnet."),
           vbInformation, kShellOpenTitle);
}

void refuseProgram(const QString& file)
{
    qWarning().noquote() << "program not started:" << file;
    MsgBox(QStringLiteral("Die Datei '") + file + QStringLiteral("' ist ein Programm und wird nicht gestartet."),
           vbInformation, kShellOpenTitle);
}

// "scheme:" in front of a text; one letter is no scheme (it would be a drive letter).
bool hasScheme(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return re.match(text).hasMatch();
}

// Files the desktop would run rather than show: programs, scripts with the execute bit and
// launcher files.
bool isProgram(const QFileInfo& fi)
{
    if (!fi.isFile())
        return false;
    return fi.isExecutable() || fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool f_IsBrowserAddress(const QString& url)
{
    const QString text = url.trimmed();
    if (!hasScheme(text))
        return false;
    const QUrl u(text, QUrl::TolerantMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !u.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !u.path().isEmpty();
    return false;
}

void ShellExDoc(const QString& file, int showCmd, QWidget* owner)
{
    // The desktop decides where and how its program's window appears.
    Q_UNUSED(showCmd);
    Q_UNUSED(owner);
    if (hasScheme(file.trimmed())) {
        if (!f_IsBrowserAddress(file)) {
            refuseAddress(file);
            return;
        }
        opener().openUrl(file.trimmed(), [file] { showOpenFailure(file, kErrNoAssociation); });
        return;
    }
    const QFileInfo fi(file);
    if (file.isEmpty() || !fi.exists()) {
        showOpenFailure(file, kErrFileNotFound);
        return;
    }
    if (isProgram(fi)) {
        refuseProgram(file);
        return;
    }
    const QString path = fi.absoluteFilePath();
    opener().openPath(path, [file, path] {
        // No program belongs to the file: the user may pick one, which gets the file to open.
        // Cancelling the choice is the user's answer and needs no message.
        const QString program = opener().chooseProgram(path);
        if (program.isEmpty())
            return;
        if (!opener().startProgram(program, QStringList{path}))
            showOpenFailure(file, kErrNoAssociation);
    });
}

bool f_OpenInInternetExplorer(const QString& url)
{
    Q_UNUSED(url);
    return false;
}

namespace {
std::function<void(const QString&)>& startBrowserHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void setStartBrowserHook(std::function<void(const QString& url)> hook)
{
    startBrowserHook() = std::move(hook);
}

void s_RequestBrowser(const QString& url)
{
    if (const auto& hook = startBrowserHook()) {
        hook(url);
        return;
    }
    // Addresses come from the language module and eBay's answers: only what a browser shows
    // is opened, never a local path or a program.
    if (!f_IsBrowserAddress(url)) {
        refuseAddress(url);
        return;
    }
    ShellExDoc(url, SW_SHOWNORMAL, nullptr);
}

QString f_GetSpecialFolder(int folderId, bool create)
{
    if (folderId & CSIDL_FLAG_CREATE) {
        create = true;
        folderId &= ~CSIDL_FLAG_CREATE;
    }
    QStandardPaths::StandardLocation location;
    switch (folderId) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: location = QStandardPaths::DesktopLocation; break;
    case CSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; break;
    case CSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; break;
    case CSIDL_MYVIDEO: location = QStandardPaths::MoviesLocation; break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: location = QStandardPaths::GenericDataLocation; break;
    case CSIDL_INTERNET_CACHE: location = QStandardPaths::GenericCacheLocation; break;
    case CSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; break;
    case CSIDL_PROFILE: location = QStandardPaths::HomeLocation; break;
    default: return QString();
    }
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return QString();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (create && !QDir().mkpath(path))
        return QString();
    return path;
}

OSVersionText f_GetOSVersionInfo()
{
    OSVersionText v;
    v.Name = QSysInfo::prettyProductName();
    v.Build = QSysInfo::kernelVersion();
    v.ServicePack = QStringLiteral("Kein Servicepack");
    return v;
}

QString f_GetOSName()
{
    const OSVersionText v = f_GetOSVersionInfo();
    return v.Name + u' ' + v.Build + u' ' + v.ServicePack;
}
