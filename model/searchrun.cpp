/*
 * Wraps both search runs in the same frame. The busy state is switched on, the event log cleared
 * and the text added to the history. Then the search itself runs, followed by the event-log window
 * when the log holds entries, and finally the busy state is switched off and the focus goes to the
 * grid. Each step goes through trapped, so a step that throws is reported and the following steps
 * still run. When the program starts closing during the run, these closing steps are skipped.
 */
#include "model/searchrun.h"

#include "common/errorhook.h"
#include "core/clsErrorPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "model/BusyState.h"
#include "model/searchpaging.h"
#include "model/searchrunhooks.h"
#include "model/searchstate.h"
#include "platform/messagebox.h"

#include <exception>

namespace {

const QString kCrLf2 = QStringLiteral("\r\n\r\n");

// Reports the exception's text as runtime error 5 under procName and then returns normally.
template <class Step>
void trapped(const char* procName, Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        s_HandleRuntimeError(QString::fromLatin1(procName), QString(), RuntimeError{5, QString::fromLocal8Bit(e.what())});
    }
}

// Unset hooks are skipped, so a run works with only some hooks installed.
void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// Busy state, fresh event log, history: the same start for both searches.
void beginRun(const char* procName)
{
    trapped(procName, [] { s_WaitStatus(true, true); });
    trapped(procName, [] { g_ErrorPool->Clear(); });
    trapped(procName, [] { call(searchRunHooks().addSearchTextToHistory); });
}

void showErrorLog(const char* procName)
{
    trapped(procName, [] {
        if (g_ErrorPool->Count() > 0)
            call(searchRunHooks().showErrorLog);
    });
}

void endRun(const char* procName)
{
    trapped(procName, [] { s_WaitStatus(false, true); });
    trapped(procName, [] { call(searchRunHooks().focusGrid); });
}

bool askPlainSearchAfterNoHit()
{
    const QString text = QStringLiteral("Die Tippfehlersuche konnte keine Artikel finden.") + kCrLf2
        + QStringLiteral("Zahlreiche Tipps zur Optimierung Deiner Tippfehlersuche findest Du in unserer FAQ auf der "
                         "Kobrinta Homepage!")
        + kCrLf2 + QStringLiteral("Möchtest Du die Suche nochmals - diesmal ohne Tippfehlersuche - ausführen?");
    // Only the OK button counts as yes.
    return MsgBox(text, vbOKCancel | vbQuestion, QStringLiteral("Keine Treffer mit Tippfehlersuche")) == vbOK;
}

} // namespace

void s_EBAYSuche()
{
    const char* name = "s_EBAYSuche";
    beginRun(name);
    for (;;) {
        // Reset on each pass, so a repeated run's count stands on its own.
        qint32 hits = 0;
        trapped(name, [&hits] { s_PutSearchRequestFINDINGAPI(hits); });
        // The closing window takes the busy state and the event log down with it.
        if (g_Closing)
            return;
        showErrorLog(name);
        bool again = false;
        trapped(name, [&again, hits] {
            // The second pass runs with g_SearchTippFehler false, so this condition fails then and
            // the loop runs at most twice.
            if (g_ErrorPool->Count() == 0 && !g_SearchText.isEmpty() && hits == 0 && g_SearchTippFehler
                && askPlainSearchAfterNoHit()) {
                // The run has given g_SearchText back as the user typed it.
                g_SearchTippFehler = false;
                call(searchRunHooks().untickTypingErrors);
                again = true;
            }
        });
        if (!again)
            break;
    }
    endRun(name);
}

void s_RabattSuche()
{
    const char* name = "s_RabattSuche";
    beginRun(name);
    trapped(name, [] { s_PutPromoSearchRequest(); });
    if (g_Closing)
        return;
    showErrorLog(name);
    endRun(name);
}

void s_StartSearchRun()
{
    if (g_SearchRabatt)
        s_RabattSuche();
    else
        s_EBAYSuche();
}
