/*
 * Defines the program-wide paths and settings with their start values, and hands the program's
 * folder and title to the platform layer.
 */
#include "core/globals.h"

#include "platform/messagebox.h"
#include "platform/registry.h"

QString g_AppPath;
QString g_DataPath;
QString g_INIFile;
QString g_SMFile;
QString g_CatFile;
QString g_WatchFile;
QString g_SearchFile;

bool g_UserCancel = false;
// True at start, since no online check has happened yet in this run.
bool g_SMCheckPending = true;
QString g_VersionString;
bool g_InetLog = false;
bool g_HtmlLog = false;
bool g_MoltaroPlusInstalled = false;
bool g_MoltaroProInstalled = false;
std::array<QString, 7> g_BuyTypeNames;
std::array<QString, 3> g_ConditionNames;
std::array<QString, 7> g_WeekdayNames;
int g_MaxRetries = 3;
bool g_FastTooltips = true;
int g_SponsorID = 0;
bool g_Closing = false;
int g_WaitLevel = 0;

void s_InstallProgramNames()
{
    setRegistryFolder(kProgramFolder);
    setDefaultBoxTitle(kProgramTitle);
}
