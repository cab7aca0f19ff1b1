#include "EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace ovtest {

namespace {
constexpr int kWake_ms = 5;        // how long one round sleeps at most
constexpr int kPendingFor_ms = 50; // how long RunPendingEvents lets events keep coming
} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    QTimer wake; // ends each sleep below
    wake.start(kWake_ms);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void RunPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPendingFor_ms);
}

} // namespace ovtest
