#pragma once
// Drives windows that their caller waits for: once find() gives a window, act() runs on it
// from the event loop (while the caller's wait is running). If the window never shows,
// nothing runs and the caller's own wait decides; the test then fails on what it checks.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

template <class W>
void whenShown(std::function<W*()> find, std::function<void(W*)> act, int timeoutMs = 5000)
{
    auto* timer = new QTimer;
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
