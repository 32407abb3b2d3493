#pragma once
// The program settings in "kobrinta.ini": program-wide values, read once at start and
// written once at the normal shut-down.
#include "common/shell.h"
#include "core/SettingsWindowSeam.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// [internet]
extern qint32 g_InetTimeout;         // seconds
extern bool g_UseProxy;
extern QString g_ProxyUsername;
extern QString g_ProxyPort;          // as stored; the request code converts it
extern QString g_ProxyServer;
extern qint32 g_ProxyType;
// The proxy type a channel is given: the stored code when it is one of the six the options
// offer (1 to 6), else WebStandard (3). A code edited by hand into the file never reaches
// the network layer.
constexpr qint32 kProxyTypeWebStandard = 3;
constexpr qint32 f_ProxyTypeInUse(qint32 code)
{
    return code >= 1 && code <= 6 ? code : kProxyTypeWebStandard;
}
extern QString g_ProxyPW;            // plain in memory, enciphered in the file
extern bool g_ProxyAuth;
// [general] (pc_time_diff is g_PCTimeDiff of the date and time helpers)
// g_BrowserIE ("browser_ie") is declared with the shell helpers that read it.
extern bool g_LoadXXLPic;
extern qint32 g_RemindDefault;       // minutes before the end; -1 = no reminders
extern bool g_UpdateCheck;
extern bool g_ConvertToEUR;
extern bool g_SearchManyHits;
extern bool g_OpenWithSingleClick;
extern bool g_SaveMaskOnExit;
// [grid]
extern qint32 g_GridRowHeight;       // pixels
extern qint32 g_GridFontSize;        // points

// The key of the search form kept over a restart in "search.dat".
inline const QString kSavedSearchFormKey = QStringLiteral("search_form_save");
// The fixed key of the proxy password's cipher.
inline const QString kProxyPWKey = QStringLiteral("k7rw2vemqot5");
// How many search texts the history keeps.
constexpr int kMaxSearchHistory = 100;

bool f_ReadProgramSettings();
// The program settings as the user has just confirmed them: what of them differs from what the
// session holds is what it set, so that a value set and then emptied again is kept emptied.
void s_NoteProgramSettingsSet();
// The search history just changed (a text searched, one deleted): a text added and deleted again
// before the next write is a removal of that text all the same.
void s_NoteSearchHistoryChanged();
// Writes every setting to "kobrinta.ini" and, when the search form is kept, the form to
// "search.dat". Gives the files that could not be written (each keeps its previous content);
// telling the user is the caller's part, who knows whether a second try makes sense.
QStringList s_WriteProgramSettings();

// Where the main window opens, from the [screen] values as stored (empty when missing). A
// position that lies off every available area is moved back into the primary one. Without a
// stored width, a screen wider than 800 pixels gives the window's wanted width as far as the
// primary screen's available area allows, but at least 800.
MainPlacement f_MainPlacementFromINI(const QString& state, const QString& width, const QString& height,
                                     const QString& top, const QString& left, const ScreenMetrics& screen);
// The metrics of the running program's screens.
ScreenMetrics f_CurrentScreenMetrics();
