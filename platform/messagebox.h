#pragma once
// Message boxes go through one service so that tests can replace it with a recording,
// scripted double (tests/support/RecordingMessageService.h). Button and icon flags and the
// answers keep the numbering the design's code uses.
#include <QString>
#include <QtGlobal>

#include <functional>

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbMsgBoxHelpButton = 16384,
    // The box comes in front of every window, other programs' too, with the keyboard, also
    // when a click the user aimed at another window lands just as the box appears: for a box
    // the user waits for at a moment they may well be clicking elsewhere (the second start's
    // notice). Once the user has seen it and turns to another program, that program's windows
    // come above it as usual.
    vbMsgBoxSetForeground = 65536,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// The title of a box shown without one: the program's name, which the program gives at
// start-up (none until then).
void setDefaultBoxTitle(const QString& title);

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a box and returns the answer (MsgBoxResult).
    virtual int show(const QString& prompt, int style, const QString& title) = 0;
};

// The service in use; a QMessageBox implementation unless a test installed another.
MessageService& messageService();
// Installs a service (not owned) and returns the one it replaces (nullptr = the default).
MessageService* setMessageService(MessageService* service);

// Shows a box; an empty title gives the program's default title. After the system asked the
// program to end (endSignalReceived, platform/endsignals.h) nobody will answer it: no box is
// shown, and the answer is the unanswered-box call's.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString());

// What a box nobody answers gives, after an end signal: installed by the program's start-up,
// which ends the program while it starts and at its close takes the choice that loses nothing.
// Without one, and where it returns, the box's default button answers.
using UnansweredBoxCall = std::function<int(const QString& prompt, int style)>;
void setUnansweredBoxCall(UnansweredBoxCall call);
// The answer of the default button of a box of that style.
int f_DefaultAnswer(int style);
// Closes the boxes open now, as nobody is left to answer them (an end signal came while they
// waited): each one's MsgBox returns what the unanswered-box call gives.
void s_CloseUnansweredBoxes();

// Brings a window the user must answer first (a box, the reminders' question, a dialog that
// holds its owner disabled) back in front with the keyboard, as the window manager is asked to: for a window of the
// program it blocks that the desktop raised over it (a floating Wayland desktop does, on a
// click). A desktop that only marks a window asking so as wanting attention (sway as it comes)
// leaves the box beneath: a box of MsgBox that has not got the keyboard a moment later, while
// the program still has it, is shown anew, which every desktop brings in front.
class QWidget;
void s_BringModalBackToFront(QWidget* modal);

// A box shown while the program has no window of its own (the second start's notice) sits on
// this window of another program, by its native id: the window system keeps the box above that
// window as long as it is up, while other programs' windows may come above both. 0: none.
void setForeignBoxOwner(quintptr nativeWindow);
