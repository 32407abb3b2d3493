#include "platform/messagebox.h"

#include "platform/MessageBoxDialog.h"
#include "platform/desktopfocus.h"
#include "platform/endsignals.h"
#include "platform/windowowner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// A click that lands this soon after a box appeared may have been aimed before the user could
// see it.
constexpr int kUnseenClickMs = 1000;

// Brings a box in front with the keyboard when it appears, and back in front when a click that
// may have been aimed before the user could see it takes the keyboard away within a moment of
// its appearing: the window manager raises the window the user clicks and gives it the
// keyboard, whichever program it belongs to, and the box would wait unseen behind it. Later
// clicks are the user's choice: the box is then a window like any other, and a program the user
// turns to comes above it. It never asks to stay on top: a window manager may keep a
// stays-on-top box above everything even after the state is withdrawn (icewm does so).
//
// "Appears" is when the window system shows the box (its window exposed, or made active by the
// window manager), not Qt's show event: on a busy machine the two lie well apart, and a moment
// counted from the show event could be over before the user sees anything.
class ForegroundKeeper final : public QObject {
public:
    explicit ForegroundKeeper(QWidget* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_box)
            return false;
        if (watched == m_box) {
            if (event->type() == QEvent::Show && m_box->windowHandle() && !m_watchesWindow) {
                m_box->windowHandle()->installEventFilter(this);
                m_watchesWindow = true;
            } else if (event->type() == QEvent::WindowActivate) {
                appeared();
            } else if (event->type() == QEvent::WindowDeactivate && withinGuard()) {
                // Asked once the click is handled, or the window manager's answer to it would
                // come after the request.
                QTimer::singleShot(0, this, [this] { bringToFront(); });
            }
        } else if (watched == m_box->windowHandle() && event->type() == QEvent::Expose
                   && m_box->windowHandle()->isExposed()) {
            appeared();
        }
        return false;
    }

private:
    bool withinGuard() const { return m_appeared.isValid() && !m_appeared.hasExpired(kUnseenClickMs); }

    void appeared()
    {
        if (m_appeared.isValid())
            return;
        m_appeared.start();
        bringToFront();
    }

    void bringToFront()
    {
        if (!m_box || !m_box->isVisible())
            return;
        m_box->raise();
        m_box->activateWindow();
    }

    QPointer<QWidget> m_box;
    bool m_watchesWindow = false;
    QElapsedTimer m_appeared;
};

// How long a desktop takes at most to give an activated window the keyboard.
constexpr int kActivationAnswerMs = 300;

quintptr& foreignOwner()
{
    static quintptr owner = 0;
    return owner;
}

// The boxes waiting for an answer now, innermost last, each with the flag that it was closed
// because nobody is left to answer it.
struct OpenBox {
    QPointer<QDialog> box;
    bool* closedUnanswered;
};
QList<OpenBox>& openBoxes()
{
    static QList<OpenBox> boxes;
    return boxes;
}

UnansweredBoxCall& unansweredCall()
{
    static UnansweredBoxCall call;
    return call;
}

// The answer of a box nobody answers: the program's call decides, else its default button.
int unansweredAnswer(const QString& prompt, int style)
{
    if (unansweredCall())
        return unansweredCall()(prompt, style);
    return f_DefaultAnswer(style);
}

// The buttons of a box of that style, in their order, by their answers.
QList<int> answersOf(int style)
{
    switch (style & 0x7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int defaultIndexOf(int style)
{
    return (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
}

class QtMessageService final : public MessageService {
public:
    int show(const QString& prompt, int style, const QString& title) override
    {
        int icon = -1;
        switch (style & 0x70) {
        case vbCritical: icon = QStyle::SP_MessageBoxCritical; break;
        case vbQuestion: icon = QStyle::SP_MessageBoxQuestion; break;
        case vbExclamation: icon = QStyle::SP_MessageBoxWarning; break;
        case vbInformation: icon = QStyle::SP_MessageBoxInformation; break;
        default: break;
        }
        // The program speaks German whatever the desktop's language.
        const QString ok = QStringLiteral("OK");
        const QString cancel = QStringLiteral("Abbrechen");
        const QString retry = QStringLiteral("Wiederholen");
        const QString yes = QStringLiteral("&Ja");
        const QString no = QStringLiteral("&Nein");
        const QString abort = QStringLiteral("Abbrechen");
        const QString ignore = QStringLiteral("Ignorieren");
        QList<MessageBoxDialog::Button> buttons;
        for (const int answer : answersOf(style)) {
            switch (answer) {
            case vbCancel: buttons.append({cancel, answer}); break;
            case vbAbort: buttons.append({abort, answer}); break;
            case vbRetry: buttons.append({retry, answer}); break;
            case vbIgnore: buttons.append({ignore, answer}); break;
            case vbYes: buttons.append({yes, answer}); break;
            case vbNo: buttons.append({no, answer}); break;
            default: buttons.append({ok, answer}); break;
            }
        }
        const int defIndex = defaultIndexOf(style);
        // Escape answers Cancel where there is one, else the only button.
        int escIndex = -1;
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i].answer == vbCancel || buttons[i].answer == vbNo || buttons.size() == 1)
                escIndex = i;

        // The box belongs to the window the user works in, which takes no input and shows so
        // (greyed) until the box is answered, as the owner of a dialog does; not as its child,
        // which would be disabled with it.
        QWidget* parent = QApplication::activeWindow();
        MessageBoxDialog box(prompt, title, icon, buttons, defIndex < buttons.size() ? defIndex : 0, escIndex);
        box.setOwner(parent);
        const QPointer<QWidget> blocked = parent && parent->isEnabled() ? parent : nullptr;
        if (blocked)
            s_DisableOwner(blocked);
        if (style & vbMsgBoxSetForeground)
            new ForegroundKeeper(&box);
        // Without a window of its own, the box sits on the window of the program it speaks
        // for: the window system keeps it above that window, and only that one. Not while
        // that window is on another virtual desktop: the window manager would put the box
        // there, where the user does not see it. Nor while the user has minimised it: the box
        // would bring it back with it, or take it along when it is minimised in turn.
        std::unique_ptr<QWindow> outside;
        if (!parent && foreignOwner() && f_DesktopWindowOnCurrentDesktop(foreignOwner())
            && !f_DesktopWindowMinimised(foreignOwner())) {
            // Sized and placed before its native window exists, which then takes that place.
            box.fitToScreen();
            box.winId();
            outside.reset(QWindow::fromWinId(WId(foreignOwner())));
            if (outside && box.windowHandle())
                box.windowHandle()->setTransientParent(outside.get());
        }
        bool closedUnanswered = false;
        openBoxes().append({&box, &closedUnanswered});
        // Under X11 Qt hands the keyboard the window manager gives a window the box blocks on
        // to the box by asking for its activation, which a desktop may only mark (sway for X11
        // programs): the box comes back in front as it does where the window hears of it.
        setDesktopFocusWatch([](quintptr window) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->internalWinId() == window)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != modal && w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == window) {
                    QTimer::singleShot(0, modal, [box = QPointer<QWidget>(modal)] {
                        if (box && QApplication::activeModalWidget() == box)
                            s_BringModalBackToFront(box);
                    });
                    return;
                }
        });
        if (outside) {
            // Not modal to the window system: a window manager would hold the keyboard of the
            // other program's window for the box. The program has no other window to block.
            QEventLoop loop;
            QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
            box.show();
            loop.exec();
            box.windowHandle()->setTransientParent(nullptr);
        } else {
            // The box's own loop, not exec(): hiding the box ends exec()'s loop, and a box
            // shown anew to come in front (s_BringModalBackToFront) must go on waiting.
            box.setWindowModality(Qt::ApplicationModal);
            QEventLoop loop;
            QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
            box.show();
            loop.exec(QEventLoop::DialogExec);
        }
        if (blocked)
            s_EnableOwner(blocked);
        openBoxes().removeIf([&box](const OpenBox& open) { return open.box == &box; });
        if (openBoxes().isEmpty())
            setDesktopFocusWatch(nullptr);
        if (box.answer() != MessageBoxDialog::noAnswer)
            return box.answer();
        if (closedUnanswered)
            return unansweredAnswer(prompt, style);
        return buttons.size() == 1 ? buttons[0].answer : vbCancel;
    }
};

} // namespace

namespace {
QtMessageService g_qtService;
MessageService* g_service = nullptr;

// Given before main() by the test programs' hooks: made on first use.
QString& defaultBoxTitle()
{
    static QString title;
    return title;
}
} // namespace

MessageService& messageService()
{
    return g_service ? *g_service : g_qtService;
}

MessageService* setMessageService(MessageService* service)
{
    MessageService* previous = g_service;
    g_service = service;
    return previous;
}

void setDefaultBoxTitle(const QString& title)
{
    defaultBoxTitle() = title;
}

int MsgBox(const QString& prompt, int style, const QString& title)
{
    if (endSignalReceived())
        return unansweredAnswer(prompt, style);
    return messageService().show(prompt, style, title.isEmpty() ? defaultBoxTitle() : title);
}

void s_BringModalBackToFront(QWidget* modal)
{
    if (!modal || !modal->isVisible())
        return;
    modal->raise();
    modal->activateWindow();
    const bool ownBox = std::any_of(openBoxes().cbegin(), openBoxes().cend(),
                                    [modal](const OpenBox& open) { return open.box == modal; });
    if (!ownBox)
        return;
    const QPointer<QWidget> box(modal);
    QTimer::singleShot(kActivationAnswerMs, modal, [box] {
        if (!box || !box->isVisible() || QApplication::activeModalWidget() != box)
            return;
        // Which window has the keyboard: the window system's record where there is one (Qt's
        // own stays with the box when it hands the focus on), else Qt's. Only while a window of
        // the program other than the box has it: the user may have turned to another program.
        const QWidget* active = QApplication::activeWindow();
        if (const std::optional<quintptr> desktop = f_DesktopActiveWindow()) {
            active = nullptr;
            for (const QWidget* w : QApplication::topLevelWidgets())
                if (w->testAttribute(Qt::WA_WState_Created) && w->internalWinId() == *desktop)
                    active = w;
        }
        if (!active || active == box)
            return;
        box->hide();
        box->show();
    });
}

void setForeignBoxOwner(quintptr nativeWindow)
{
    foreignOwner() = nativeWindow;
}

void setUnansweredBoxCall(UnansweredBoxCall call)
{
    unansweredCall() = std::move(call);
}

int f_DefaultAnswer(int style)
{
    const QList<int> answers = answersOf(style);
    const int index = defaultIndexOf(style);
    return index < answers.size() ? answers[index] : answers.first();
}

void s_CloseUnansweredBoxes()
{
    // Innermost first: each one closed uncovers the one below it.
    const QList<OpenBox> boxes = openBoxes();
    for (auto open = boxes.crbegin(); open != boxes.crend(); ++open) {
        if (!open->box)
            continue;
        *open->closedUnanswered = true;
        // Not as Escape would: the box gives no answer of its own.
        open->box->done(QDialog::Rejected);
    }
}
