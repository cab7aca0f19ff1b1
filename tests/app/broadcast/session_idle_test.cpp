// The idle monitor fed with the desktop session's idle time: a session bus of the test's own with
// a stand-in for each session service (idle_service.py), and the X server's screen-saver
// extension under a virtual X server moved by XTest input (xdotool).
#include "broadcast/IdleMonitor.h"
#include "broadcast/InputWatch.h"
#include "broadcast/X11IdleTime.h"

#include "WindowStandIns.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kMutter = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kActive_ms = 300;      // a key pressed 0.3 s before every look
constexpr int kIdle_ms = 600 * 1000; // ten minutes without input at every look

// A child process ended with the test.
struct Child {
    ~Child() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Starts the program and returns the first line it prints (empty when it does not).
    QString Start(const QString& program, const QStringList& arguments) {
        process.start(program, arguments);
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(process.readLine().trimmed());
    }
    QProcess process;
};

// The monitor and the window's parts around it, on a clock of the test's own, as the window
// wires them.
class Broadcast {
public:
    explicit Broadcast(ov::InputWatch& input)
        : monitor(&tmrStateMonitor, &tmrPeriod, input, broadcast.state, broadcast, messages,
                  [this] { return now; }) {
        broadcast.onStart = [this] { monitor.Start(); };
        broadcast.onStopOrPause = [this] { monitor.Stop(); };
        broadcast.StartBroadcast();
    }
    // Seconds as the timers run them until the broadcast stops; -1 when it runs to the limit.
    int SecondsUntilStopped(int limit) {
        for (int s = 1; s <= limit; ++s) {
            now += 1;
            if (tmrPeriod.isActive())
                monitor.PeriodCheck();
            if (tmrStateMonitor.isActive())
                monitor.Sample();
            if (!broadcast.state.broadcasting())
                return s;
        }
        return -1;
    }

    FakeBroadcast broadcast;
    MessageLog messages;
    QTimer tmrStateMonitor;
    QTimer tmrPeriod;
    double now = 10 * 3600;
    ov::IdleMonitor monitor;
};

class SessionBus : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        busDaemon = new Child;
        address = busDaemon->Start(daemon, {"--session", "--nofork", "--print-address"});
    }
    static void TearDownTestSuite() {
        delete busDaemon;
        busDaemon = nullptr;
    }

    void SetUp() override {
        if (address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon to run a session bus";
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "no python3 for the session services";
    }
    void TearDown() override {
        services.clear();
        QDBusConnection::disconnectFromBus(QStringLiteral("idle-test"));
    }

    QDBusConnection bus() {
        return QDBusConnection::connectToBus(address, QStringLiteral("idle-test"));
    }

    // Starts the stand-in for the service and waits until it owns its name.
    void StartService(const char* kind, const QString& name, int idle_ms) {
        auto& child = services.emplace_back(std::make_unique<Child>());
        child->process.setProcessChannelMode(QProcess::ForwardedChannels);
        child->process.start(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(IDLE_SERVICE_SCRIPT), address,
                              QString::fromLatin1(kind), QString::number(idle_ms)});
        ASSERT_TRUE(child->process.waitForStarted(10000));
        for (int i = 0; i < 500 && !bus().interface()->isServiceRegistered(name); ++i)
            QThread::msleep(20);
        ASSERT_TRUE(bus().interface()->isServiceRegistered(name).value()) << kind;
    }

    static inline Child* busDaemon = nullptr;
    static inline QString address;
    std::vector<std::unique_ptr<Child>> services;
};

TEST_F(SessionBus, EachServiceDecidesWhetherTheBroadcastStops) {
    const struct {
        const char* kind;
        QString name;
        int idle_ms;
        int stoppedAfter; // -1: still broadcasting after twenty minutes
    } cases[] = {
        {"mutter", kMutter, kActive_ms, -1},
        {"mutter", kMutter, kIdle_ms, 1 + ov::kIdleThreshold_s},
        {"screensaver", kScreenSaver, kActive_ms, -1},
        {"screensaver", kScreenSaver, kIdle_ms, 1 + ov::kIdleThreshold_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " idle " << c.idle_ms << " ms");
        StartService(c.kind, c.name, c.idle_ms);
        const auto input = ov::OpenInputWatch(bus(), QStringLiteral("offscreen"));
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->SourceName(), c.name);

        Broadcast b(*input);
        EXPECT_EQ(b.SecondsUntilStopped(1200), c.stoppedAfter);
        if (c.stoppedAfter < 0) {
            EXPECT_TRUE(b.messages.shown.empty());
            EXPECT_EQ(b.broadcast.calls, QStringList({"Start"}));
        } else {
            ASSERT_EQ(b.messages.shown.size(), 1u);
            EXPECT_EQ(b.messages.shown[0].first, "Inactive Timeout");
            EXPECT_TRUE(b.messages.shown[0].second.startsWith(
                "Your WebCam broadcast has been stopped due to a lack of activity"));
            EXPECT_EQ(b.broadcast.calls, QStringList({"Start", "Stop"}));
        }
        services.clear();
    }
}

TEST_F(SessionBus, SourcesAreTriedInOrder) {
    // Nothing on the bus, and no X11: nothing can see the user's input.
    EXPECT_EQ(ov::OpenInputWatch(bus(), QStringLiteral("wayland")), nullptr);
    EXPECT_EQ(
        ov::OpenInputWatch(QDBusConnection(QStringLiteral("no bus")), QStringLiteral("offscreen")),
        nullptr);

    StartService("screensaver", kScreenSaver, kIdle_ms);
    auto input = ov::OpenInputWatch(bus(), QStringLiteral("wayland"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->SourceName(), kScreenSaver); // GNOME's is absent: the next one

    StartService("mutter", kMutter, kIdle_ms);
    input = ov::OpenInputWatch(bus(), QStringLiteral("wayland"));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->SourceName(), kMutter); // both there: GNOME's first
}

TEST_F(SessionBus, ServiceGoneIsNoReasonToStop) {
    StartService("mutter", kMutter, kIdle_ms);
    const auto input = ov::OpenInputWatch(bus(), QStringLiteral("offscreen"));
    ASSERT_NE(input, nullptr);
    services.clear(); // the session's service ends after the choice
    Broadcast b(*input);
    EXPECT_EQ(b.SecondsUntilStopped(1200), -1);
    EXPECT_TRUE(b.messages.shown.empty());
}

// A virtual X server of its own; xdotool plays the user through XTest.
class XScreenSaver : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        server = new Child;
        // -displayfd 1: the server picks a free display and writes its number to stdout.
        const QString number = server->Start(
            xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!number.isEmpty())
            display = ":" + number;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (display.isEmpty())
            GTEST_SKIP() << "no Xvfb to run against";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "no xdotool to play the user";
    }

    static void Xdotool(const QStringList& arguments) {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        xdotool.setProcessEnvironment(env);
        xdotool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << arguments.join(' ').toStdString();
    }

    static inline Child* server = nullptr;
    static inline QString display;
};

TEST_F(XScreenSaver, IdleTimeMovesWithInput) {
    const auto idle = ov::X11IdleTime::Open(display.toLatin1().constData());
    ASSERT_NE(idle, nullptr);
    const QStringList inputs[] = {
        {"mousemove", "123", "45"},
        {"key", "a"},
        {"mousemove_relative", "--", "-5", "7"},
        {"click", "1"},
    };
    for (const QStringList& input : inputs) {
        SCOPED_TRACE(input.join(' ').toStdString());
        QThread::msleep(400);
        const auto before = idle->IdleTime_ms();
        ASSERT_TRUE(before.has_value());
        EXPECT_GE(*before, 400u);
        Xdotool(input);
        const auto after = idle->IdleTime_ms();
        ASSERT_TRUE(after.has_value());
        EXPECT_LT(*after, 300u);
    }
}

TEST_F(XScreenSaver, UnderX11WithoutSessionServicesTheServerTells) {
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.toLatin1());
    const auto input =
        ov::OpenInputWatch(QDBusConnection(QStringLiteral("no bus")), QStringLiteral("xcb"));
    qputenv("DISPLAY", saved);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->SourceName(), "MIT-SCREEN-SAVER");

    input->InputSinceLastLook();
    QThread::msleep(1200);
    EXPECT_FALSE(input->InputSinceLastLook()); // more than a second without input
    Xdotool({"key", "b"});
    EXPECT_TRUE(input->InputSinceLastLook());
    QThread::msleep(1200);
    EXPECT_FALSE(input->InputSinceLastLook());
}

} // namespace
