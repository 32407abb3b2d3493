#pragma once
// The language module "kobsm4.lng": reading and checking it, and the shipped default module
// that a fresh data folder starts with. Its download is the frame's (frame/languagemoduledownload.h).
#include <QString>
#include <QtGlobal>

extern bool g_SMLoaded;              // a module with a matching check sum was read in this run
extern qint32 g_SMVersion;           // "sm_version" of the loaded module; 0 while none is loaded
extern QString g_SMProgramVersion;   // "program_version" of the loaded module

// The module's file name and the fixed key its body lines are enciphered with.
inline const QString kSMFileName = QStringLiteral("kobsm4.lng");
inline const QString kSMCipherKey = QStringLiteral("m3d_k8+r.w2y5-tzz$47f_ub?hxe9n");

// Reads g_SMFile, checks it and fills the HTML keys and the site, country and currency tables.
bool f_ReadSM();
// The value of parameter name in text ("name=value" lines, first match wins), "" when none.
QString f_GetHTMLKEYheaderParm(const QString& text, const QString& name);
// True when text is a complete module file: a check-sum line that matches and a "[body]" marker.
bool f_IsValidSMText(const QString& text);
// The module the program ships: under the installation's share/kobrinta/ when the program is
// installed, else beside the executable (g_AppPath), as in the build tree.
QString f_ShippedSMFile();
// For start-up, before f_ReadSM: when the data folder holds no valid module, or an older one
// than the program ships, copies the shipped one there. True when it installed one.
bool s_InstallShippedSM();
