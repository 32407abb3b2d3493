#pragma once
// Opening documents and links with the desktop's programs, the browser route of the program,
// the special folders and the operating-system text for reports.
#include <QString>

#include <functional>

class QWidget;

// Setting "browser_ie": open addresses through the browser automation first. There is no such
// automation here, so the setting only decides whether that route is tried.
extern bool g_BrowserIE;

// Show commands kept for the callers' sake; the desktop decides how its program appears.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;

// Folder ids of the special-folder lookup.
inline constexpr int CSIDL_DESKTOP = 0x00;
inline constexpr int CSIDL_PERSONAL = 0x05;
inline constexpr int CSIDL_MYMUSIC = 0x0D;
inline constexpr int CSIDL_MYVIDEO = 0x0E;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
inline constexpr int CSIDL_APPDATA = 0x1A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x1C;
inline constexpr int CSIDL_INTERNET_CACHE = 0x20;
inline constexpr int CSIDL_MYPICTURES = 0x27;
inline constexpr int CSIDL_PROFILE = 0x28;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// Title of every box of the opening helpers.
inline const QString kShellOpenTitle = QStringLiteral("Verknüpfung kann nicht geöffnet werden");

// True for the addresses the program hands to a browser: http, https and mailto, with
// something behind the scheme. Everything else in data (file:, javascript:, paths,
// programs) is never opened.
bool f_IsBrowserAddress(const QString& url);

// Opens a document or link with the desktop's program for it. Addresses with a scheme are
// opened only when they are browser addresses; a local file only when it exists and is no
// program. Every refusal or failure shows a box; nothing is ever executed. The desktop's
// failure is told when its opener has answered, which may be after this returned.
void ShellExDoc(const QString& file, int showCmd = SW_SHOWNORMAL, QWidget* owner = nullptr);
// The browser automation route. It does not exist here: always false, so that callers take
// the shell route.
bool f_OpenInInternetExplorer(const QString& url);
// Opening a web page for the user is the main window's s_StartBrowser; the layers below ask
// for it here. The main window installs its procedure at start-up (nullptr takes it away).
// Before that, an address goes to the desktop's program when it is a browser address.
void setStartBrowserHook(std::function<void(const QString& url)> hook);
void s_RequestBrowser(const QString& url);

// The path of a special folder ("" for an id without one here), without a trailing "/".
// With create (or CSIDL_FLAG_CREATE in the id) the folder is made when missing.
QString f_GetSpecialFolder(int folderId, bool create);

struct OSVersionText {
    QString Name;
    QString Build;
    QString ServicePack;
};
// Name: the distribution's name; Build: the kernel version; ServicePack: "Kein Servicepack".
OSVersionText f_GetOSVersionInfo();
// Name, Build and ServicePack joined by blanks, for the debug report.
QString f_GetOSName();
