/*
 * Runs a nested event loop and checks the condition every 5 ms until it holds or the time is up;
 * pumpFor reuses it with a condition that never holds, so it always waits the full time.
 */
#include "support/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    tick.start();
    loop.exec();
    // Checks once more, so the result reflects the condition at the moment the loop ended, whether
    // that was success or timeout.
    return done();
}

void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
