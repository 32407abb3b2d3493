#pragma once
// The language module "kobsm4.lng": reading and checking it, its download, and the shipped
// default module that a fresh data folder starts with.
#include <QString>
#include <QtGlobal>
#include <functional>

extern bool g_SMLoaded;              // a module with a matching check sum was read in this run
extern qint32 g_SMVersion;           // "sm_version" of the loaded module; 0 while none is loaded
extern QString g_SMProgramVersion;   // "program_version" of the loaded module

// The module's file name and the fixed key its body lines are enciphered with.
inline const QString kSMFileName = QStringLiteral("kobsm4.lng");
inline const QString kSMCipherKey = QStringLiteral("m3d_k8+r.w2y5-tzz$47f_ub?hxe9n");

// Where the module comes from before one is loaded (or when HTML key 2 gives nothing).
QString f_SMFallbackURL();

// Reads g_SMFile, checks it and fills the HTML keys and the site, country and currency tables.
bool f_ReadSM();
// The value of parameter name in text ("name=value" lines, first match wins), "" when none.
QString f_GetHTMLKEYheaderParm(const QString& text, const QString& name);
// Fetches the module once per run: -1 already checked, 0 not newer, 1 newer one installed and
// read, 2 the download or its check failed (the module in use stays).
qint32 f_UpdateLanguageModul();
// Asks the user to download the module until one is in place, or ends the program.
void s_SMfileAlarm();

// True when text is a complete module file: a check-sum line that matches and a "[body]" marker.
bool f_IsValidSMText(const QString& text);
// For start-up, before f_ReadSM: when the data folder holds no valid module, copies the one
// shipped beside the executable (g_AppPath) there. True when it installed one.
bool s_InstallShippedSM();

// The page fetch used by f_UpdateLanguageModul: (address, error text out) -> page text. The
// transfer engine's blocking fetch by default (and again after an empty function); tests
// install their own.
using SMPageFetcher = std::function<QString(const QString& url, QString& errorText)>;
void setSMPageFetcher(SMPageFetcher fetcher);
