/*
 * Keeps the busy state as a nesting count in g_WaitLevel, together with the installed BusyUi and
 * the last status text. s_WaitStatus only acts at the outermost entry and exit. Entering switches
 * the controls off through s_SetFrameControlStatus and stops the countdown and thumbnail timers.
 * Leaving switches the controls back on, refreshes the list controls, restarts the timers unless
 * the program is closing, and turns the stop button off. Every screen call is wrapped in trapped,
 * so one that throws is reported and the following ones still run.
 */
#include "model/BusyState.h"

#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "transfer/clsDLbuffer.h"

#include <exception>

namespace {

BusyUi* g_busyUi = nullptr;
QString g_statusText;

// One failing control must not leave the others in the wrong state: each step reports its
// failure under the routine's name and the next step runs.
template <class Step>
void trapped(const char* procName, Step step)
{
    try {
        step();
    } catch (const std::exception& ex) {
        // The exception text is reported with error number 0.
        s_HandleRuntimeError(QString::fromLatin1(procName), QString(),
                             RuntimeError{0, QString::fromLocal8Bit(ex.what())});
    } catch (...) {
        // Exceptions not derived from std::exception are reported with a default RuntimeError.
        s_HandleRuntimeError(QString::fromLatin1(procName), QString(), RuntimeError{});
    }
}

} // namespace

void setBusyUi(BusyUi* ui)
{
    g_busyUi = ui;
}

BusyUi* busyUi()
{
    return g_busyUi;
}

void s_WaitStatus(bool enter, bool stopEnabled)
{
    const char* name = "s_WaitStatus";
    if (enter) {
        // A nested entry only counts; its stopEnabled is ignored.
        if (g_WaitLevel > 0) {
            ++g_WaitLevel;
            return;
        }
        // Clearing the request here stops a stop left over from before ending the new operation at
        // once.
        g_UserCancel = false;
        trapped(name, [&] { s_SetFrameControlStatus(false, stopEnabled); });
        trapped(name, [] {
            if (g_busyUi)
                g_busyUi->setCountdownTimer(false);
        });
        trapped(name, [] {
            if (g_busyUi)
                g_busyUi->setThumbLoadTimer(false);
        });
        g_WaitLevel = 1;
        return;
    }

    // Leaving while the level is already 0 keeps it at 0 and still runs the switch-on steps below.
    g_WaitLevel = g_WaitLevel - 1 < 0 ? 0 : g_WaitLevel - 1;
    if (g_WaitLevel > 0)
        return;
    trapped(name, [] { s_SetFrameControlStatus(true, true); });
    trapped(name, [] {
        if (g_busyUi)
            g_busyUi->setFlexListControlItems();
    });
    // A search that ends because the window is closing must not start the timers that the
    // closing has just stopped.
    if (!g_Closing) {
        trapped(name, [] {
            if (g_busyUi)
                g_busyUi->setCountdownTimer(true);
        });
        trapped(name, [] {
            if (g_busyUi)
                g_busyUi->setThumbLoadTimer(true);
        });
    }
    // This runs last, so it also clears g_UserCancel after everything else is back on.
    trapped(name, [] { s_SetStopButton(false); });
}

void s_SetFrameControlStatus(bool enable, bool stopEnabled)
{
    const char* name = "s_SetFrameControlStatus";
    BusyUi* ui = g_busyUi;
    if (ui) {
        trapped(name, [&] { ui->enableSearchPanelAndGrid(enable); });
        trapped(name, [&] { ui->enableSearchButtons(enable); });
        // The pointer is the reverse of enable: controls off means the hourglass.
        trapped(name, [&] { ui->setBusyPointer(!enable); });
        trapped(name, [&] { ui->enableStatusBar(enable); });
        trapped(name, [&] { ui->enableMainToolbar(enable); });
        trapped(name, [&] { ui->enableListToolbar(enable); });
    }
    trapped(name, [&] {
        // When switching off, the stop button follows stopEnabled. When switching on, it is left
        // as it is while the transfer buffer holds entries, and turned off when the buffer is
        // empty.
        if (!enable)
            s_SetStopButton(stopEnabled);
        else if (g_DLbuffer->CountBuffer() == 0)
            s_SetStopButton(false);
    });
    // The repaint comes last, so every change made above appears at once.
    if (ui)
        trapped(name, [&] { ui->repaintNow(); });
}

void s_SetStopButton(bool enable)
{
    if (g_busyUi) {
        g_busyUi->setStopButtonEnabled(enable);
        g_busyUi->repaintNow();
    }
    if (!enable)
        g_UserCancel = false;
}

void s_ClearStopWhenIdle()
{
    // A level of 0 or less means no long operation is running.
    if (g_WaitLevel <= 0)
        g_UserCancel = false;
}

void s_ShowStatusText(const QString& text)
{
    // The text is stored even without a BusyUi, so f_StatusText still returns it.
    g_statusText = text;
    if (g_busyUi)
        g_busyUi->showStatusText(text);
}

QString f_StatusText()
{
    return g_statusText;
}
