/*
 * Checks for and installs a newer language module, once per pending request, and handles a module
 * that is invalid or missing. f_UpdateLanguageModul fetches a page through a replaceable fetcher
 * and reads its sm_version header. Only when that version is above g_SMVersion and the page passes
 * f_IsValidSMText does it write g_SMFile and reload it. It returns -1 when no check is pending, 0
 * when current, 1 when replaced and 2 on failure. s_SMfileAlarm keeps asking until an attempt does
 * not fail, or ends the program when the user declines.
 */
#include "frame/languagemoduledownload.h"

#include "common/files.h"
#include "common/numbers.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/runtimeerror.h"
#include "frame/startup.h"
#include "platform/messagebox.h"
#include "transfer/requests.h"

#ifndef KOB_SM_FALLBACK_BASE
// Base address for the fallback module URL; a build can override it.
#define KOB_SM_FALLBACK_BASE "https://www.kobrinta.invalid"
#endif

namespace {

const QString kCRLF = QStringLiteral("\r\n");

SMPageFetcher defaultFetcher()
{
    return [](const QString& url, QString& errorText) { return f_WaitForINETtransfer(url, errorText); };
}

// A function-local static, built on first use; setSMPageFetcher replaces it in place.
SMPageFetcher& fetcher()
{
    static SMPageFetcher f = defaultFetcher();
    return f;
}

void report(const QString& proc, const QString& what)
{
    s_HandleRuntimeError(proc, QString(), RuntimeError{13, what});
}

} // namespace

QString f_SMFallbackURL()
{
    return QStringLiteral(KOB_SM_FALLBACK_BASE "/lang/") + kSMFileName;
}

qint32 f_UpdateLanguageModul()
{
    // Cleared before fetching, so each request gets a single attempt even when that attempt fails.
    if (!g_SMCheckPending)
        return -1;
    g_SMCheckPending = false;

    QString url;
    // The keyed URL is looked up only when a module is loaded; an empty result falls back to the
    // fixed address.
    if (g_SMLoaded)
        url = f_GetHTMLkeyResult(2, QString());
    if (url.isEmpty())
        url = f_SMFallbackURL();

    QString errorText;
    const QString page = fetcher()(url, errorText);
    if (page.isEmpty())
        return 2;

    const QString version = f_GetHTMLKEYheaderParm(page, QStringLiteral("sm_version"));
    // A version that is not a non-negative number counts as 0 and fails; for example "abc" gives 0
    // and the call returns 2.
    const qint32 n = f_IsNonNegativeLong(version) ? f_ToLong(version) : 0;
    if (n == 0)
        return 2;
    if (n <= g_SMVersion)
        return 0;

    // Only a download that passes the same check as at start replaces the module in use, and
    // the replacement is atomic: a damaged or cut download must not cost the user the working
    // module (and a start-up dialog next time).
    if (!f_IsValidSMText(page))
        return 2;
    if (!f_WriteFile(g_SMFile, page)) {
        report(QStringLiteral("f_UpdateLanguageModul"), QStringLiteral("Sprachmodul kann nicht ersetzt werden: ") + g_SMFile);
        return 2;
    }
    // Success is reported only if the written file reads back as a module.
    return f_ReadSM() ? 1 : 2;
}

void s_SMfileAlarm()
{
    const QString twoBreaks = kCRLF + kCRLF;
    const QString msg =
        QStringLiteral("Das Kobrinta Sprachmodul ist ungültig oder nicht vorhanden!") + twoBreaks +
        QStringLiteral("Entweder wurde versucht, die Datei '") + g_SMFile +
        QStringLiteral("' manuell zu ändern, oder ein Programm (z.B. Internet Security, PopUp-Killer, o.ä.) hat "
                       "die Datei beim Empfang modifiziert.") +
        twoBreaks +
        QStringLiteral("Bitte stelle sicher, daß keine Programme im Hintergrund die von Kobrinta empfangenen Daten "
                       "beeinflussen! Weitere Informationen dazu findest Du in der Programmhilfe.") +
        twoBreaks +
        QStringLiteral("Kobrinta muß nun das aktuelle Sprachmodul vom Kobrinta Server laden, um korrekt arbeiten zu "
                       "können (Internetverbindung wird vorausgesetzt). Wird das Sprachmodul nicht geladen, kann das "
                       "Programm nicht fortgesetzt werden.") +
        twoBreaks + QStringLiteral("Soll das Sprachmodul nun geladen werden (empfohlen)?");
    for (;;) {
        if (MsgBox(msg, vbOKCancel | vbExclamation, QStringLiteral("Kobrinta Sprachmodul ungültig")) != vbOK) {
            s_EndProgram();
            return;  // only reached where the process end is intercepted
        }
        g_SMCheckPending = true;
        // The flag must be set, or the call returns -1 at once. A result of 0 or 1 ends the loop,
        // while 2 asks the user again.
        if (f_UpdateLanguageModul() != 2)
            return;
    }
}

void setSMPageFetcher(SMPageFetcher f)
{
    // An empty function restores the default fetcher.
    fetcher() = f ? std::move(f) : defaultFetcher();
}
