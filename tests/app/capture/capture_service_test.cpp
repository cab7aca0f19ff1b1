// The capture service over replayed cameras: listing, connecting, grabbing, errors, unplugging.
#include "capture/CaptureService.h"

#include "EventLoop.h"
#include "FakeDevices.h"
#include "WindowStandIns.h"
#include "capture/V4l2Camera.h"

#include <linux/videodev2.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using ov::CaptureService;
using ovtest::RunPendingEvents;
using ovtest::WaitUntil;

const QString kPattern = QStringLiteral("/fake/video%1");
// Node(2) gives "/fake/video2". The service receives the same pattern, so its node numbers match
// the fake's.
QString Node(int n) {
    return kPattern.arg(n);
}

// Holds one call of the error or status callback: the number and the text it was given.
struct Report {
    int number;
    QString text;
};

// devices is declared before service, so the service is built after the fake devices and destroyed
// before them.
class CaptureServiceTest : public testing::Test {
protected:
    CaptureServiceTest() {
        service.SetErrorCallback([this](int n, const QString& t) { errors.push_back({n, t}); });
        service.SetStatusCallback([this](int n, const QString& t) { statuses.push_back({n, t}); });
    }

    // Delivers frames one by one and lets the service take each.
    void Deliver(const QString& node, int frames) {
        // Each frame must be taken before the next is delivered. DeliverFrame fails when the
        // camera has no buffer queued, for example when it is not streaming.
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(devices.DeliverFrame(node)) << "no buffer queued for frame " << i;
            ASSERT_TRUE(WaitUntil([&] { return devices.Waiting(node) == 0; }));
        }
    }

    QByteArray GrabBytes() {
        const QString path = dir.filePath(QStringLiteral("frame.bmp"));
        // The old file is removed first, so a failed grab cannot leave an earlier frame to be read
        // back.
        QFile::remove(path);
        if (!service.GrabToFile(path))
            return {};
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    FakeDevices devices;
    CaptureService service{devices, kPattern};
    std::vector<Report> errors;
    std::vector<Report> statuses;
    QTemporaryDir dir;
};

// Checks a bitmap file against frame `sequence` of the fake at `size`.
void ExpectFakeFrame(const QByteArray& bmp, int sequence, QSize size) {
    // 54 bytes is the 14-byte file header plus the 40-byte information header. Width is at offset
    // 18, height at 22 and bits per pixel at 28.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(qFromLittleEndian<quint16>(bmp.constData() + 28), 24); // bits per pixel
    EXPECT_EQ(qFromLittleEndian<qint32>(bmp.constData() + 18), size.width());
    EXPECT_EQ(qFromLittleEndian<qint32>(bmp.constData() + 22), size.height());
    const QImage image = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(image.size(), size);
    const int w = size.width();
    const int h = size.height();
    // The four corners and one inner point are compared with what the fake drew for that frame
    // number.
    for (const QPoint& p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1),
                            QPoint(w / 3, h / 2)})
        EXPECT_EQ(image.pixelColor(p), FakeDevices::PixelOf(sequence, p.x(), p.y(), size))
            << "at " << p.x() << "," << p.y();
}

TEST_F(CaptureServiceTest, ListsCamerasWithoutTheGapsThenTheTestPattern) {
    devices.AddCamera(Node(0), QStringLiteral("Front Camera"));
    // The metadata node has capture set to false, so it is not listed. That leaves list entry 1
    // pointing at node 2.
    FakeDevices::Node metadata;
    metadata.card = QStringLiteral("Front Camera metadata");
    metadata.capture = false;
    devices.AddNode(Node(1), metadata);
    devices.AddCamera(Node(2), QStringLiteral("USB Camera"));

    EXPECT_EQ(service.EnumerateDrivers(),
              QStringList({"Front Camera", "USB Camera", ov::kTestPatternName}));
    // Listing the drivers must leave no descriptor open.
    EXPECT_EQ(devices.OpenDescriptors(), 0); // the look was all

    // The second entry of the list is the second camera, device 2.
    ASSERT_TRUE(service.Connect(1));
    EXPECT_EQ(service.ConnectedIndex(), 1);
    EXPECT_TRUE(devices.DeliverFrame(Node(2)));
    // Only the connected node streams, so node 0 has no buffer to fill.
    EXPECT_FALSE(devices.DeliverFrame(Node(0)));
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].number, ov::kCaptureStatusStreaming);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureServiceTest, NoCameraLeavesTheTestPatternAlone) {
    EXPECT_EQ(service.EnumerateDrivers(), QStringList({ov::kTestPatternName}));
    // With no camera, the test pattern is entry 0, so entries 1 and -1 are out of range.
    EXPECT_FALSE(service.Connect(1));
    EXPECT_FALSE(service.Connect(-1));
    EXPECT_FALSE(service.IsConnected());
}

TEST_F(CaptureServiceTest, ListsAtMostTenDrivers) {
    for (int n = 0; n < 12; ++n)
        devices.AddCamera(Node(n), QStringLiteral("Camera %1").arg(n));
    const QStringList names = service.EnumerateDrivers();
    // The cap counts the test pattern entry as well, so only kMaxCaptureDrivers - 1 of the 12
    // cameras are listed, in node order.
    ASSERT_EQ(names.size(), ov::kMaxCaptureDrivers);
    EXPECT_EQ(names[8], "Camera 8");
    EXPECT_EQ(names.last(), ov::kTestPatternName);
}

TEST_F(CaptureServiceTest, DropsTheFirstFramesAfterOpening) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    // After exactly kFramesDroppedAfterStart frames there is still no picture, and a grab writes
    // nothing.
    Deliver(Node(0), ov::kFramesDroppedAfterStart);
    EXPECT_TRUE(service.Frame().isNull());
    EXPECT_TRUE(GrabBytes().isEmpty());

    Deliver(Node(0), 1);
    // The fake numbers its frames from 1, so the first kept frame is number
    // kFramesDroppedAfterStart + 1.
    ExpectFakeFrame(GrabBytes(), ov::kFramesDroppedAfterStart + 1, ov::kDefaultCaptureSize);
}

TEST_F(CaptureServiceTest, GrabsTheNewestFrameInTheChosenFormat) {
    struct Case {
        std::uint32_t fourcc;
        QSize size;
        ov::FrameInterval interval;
    };
    const Case cases[] = {{V4L2_PIX_FMT_YUYV, {320, 240}, {1, 15}},
                          {V4L2_PIX_FMT_YUYV, {640, 480}, {1, 30}},
                          {V4L2_PIX_FMT_MJPEG, {1280, 720}, {1, 15}}};
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        ASSERT_TRUE(service.SetFormat({c.fourcc, c.size, c.interval}));
        EXPECT_EQ(devices.CurrentSize(Node(0)), c.size);
        EXPECT_EQ(devices.CurrentInterval(Node(0)), c.interval);
        EXPECT_EQ(service.Source()->CurrentFormat(),
                  (ov::VideoFormat{c.fourcc, c.size, c.interval}));
        Deliver(Node(0), ov::kFramesDroppedAfterStart + 3);
        // FramesDrawn counts the frames drawn under the earlier formats as well, so it gives the
        // number of the newest frame.
        ExpectFakeFrame(GrabBytes(), devices.FramesDrawn(Node(0)), c.size);
    }
    // After three changes of format, only one set of kCameraBufferCount buffers is mapped, so each
    // change releases the mappings it replaces.
    EXPECT_EQ(devices.Mappings(), ov::kCameraBufferCount);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureServiceTest, ChosenFormatIsKeptForTheNextConnect) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    ASSERT_TRUE(service.SetFormat({V4L2_PIX_FMT_MJPEG, {1280, 720}, {}}));
    // With one camera listed, entry 1 is the test pattern. Switching to it must close the camera.
    ASSERT_TRUE(service.Connect(1)); // the test pattern
    EXPECT_EQ(devices.OpenDescriptors(), 0);
    ASSERT_TRUE(service.Connect(0));
    // The MJPEG 1280x720 choice is applied again when the camera is reopened.
    EXPECT_EQ(devices.CurrentSize(Node(0)), QSize(1280, 720));
}

TEST_F(CaptureServiceTest, ConnectingTheSameCameraAgainReopensIt) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    ASSERT_TRUE(service.Connect(0)); // would be busy if the first were still open
    // A single descriptor is left open, so the first one was closed before the reopen.
    EXPECT_EQ(devices.OpenDescriptors(), 1);
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 1);
    EXPECT_FALSE(GrabBytes().isEmpty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(CaptureServiceTest, ReadOnlyCameraDeliversThroughRead) {
    FakeDevices::Node node;
    node.streamingIo = false;
    devices.AddNode(Node(0), node);
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    // Without streaming I/O no buffer is mapped, and frames come through read instead.
    EXPECT_EQ(devices.Mappings(), 0);
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 2);
    ExpectFakeFrame(GrabBytes(), ov::kFramesDroppedAfterStart + 2, ov::kDefaultCaptureSize);
}

TEST_F(CaptureServiceTest, InterruptedCallsAreRetried) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    // Every ioctl fails with EINTR once before it succeeds. A call that is not retried would
    // surface as a failed listing, connect or frame.
    devices.InterruptEveryIoctlOnce();
    EXPECT_EQ(service.EnumerateDrivers().size(), 2);
    ASSERT_TRUE(service.Connect(0));
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 1);
    ExpectFakeFrame(GrabBytes(), ov::kFramesDroppedAfterStart + 1, ov::kDefaultCaptureSize);
    EXPECT_GT(devices.Interruptions(), 10);
    EXPECT_TRUE(errors.empty());
}

// Counts the warnings of the capture service.
class CaptureWarnings {
public:
    // count_ is static because the handler is a plain function pointer that carries no object. The
    // constructor resets it, and the destructor puts the previous handler back.
    CaptureWarnings() {
        previous_ = qInstallMessageHandler(&CaptureWarnings::handle);
        count_ = 0;
    }
    ~CaptureWarnings() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString&) {
        // Only warnings in the "ov.capture" category are counted. Messages are not passed on to
        // the previous handler.
        if (type == QtWarningMsg && QByteArray(context.category) == "ov.capture")
            ++count_;
    }
    static inline int count_ = 0;
    QtMessageHandler previous_;
};

TEST_F(CaptureServiceTest, MissingOrBusyCameraReports418Once) {
    struct Case {
        const char* name;
        int openErrno;
        int formatErrno;
    };
    // Opening fails with ENOENT or ENODEV, or setting the format fails with EBUSY. All three must
    // give the same single report.
    const Case cases[] = {{"gone", ENOENT, 0}, {"no device", ENODEV, 0}, {"busy", 0, EBUSY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevices fake;
        CaptureService capture(fake, kPattern);
        std::vector<Report> reports;
        capture.SetErrorCallback([&](int n, const QString& t) { reports.push_back({n, t}); });
        fake.AddCamera(Node(0), QStringLiteral("Cam"));
        ASSERT_EQ(capture.EnumerateDrivers().size(), 2);
        fake.NodeAt(Node(0)).openErrno = c.openErrno;
        fake.NodeAt(Node(0)).formatErrno = c.formatErrno;

        CaptureWarnings warnings;
        EXPECT_FALSE(capture.Connect(0));
        RunPendingEvents();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].number, ov::kCaptureErrorUnavailable);
        // The report text starts with the node's path.
        EXPECT_TRUE(reports[0].text.startsWith(Node(0))) << reports[0].text.toStdString();
        EXPECT_EQ(fake.OpenDescriptors(), 0);
        EXPECT_EQ(fake.Mappings(), 0);
        // A failed connect leaves nothing open or mapped, and a grab writes no file.
        EXPECT_FALSE(capture.GrabToFile(dir.filePath(QStringLiteral("x.bmp"))));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.bmp"))));

        // Asking again reports again, but the log says it once.
        EXPECT_FALSE(capture.Connect(0));
        EXPECT_EQ(reports.size(), 2u);
        // Each failed connect calls the error callback, but the warning is logged once.
        EXPECT_EQ(warnings.count(), 1);

        // CaptureErrorMessage returns an optional title and text for the number.
        const auto message = ov::CaptureErrorMessage(reports[0].number);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->title, "Error 418");
        EXPECT_EQ(message->text,
                  "Capture device was not detected or may be in use by another program.");
    }
}

TEST(CaptureErrorMessage, OnlyNumber418IsShown) {
    // Numbers other than 418 give an empty optional, so nothing is shown for them.
    for (int number : {0, ov::kCaptureErrorFailed, 417, 419})
        EXPECT_FALSE(ov::CaptureErrorMessage(number)) << number;
}

TEST_F(CaptureServiceTest, FailedConnectKeepsThePreviousSource) {
    devices.AddCamera(Node(0), QStringLiteral("Good"));
    devices.AddCamera(Node(1), QStringLiteral("Busy"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    devices.NodeAt(Node(1)).formatErrno = EBUSY;
    // The busy camera is opened and fails at the format step. The connection to camera 0 stays and
    // keeps delivering frames.
    EXPECT_FALSE(service.Connect(1));
    EXPECT_EQ(service.ConnectedIndex(), 0);
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 1);
    EXPECT_FALSE(GrabBytes().isEmpty());
}

TEST_F(CaptureServiceTest, UnplugWhileGrabbingReportsOnceAndReconnectResumes) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 1);
    ASSERT_FALSE(GrabBytes().isEmpty());

    devices.Unplug(Node(0));
    // The unplug is noticed asynchronously, so the test waits for the first error.
    // RunPendingEvents then makes sure no second report follows.
    ASSERT_TRUE(WaitUntil([&] { return !errors.empty(); }));
    RunPendingEvents(); // a hung-up device must not keep waking the loop or reporting
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, ov::kCaptureErrorUnavailable);
    EXPECT_FALSE(service.IsConnected());
    EXPECT_TRUE(GrabBytes().isEmpty());
    EXPECT_EQ(devices.OpenDescriptors(), 0);
    EXPECT_EQ(devices.Mappings(), 0);

    // A connect while the node is still unplugged reports again, making a second error.
    EXPECT_FALSE(service.Connect(0)); // still unplugged
    EXPECT_EQ(errors.size(), 2u);

    devices.Replug(Node(0));
    ASSERT_TRUE(service.Connect(0));
    Deliver(Node(0), ov::kFramesDroppedAfterStart + 1);
    // After the replug, frame numbers continue from the fake's count, so FramesDrawn gives the
    // number to expect.
    ExpectFakeFrame(GrabBytes(), devices.FramesDrawn(Node(0)), ov::kDefaultCaptureSize);
}

TEST_F(CaptureServiceTest, ListsTheCamerasOwnFormatsSizesAndRates) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    const auto formats = service.Source()->Formats();
    // The camera offers two formats; RGB24, which the conversion adds, is not in this list.
    ASSERT_EQ(formats.size(), 2u); // without the RGB24 that the conversion offers
    const auto expected = FakeDevices::DefaultFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i].fourcc, expected[i].fourcc);
        EXPECT_EQ(formats[i].description, expected[i].description);
        ASSERT_EQ(formats[i].sizes.size(), expected[i].sizes.size());
        for (std::size_t j = 0; j < formats[i].sizes.size(); ++j) {
            EXPECT_EQ(formats[i].sizes[j].size, expected[i].sizes[j]);
            EXPECT_EQ(formats[i].sizes[j].intervals, FakeDevices::kIntervals);
        }
    }
    // An interval is seconds per frame, so the rate is denominator over numerator: 30/1 gives 30,
    // 15/2 gives 7.5, and 30000/1001 gives 29.97 to two decimals.
    EXPECT_EQ(ov::FrameRateText({1, 30}), "30 fps");
    EXPECT_EQ(ov::FrameRateText({2, 15}), "7.5 fps");
    EXPECT_EQ(ov::FrameRateText({1001, 30000}), "29.97 fps");
}

TEST_F(CaptureServiceTest, ListsTheCamerasControlsAndSetsThem) {
    devices.AddCamera(Node(0), QStringLiteral("Cam"));
    service.EnumerateDrivers();
    ASSERT_TRUE(service.Connect(0));
    const auto controls = service.Source()->Controls();
    // The class heading and the disabled contrast are left out.
    ASSERT_EQ(controls.size(), 3u);
    using Kind = ov::ControlInfo::Kind;
    EXPECT_EQ(controls[0].name, "Brightness");
    EXPECT_EQ(controls[0].kind, Kind::Integer);
    EXPECT_EQ(controls[0].maximum, 255);
    EXPECT_EQ(controls[0].value, 128);
    EXPECT_EQ(controls[1].kind, Kind::Boolean);
    EXPECT_EQ(controls[2].kind, Kind::Menu);
    ASSERT_EQ(controls[2].menu.size(), 3u); // entry 3 is missing
    EXPECT_EQ(controls[2].menu[1], std::make_pair(1, QString("50 Hz")));

    EXPECT_TRUE(service.Source()->SetControl(V4L2_CID_BRIGHTNESS, 200));
    EXPECT_EQ(devices.ControlValue(Node(0), V4L2_CID_BRIGHTNESS), 200);
    // 300 is above the maximum of 255, so the control is refused and keeps its value of 200.
    EXPECT_FALSE(service.Source()->SetControl(V4L2_CID_BRIGHTNESS, 300));
    EXPECT_EQ(service.Source()->Controls()[0].value, 200);
}

} // namespace
