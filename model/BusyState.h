#pragma once
// The busy state of the main window and the one-line status text. Long operations run on the
// user-interface thread and pump messages; while one runs the search mask and the toolbars are
// off so that no second one starts, and only the stop button stays usable. The state counts
// its nesting in g_WaitLevel, so an operation inside another changes nothing on the screen.
//
// The screen side is reached through BusyUi, which the main window installs; without one the
// state only counts and clears the stop request (the search and the tests run like that).
#include <QString>

class BusyUi {
public:
    virtual ~BusyUi() = default;

    // The search panel and the grid panel.
    virtual void enableSearchPanelAndGrid(bool enable) = 0;
    // The category picker, the clear image and the search button with its enabled or
    // disabled picture.
    virtual void enableSearchButtons(bool enable) = 0;
    // The hourglass pointer over the main window, or the normal one.
    virtual void setBusyPointer(bool busy) = 0;
    virtual void enableStatusBar(bool enable) = 0;
    // Every button of the main toolbar (the stop button included) and of the list toolbar.
    virtual void enableMainToolbar(bool enable) = 0;
    virtual void enableListToolbar(bool enable) = 0;
    virtual void setStopButtonEnabled(bool enable) = 0;
    virtual void repaintNow() = 0;
    virtual void showStatusText(const QString& text) = 0;
    // The remaining-time timer and the delayed thumbnail loading.
    virtual void setCountdownTimer(bool on) = 0;
    virtual void setThumbLoadTimer(bool on) = 0;
    // The list toolbar and the list counters by the grid's selection.
    virtual void setFlexListControlItems() = 0;
};

// The main window installs itself while it lives; nullptr takes it away.
void setBusyUi(BusyUi* ui);
BusyUi* busyUi();

// Enters (enter true) or leaves the busy state. stopEnabled counts only on the first entry:
// whether the stop button can be used meanwhile. Leaving more often than entering keeps the
// level at 0 and switches everything on again. Once the program is closing, leaving switches
// no timer on again.
void s_WaitStatus(bool enter, bool stopEnabled);
// Switches the search mask, the toolbars, the pointer and the stop button; used by
// s_WaitStatus. Switching on leaves the stop button on while transfers are queued.
void s_SetFrameControlStatus(bool enable, bool stopEnabled);
// The stop button; switching it off also clears g_UserCancel.
void s_SetStopButton(bool enable);
// A stop pressed while no long operation runs has ended the transfers it found and has no
// loop left to tell: outside the busy state the request is dropped, so that what is asked
// for afterwards (thumbnails, the large picture) goes out again. Inside the busy state it
// stays for the running operation, whose loops have yet to see it.
void s_ClearStopWhenIdle();
// The text of the status panel. No repaint: callers in long loops pump messages themselves.
void s_ShowStatusText(const QString& text);
// The text last put into the status panel (every status text goes through s_ShowStatusText).
QString f_StatusText();
