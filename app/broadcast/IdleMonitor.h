#pragma once

// While a broadcast runs, watches the keyboard and the pointer; after ten minutes without
// either it stops the broadcast and tells the user why. inputSampleTimer asks every second
// whether there was input since it last asked, idleCheckTimer checks the idle time every second.

#include <QObject>

#include <functional>

class QTimer;

namespace ov {

class BroadcastActions;
struct BroadcastState;
class InputWatch;
class MessageSink;

constexpr int kIdleTimerInterval_ms = 1000;
constexpr int kIdleThreshold_s = 600;

class IdleMonitor : public QObject {
    Q_OBJECT
public:
    // The local time of day in seconds since midnight, with its fraction.
    using Clock = std::function<double()>;
    static double LocalTimeOfDay();

    // The timers are the window's; the monitor sets them to one second and acts on their ticks.
    IdleMonitor(QTimer* inputSampleTimer, QTimer* idleCheckTimer, InputWatch& input,
                const BroadcastState& state, BroadcastActions& broadcast, MessageSink& messages,
                Clock clock = &IdleMonitor::LocalTimeOfDay, QObject* parent = nullptr);

    // With the broadcast's start: the watch begins afresh.
    void Start();
    // With the broadcast's stop and pause.
    void Stop();
    // The idle time that stops the broadcast: ten minutes, shorter only where a test must see it
    // pass.
    void SetThreshold_s(int seconds) { threshold_s_ = seconds; }

    void Sample();      // inputSampleTimer's tick
    void PeriodCheck(); // idleCheckTimer's tick
    // The idle time is up: stops the broadcast (unless it is paused) and says why.
    void IdleStateEngaged(int idleStartTime);
    // Someone is at the computer; nothing to undo.
    void IdleStateDisengaged(int idleStopTime);

    bool UserIdle() const { return UserIdle_; }
    int IdleSince() const { return IdleSince_; }

private:
    QTimer* tmrStateMonitor_;
    QTimer* tmrPeriod_;
    InputWatch& input_;
    const BroadcastState& state_;
    BroadcastActions& broadcast_;
    MessageSink& messages_;
    Clock clock_;
    int threshold_s_ = kIdleThreshold_s;

    bool UserIdle_ = false;
    int IdleSince_ = 0;
};

} // namespace ov
