#pragma once
// The notice at the end of start-up that compares this program's version with the minimum
// and the current version the language module announces.
#include <QString>

// The three versions as plain ("4.10.0") and sortable ("0004.0010.0000") texts; the sortable
// forms compare correctly as texts, an empty one stands for an unknown version.
struct ProgramVersions {
    QString ownSortable, ownPlain;
    QString minSortable, minPlain;
    QString curSortable, curPlain;
};

// Own version of the build; minimum from HTML key 3, current from g_SMProgramVersion.
ProgramVersions f_GetProgramVersions();

// Unsupported version: the box, the home page on OK, then the program ends. A newer version
// with g_UpdateCheck on: the box, the home page on Yes; the program goes on.
void s_CheckProgramVersion();
// The same for given versions.
void s_ShowVersionNotice(const ProgramVersions& versions);
