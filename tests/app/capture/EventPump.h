#pragma once

#include <QCoreApplication>
#include <QThread>

// Lets the event loop run until the condition holds: a bounded number of rounds, with a short
// rest between them for what comes from outside the process (the X server).
template <class Condition> bool PumpUntil(Condition condition, int rounds = 500) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        QThread::msleep(2);
    }
    return false;
}

inline void PumpEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
