/*
 * Builds the three program versions and shows the version notice at the end of start-up.
 * f_GetProgramVersions fills a ProgramVersions from two calls to s_ParseVersionInfo.
 * s_ShowVersionNotice compares the sortable texts and shows at most one box. An unsupported
 * version ends the program; a newer version only informs.
 */
#include "frame/versionnotice.h"

#include "common/shell.h"
#include "common/text.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/recipetext.h"
#include "core/settings.h"
#include "frame/startup.h"
#include "platform/messagebox.h"

#include <QStringList>

namespace {

// Box lines are joined with CR LF.
const QString kCRLF = QStringLiteral("\r\n");

// Fixes the third argument of f_GetElementByTag to false, so that the function fits the callback
// shape that s_ParseVersionInfo takes.
QString elementContent(const QString& text, const QString& tag)
{
    return f_GetElementByTag(text, tag, false);
}

void openHomepage()
{
    // The home page address is HTML key 10's result computed over an empty page.
    s_RequestBrowser(f_GetHTMLkeyResult(10, QString()));
}

} // namespace

ProgramVersions f_GetProgramVersions()
{
    ProgramVersions v;
    // The first call parses HTML key 3's result over an empty page into the minimum and own
    // fields.
    s_ParseVersionInfo(f_GetHTMLkeyResult(3, QString()), v.minSortable, v.ownSortable, v.minPlain,
                       v.ownPlain, elementContent);
    QString own, ownPlain;
    // The second call parses g_SMProgramVersion only for the current version; its two own-version
    // outputs go into locals and are dropped.
    s_ParseVersionInfo(g_SMProgramVersion, v.curSortable, own, v.curPlain, ownPlain, elementContent);
    return v;
}

void s_ShowVersionNotice(const ProgramVersions& v)
{
    // Plain QString ordering of the sortable forms, e.g. "0004.0009.0000" < "0004.0010.0000".
    if (v.ownSortable < v.minSortable) {
        const QStringList lines = {
            QStringLiteral("Diese Kobrinta Version wird nicht mehr unterstützt!"),
            QString(),
            QStringLiteral("Diese Version: v") + v.ownPlain,
            QStringLiteral("Mindestens erforderliche Version: v") + v.minPlain,
            QStringLiteral("Aktuell verfügbare Version: v") + v.curPlain,
            QString(),
            QStringLiteral("Registierte Kunden erhalten automatisch per E-Mail Nachricht, wenn ein relevantes "
                           "Update verfügbar ist. Weitere Informationen findest Du auf der Kobrinta Homepage."),
            QString(),
            QStringLiteral("Möchtest Du die Kobrinta Homepage jetzt besuchen?"),
        };
        if (MsgBox(lines.join(kCRLF), vbCritical | vbOKCancel) == vbOK)
            openHomepage();
        // The program ends whichever button was chosen. The return matters because s_EndProgram
        // returns under a test's process-end hook, and the update box must not follow.
        s_EndProgram();
        return;
    }
    // Only checked once the version is supported, and only with the update check switched on.
    if (g_UpdateCheck && v.ownSortable < v.curSortable) {
        const QStringList lines = {
            QStringLiteral("Eine neue Kobrinta Version steht zur Verfügung!"),
            QString(),
            QStringLiteral("Diese Version: v") + v.ownPlain,
            QStringLiteral("Neue Version: v") + v.curPlain,
            QString(),
            QStringLiteral("Dieser Hinweis kann in den Programmoptionen abgeschaltet werden."),
            QString(),
            QStringLiteral("Möchtest Du die Kobrinta Homepage besuchen, um weitere Informationen zur aktuellen "
                           "Programmversion zu erhalten?"),
        };
        if (MsgBox(lines.join(kCRLF), vbInformation | vbYesNo, QStringLiteral("Neue Kobrinta Version")) == vbYes)
            openHomepage();
    }
}

void s_CheckProgramVersion()
{
    s_ShowVersionNotice(f_GetProgramVersions());
}
