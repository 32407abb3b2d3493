#pragma once
// Works a waiting dialog from inside its wait: each step runs, in turn, as soon as its window
// is open, enabled and (for a waiting dialog) back to waiting after the last button, so a step
// may open a further dialog whose own steps follow.
#include "core/ownedDialog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The open top-level window with that object name, or nullptr.
inline QWidget* openWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

template <typename T>
T* control(QWidget* window, const char* name)
{
    return window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

class DialogDriver {
public:
    struct Step {
        QString window;
        std::function<void(QWidget*)> action;
    };

    DialogDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        // A dialog that its steps never close would keep the test waiting for ever.
        m_failsafe.setSingleShot(true);
        m_failsafe.setInterval(20000);
        QObject::connect(&m_failsafe, &QTimer::timeout, [this] {
            timedOut = true;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName().startsWith(QLatin1String("frm")))
                    w->close();
        });
        m_failsafe.start();
    }

    // Set when the dialogs had to be closed because the steps did not finish them.
    bool timedOut = false;

    void add(const QString& window, std::function<void(QWidget*)> action)
    {
        m_steps.append(Step{window, std::move(action)});
        m_timer.start();
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    void tick()
    {
        if (m_steps.isEmpty()) {
            m_timer.stop();
            return;
        }
        QWidget* w = openWindow(m_steps.first().window);
        if (!w || !w->isEnabled())
            return;
        if (const auto* owned = qobject_cast<OwnedDialog*>(w); owned && owned->result() != OwnedDialog::Waiting)
            return;
        const Step step = m_steps.takeFirst();
        // Run from a fresh event: a step may wait inside (a further dialog, a transfer), and a
        // timer does not fire again while its own handler is still running.
        QTimer::singleShot(0, w, [step, target = QPointer<QWidget>(w)] {
            if (target)
                step.action(target);
        });
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QTimer m_failsafe;
};

// A single action on a window that its caller waits for: once find() gives the window, act()
// runs on it from the event loop. If the window never shows, nothing runs and the caller's
// own wait decides; the test then fails on what it checks. With a context, the wait ends with
// it at the latest, so that a window of a later step or test case never meets this action.
template <class W>
void whenShown(std::function<W*()> find, std::function<void(W*)> act, int timeoutMs = 5000, QObject* context = nullptr)
{
    auto* timer = new QTimer(context);
    auto left = std::make_shared<int>(timeoutMs / 5);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, find, act, left] {
        if (W* w = find()) {
            timer->stop();
            timer->deleteLater();
            act(w);
            return;
        }
        if (--*left <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
