#pragma once
// Program-wide values set at start-up and read by every subsystem.
#include <QString>
#include <array>

extern QString g_AppPath;     // the program's folder, with a trailing "/"
extern QString g_DataPath;    // the data folder "<XDG data>/kobrinta4/", with a trailing "/"
extern QString g_INIFile;     // g_DataPath + "kobrinta.ini"
extern QString g_SMFile;      // g_DataPath + "kobsm4.lng"
extern QString g_CatFile;     // g_DataPath + "cat.dat"
extern QString g_WatchFile;   // g_DataPath + "watch.dat"
extern QString g_SearchFile;  // g_DataPath + "search.dat"

extern bool g_UserCancel;      // the stop button's request, tested by every long loop
extern bool g_SMCheckPending;  // the language module has not been checked online in this run
extern QString g_VersionString;
extern bool g_InetLog;         // "/inetlog": transfer log on
extern bool g_HtmlLog;         // "/htmllog": answer files on
extern bool g_MoltaroPlusInstalled;
extern bool g_MoltaroProInstalled;
extern std::array<QString, 7> g_BuyTypeNames;   // 1..6 used, 0 empty
extern std::array<QString, 3> g_ConditionNames;
extern std::array<QString, 7> g_WeekdayNames;   // 0 = Monday
extern int g_MaxRetries;
extern bool g_FastTooltips;
extern int g_SponsorID;
extern bool g_Closing;
extern int g_WaitLevel;        // nesting of the busy state
