#pragma once
// Program-wide values set at start-up and read by every subsystem.
#include <QString>
#include <array>

// The program's own names, which the platform layer is given rather than knows: the folder of
// its data and of its registry store under the user's XDG folders, the default title of its
// boxes, and the role its main window shows under (a second start finds it by that role).
inline const QString kProgramFolder = QStringLiteral("kobrinta4");
inline const QString kProgramTitle = QStringLiteral("Kobrinta");
inline constexpr char kMainWindowRole[] = "kobrinta-main";
// Hands those names to the platform layer: at the start of Main, and by the test programs' hooks.
void s_InstallProgramNames();

extern QString g_AppPath;     // the program's folder, with a trailing "/"
extern QString g_DataPath;    // the data folder "<XDG data>/" + kProgramFolder + "/", with a trailing "/"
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
