// The idle monitor, driven by a fake clock and fake keyboard and pointer.
#include "broadcast/IdleMonitor.h"

#include "EventLoop.h"
#include "WindowStandIns.h"
#include "broadcast/InputWatch.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

using ovtest::WaitUntil;

struct FakeInput : ov::InputActivity {
    bool WasKeyPressed(int code) override {
        asked.push_back(code);
        return pressed.erase(code) > 0;
    }
    QPoint CursorPos() override { return cursor; }

    std::set<int> pressed;
    QPoint cursor{400, 300};
    std::vector<int> asked;
};

const QString kTimeoutText =
    "Your WebCam broadcast has been stopped due to a lack of activity on your computer. This "
    "will help conserve your bandwidth.\r\n\r\nClick X to close this window then click the "
    "Start button in the upper left corner of the Orvanta WebCam window to start sending video "
    "again.";

constexpr double kTenOClock = 10 * 3600;

class IdleMonitorTest : public testing::Test {
protected:
    IdleMonitorTest() {
        broadcast.onStart = [this] { monitor.Start(); };
        broadcast.onStopOrPause = [this] { monitor.Stop(); };
    }

    void StartBroadcastAt(double timeOfDay) {
        now = timeOfDay;
        broadcast.StartBroadcast();
    }

    // One second as the timers run it: idleCheckTimer was started first, so it ticks first.
    void Second() {
        now += 1;
        if (now >= 86400)
            now -= 86400;
        if (idleCheckTimer.isActive())
            monitor.PeriodCheck();
        if (inputSampleTimer.isActive())
            monitor.Sample();
    }
    // Runs seconds until the broadcast stops or the limit is reached; returns the seconds run.
    int SecondsUntilStopped(int limit) {
        for (int s = 1; s <= limit; ++s) {
            Second();
            if (!broadcast.state.broadcasting())
                return s;
        }
        return -1;
    }

    FakeBroadcast broadcast;
    MessageLog messages;
    FakeInput input;
    ov::SampledInput sampled{input};
    QTimer inputSampleTimer;
    QTimer idleCheckTimer;
    double now = kTenOClock;
    ov::IdleMonitor monitor{&inputSampleTimer, &idleCheckTimer, sampled,
                            broadcast.state,   broadcast,       messages,
                            [this] { return now; }};
};

TEST_F(IdleMonitorTest, TenMinutesWithoutInputStopTheBroadcastOnce) {
    input.cursor = {0, 0}; // where the monitor last saw it: no movement ever
    StartBroadcastAt(kTenOClock);
    // The first sample finds nothing and starts the spell one second in.
    const int stoppedAfter = SecondsUntilStopped(700);
    EXPECT_EQ(stoppedAfter, 1 + ov::kIdleThreshold_s);
    EXPECT_EQ(monitor.IdleSince(), int(now));
    EXPECT_EQ(broadcast.calls, QStringList({"Start", "Stop"}));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, "Inactive Timeout");
    EXPECT_EQ(messages.shown[0].second, kTimeoutText);
    EXPECT_FALSE(idleCheckTimer.isActive());
    EXPECT_FALSE(inputSampleTimer.isActive());

    for (int s = 0; s < 1200; ++s)
        Second();
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(IdleMonitorTest, StopsBetween600And602SecondsAfterTheLastInput) {
    StartBroadcastAt(kTenOClock);
    // The pointer moved just before the broadcast: the first sample sees it.
    const int stoppedAfter = SecondsUntilStopped(700);
    const int lastInputAt = 1;
    EXPECT_GE(stoppedAfter - lastInputAt, 600);
    EXPECT_LE(stoppedAfter - lastInputAt, 602);
}

TEST_F(IdleMonitorTest, MovementAtMinuteNineStartsTheSpellAgain) {
    StartBroadcastAt(kTenOClock);
    for (int s = 0; s < 9 * 60; ++s)
        Second();
    EXPECT_TRUE(monitor.UserIdle());
    input.cursor += QPoint(1, 0);
    Second();
    EXPECT_FALSE(monitor.UserIdle());
    EXPECT_EQ(sampled.LastCursor(), input.cursor);
    // Ten more minutes from the movement, not from the start.
    EXPECT_EQ(SecondsUntilStopped(700), 1 + ov::kIdleThreshold_s);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(IdleMonitorTest, TypingLettersAndDigitsKeepsTheBroadcastAlive) {
    StartBroadcastAt(kTenOClock);
    const int keys[] = {'A', '7', 'Z', '0', 96, 111, 112, 122, 47};
    for (int minute = 0; minute < 60; ++minute) {
        if (minute % 5 == 0)
            input.pressed.insert(keys[(minute / 5) % std::size(keys)]);
        for (int s = 0; s < 60; ++s)
            Second();
    }
    EXPECT_TRUE(broadcast.state.broadcasting());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(IdleMonitorTest, KeysOutsideTheRangeAreNeverAskedAbout) {
    StartBroadcastAt(kTenOClock);
    input.pressed = {32, 13, 37, 16, 123}; // space, Enter, left arrow, Shift, F12
    Second();
    std::vector<int> expected;
    for (int code = 47; code <= 122; ++code)
        expected.push_back(code);
    EXPECT_EQ(input.asked, expected); // every sampled key once, in order
    EXPECT_EQ(SecondsUntilStopped(700), ov::kIdleThreshold_s + 1);
}

TEST_F(IdleMonitorTest, EveryKeyIsAskedAlsoAfterAHit) {
    StartBroadcastAt(kTenOClock);
    input.pressed = {'A', 'B'};
    Second();
    EXPECT_TRUE(input.pressed.empty()); // both looked at, both cleared
    EXPECT_FALSE(monitor.UserIdle());
}

TEST_F(IdleMonitorTest, SpellAcrossMidnightEndsTenMinutesAfterItBegan) {
    input.cursor = {0, 0};
    StartBroadcastAt(23 * 3600 + 54 * 60 + 59); // the first sample at 23:55:00
    for (int s = 0; s < 600; ++s) {
        Second();
        ASSERT_TRUE(broadcast.state.broadcasting()) << "stopped at " << now;
    }
    EXPECT_EQ(monitor.IdleSince(), 86100);
    EXPECT_EQ(now, 299); // 00:04:59
    Second();
    EXPECT_FALSE(broadcast.state.broadcasting());
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(IdleMonitorTest, SpellStartRoundedPastNowIsNoDayLong) {
    input.cursor = {0, 0};
    StartBroadcastAt(kTenOClock);
    now = kTenOClock + 0.6;
    monitor.Sample(); // the spell begins at the rounded second, 0.4 s ahead
    EXPECT_EQ(monitor.IdleSince(), int(kTenOClock) + 1);
    now = kTenOClock + 0.7;
    monitor.PeriodCheck();
    EXPECT_TRUE(broadcast.state.broadcasting());
}

TEST_F(IdleMonitorTest, PausedBroadcastIsLeftAlone) {
    StartBroadcastAt(kTenOClock);
    broadcast.PauseBroadcast();
    EXPECT_FALSE(idleCheckTimer.isActive());
    EXPECT_FALSE(inputSampleTimer.isActive());
    monitor.IdleStateEngaged(int(now));
    EXPECT_EQ(broadcast.calls, QStringList({"Start", "Pause"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(IdleMonitorTest, StartingLongAfterAnIdleStopBeginsAfresh) {
    input.cursor = {0, 0};
    StartBroadcastAt(kTenOClock);
    ASSERT_GT(SecondsUntilStopped(700), 0);
    now += 20 * 60; // the user comes back twenty minutes later, clicking without moving much
    broadcast.StartBroadcast();
    Second();
    EXPECT_TRUE(broadcast.state.broadcasting());
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(IdleMonitorTest, TimersTickTheMonitor) {
    EXPECT_EQ(inputSampleTimer.interval(), 1000);
    EXPECT_EQ(idleCheckTimer.interval(), 1000);
    input.cursor = {0, 0};
    StartBroadcastAt(kTenOClock);
    EXPECT_TRUE(inputSampleTimer.isActive());
    EXPECT_TRUE(idleCheckTimer.isActive());
    // Quicker ticks, to see them arrive.
    inputSampleTimer.setInterval(0);
    idleCheckTimer.setInterval(0);
    ASSERT_TRUE(WaitUntil([&] { return monitor.UserIdle(); }));
    now += ov::kIdleThreshold_s;
    ASSERT_TRUE(WaitUntil([&] { return !broadcast.state.broadcasting(); }));
    EXPECT_EQ(messages.shown.size(), 1u);
}

} // namespace
