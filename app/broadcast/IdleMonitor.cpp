#include "broadcast/IdleMonitor.h"

#include "broadcast/Actions.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/InputWatch.h"

#include <QTime>
#include <QTimer>

#include <cmath>

namespace ov {

namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

int WholeSeconds(double seconds) {
    return int(std::nearbyint(seconds));
}

// Seconds from the start of the idle spell to now, both times of day. A spell that began before
// midnight is counted on into the new day. (The start is rounded to the whole second, so it may
// lie up to half a second after now; that is a short spell, not a day.)
double IdleSeconds(int idleSince, double now) {
    const double seconds = now - idleSince;
    return seconds < -kSecondsPerDay / 2 ? seconds + kSecondsPerDay : seconds;
}

} // namespace

double IdleMonitor::LocalTimeOfDay() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

IdleMonitor::IdleMonitor(QTimer* inputSampleTimer, QTimer* idleCheckTimer, InputWatch& input,
                         const BroadcastState& state, BroadcastActions& broadcast,
                         MessageSink& messages, Clock clock, QObject* parent)
    : QObject(parent), tmrStateMonitor_(inputSampleTimer), tmrPeriod_(idleCheckTimer),
      input_(input), state_(state), broadcast_(broadcast), messages_(messages),
      clock_(std::move(clock)) {
    tmrStateMonitor_->setInterval(kIdleTimerInterval_ms);
    tmrPeriod_->setInterval(kIdleTimerInterval_ms);
    connect(tmrStateMonitor_, &QTimer::timeout, this, &IdleMonitor::Sample);
    connect(tmrPeriod_, &QTimer::timeout, this, &IdleMonitor::PeriodCheck);
}

void IdleMonitor::Start() {
    // An idle spell left over from the last broadcast says nothing about now: whoever pressed
    // Start is at the computer. (Kept, it would stop a broadcast started more than ten minutes
    // after an idle stop at its first check.)
    UserIdle_ = false;
    tmrPeriod_->start();
    tmrStateMonitor_->start();
}

void IdleMonitor::Stop() {
    tmrPeriod_->stop();
    tmrStateMonitor_->stop();
}

void IdleMonitor::Sample() {
    if (input_.InputSinceLastLook())
        UserIdle_ = false;
    else if (!UserIdle_) {
        UserIdle_ = true;
        IdleSince_ = WholeSeconds(clock_());
    }
}

void IdleMonitor::PeriodCheck() {
    if (UserIdle_ && IdleSeconds(IdleSince_, clock_()) >= threshold_s_) {
        IdleStateEngaged(WholeSeconds(clock_()));
        IdleSince_ = WholeSeconds(clock_());
    }
    if (!UserIdle_)
        IdleStateDisengaged(WholeSeconds(clock_()));
}

void IdleMonitor::IdleStateEngaged(int /*idleStartTime*/) {
    if (state_.mode == BroadcastMode::Paused)
        return;
    broadcast_.StopBroadcast();
    messages_.ShowMsgWindow(
        QStringLiteral("Inactive Timeout"),
        QStringLiteral("Your WebCam broadcast has been stopped due to a lack of activity on your "
                       "computer. This will help conserve your bandwidth.\r\n\r\nClick X to close "
                       "this window then click the Start button in the upper left corner of the "
                       "Orvanta WebCam window to start sending video again."));
}

void IdleMonitor::IdleStateDisengaged(int /*idleStopTime*/) {}

} // namespace ov
