#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace dmvtest {

// How much longer than on an idle machine a wait may take: DMV_TEST_TIME_SCALE, else 4. The
// deadlines written in the tests are what an idle machine needs; a loaded one (other builds,
// other suites, every core busy) is given this many times as long before a wait gives up. A
// wait that succeeds returns at once, so only a failure pays for the margin.
inline double timeScale()
{
    static const double scale = [] {
        bool ok = false;
        const double value = qEnvironmentVariable("DMV_TEST_TIME_SCALE").toDouble(&ok);
        return ok && value > 0 ? value : 4.0;
    }();
    return scale;
}

// A deadline of the tests, in milliseconds, stretched by the time scale.
inline int scaled(int timeoutMs) { return int(timeoutMs * timeScale()); }

// Runs the event loop until the condition holds; false when it still fails after the time
// (stretched by the time scale).
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = scaled(timeoutMs);
    while (!done()) {
        if (clock.elapsed() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// As waitFor, with this thread busy for `busyMs` before each turn of the loop, as while a frame
// is drawn: what arrives meanwhile waits wherever the program lets it wait.
inline bool waitForWhileBusy(const std::function<bool()>& done, int busyMs, int timeoutMs = 5000)
{
    return waitFor(
        [&] {
            QThread::msleep(static_cast<unsigned long>(busyMs));
            return done();
        },
        timeoutMs);
}

} // namespace dmvtest
