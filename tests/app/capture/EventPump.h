#pragma once

#include <QCoreApplication>

// Lets the event loop run until the condition holds, a bounded number of rounds.
template <class Condition> bool PumpUntil(Condition condition, int rounds = 200) {
    for (int i = 0; i < rounds && !condition(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

inline void PumpEvents(int rounds = 5) {
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
