// The preview window, the capture controls' actions and the two source dialogs, around a main
// window of the program's size.
#include "shell/CaptureActions.h"

#include "EventLoop.h"
#include "FakeDevices.h"
#include "WindowStandIns.h"
#include "capture/CaptureService.h"
#include "capture/V4l2Camera.h"
#include "server/PageTemplates.h"
#include "shell/DriverDialogs.h"
#include "shell/PreviewWindow.h"

#include <linux/videodev2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ov::kPreviewClientSize;
using ovtest::WaitUntil;

// The preview frame's top-left sits at the main window's right edge (x + width) and level with its
// top. Its size is the 160 x 120 client area grown by the frame margins, so margins of 4, 24, 4, 4
// give 168 x 148.
TEST(PreviewPlacement, BesideTheMainWindowsRightEdgeLevelWithItsTop) {
    struct Case {
        QRect main;
        QMargins frame;
        QRect expected;
    };
    const Case cases[] = {
        {{100, 50, 600, 430}, {}, {700, 50, 160, 120}},
        {{100, 50, 600, 430}, {4, 24, 4, 4}, {700, 50, 168, 148}},
        {{0, 0, 600, 430}, {1, 20, 2, 3}, {600, 0, 163, 143}},
        {{-300, -10, 600, 430}, {}, {300, -10, 160, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ov::PreviewFrameRect(c.main, c.frame), c.expected);
    // The parked position depends only on the screen width passed in.
    EXPECT_EQ(ov::ParkedPosition(1024), QPoint(15410, 5400));
    EXPECT_EQ(ov::ParkedPosition(1920), QPoint(28850, 5400));
}

// The main window, placed and shown before the preview window is made beside it.
struct MainWindow : QWidget {
    // This member is declared first in the fixture, so this window is placed and shown before the
    // preview window that takes it as parent.
    MainWindow() {
        setGeometry(100, 50, 600, 430);
        show();
    }
};

class CaptureWindow : public testing::Test {
protected:
    CaptureWindow() {
        // The angle brackets in the camera's name test the HTML escaping of the source list.
        devices.AddCamera(QStringLiteral("/fake/video0"), QStringLiteral("Cam <HD>"));
        btnPreviewOn->show();
        btnPreviewOff->show();
    }

    // Start-up: the sources listed, the first connected and previewed.
    void StartUp() {
        actions.EnumerateDrivers();
        // A failed connect is recorded here as a fatal failure.
        ASSERT_TRUE(actions.ConnectFirstDriver());
    }

    QPoint RightEdgeOfMain() const {
        // frameGeometry includes the window decorations, so x + width is the first column to the
        // right of the main window's frame.
        const QRect frame = main.frameGeometry();
        return {frame.x() + frame.width(), frame.y()};
    }

    MainWindow main;
    FakeDevices devices;
    ov::CaptureService capture{devices, QStringLiteral("/fake/video%1")};
    ov::PreviewWindow preview{capture, &main};
    FakeBroadcast broadcast;
    QComboBox* cmboSource = new QComboBox(&main);
    QPushButton* btnPreviewOn = new QPushButton(&main);
    QPushButton* btnPreviewOff = new QPushButton(&main);
    // Stays empty until the actions report hiding or showing the preview.
    std::optional<bool> toldHidden; // what the window last heard: preview hidden or shown
    std::function<int(QDialog&)> runDialog = [](QDialog&) { return int(QDialog::Rejected); };
    // Members are built in declaration order, so actions comes last, after everything it refers
    // to. Its dialog runner reads runDialog at each call, so a test can replace runDialog after
    // construction.
    ov::CaptureActions actions{
        capture,
        preview,
        broadcast,
        broadcast.state,
        {cmboSource, btnPreviewOn, btnPreviewOff, [this](bool hidden) { toldHidden = hidden; }},
        &main,
        [this](QDialog& dialog) { return runDialog(dialog); }};
};

TEST_F(CaptureWindow, StartUpListsTheSourcesAndPreviewsTheFirst) {
    StartUp();
    // Two entries, the camera and then the test pattern after it. Nothing is chosen, although the
    // first source is connected and previewed.
    EXPECT_EQ(cmboSource->count(), 2);
    EXPECT_EQ(cmboSource->currentIndex(), -1); // listed, not chosen
    EXPECT_EQ(actions.SourceNames(), QStringList({"Cam <HD>", "Test Pattern"}));
    // The sources become HTML options numbered from 0, with the camera's angle brackets escaped.
    EXPECT_EQ(ov::WebCamListHtml(actions.SourceNames()),
              "<option value=\"0\">Cam &lt;HD&gt;</option>"
              "<option value=\"1\">Test Pattern</option>");
    EXPECT_EQ(capture.ConnectedIndex(), 0);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(preview.IsPreviewing());
    EXPECT_EQ(preview.windowTitle(), "Orvanta Preview");
    EXPECT_EQ(preview.frameGeometry().topLeft(), RightEdgeOfMain());
    EXPECT_EQ(preview.size(), kPreviewClientSize);
}

TEST_F(CaptureWindow, FailedFirstConnectLeavesThePreviewOff) {
    // Making the camera's format request fail with EBUSY makes the first connect fail.
    devices.NodeAt(QStringLiteral("/fake/video0")).formatErrno = EBUSY;
    actions.EnumerateDrivers();
    EXPECT_FALSE(actions.ConnectFirstDriver());
    EXPECT_FALSE(preview.isVisible());
    EXPECT_FALSE(preview.IsPreviewing());
}

TEST_F(CaptureWindow, PreviewOffParksAndOnComesBack) {
    StartUp();
    QTemporaryDir dir;
    actions.HidePreview();
    EXPECT_TRUE(actions.PreviewHidden());
    EXPECT_EQ(toldHidden, true);
    EXPECT_FALSE(btnPreviewOn->isVisible());
    EXPECT_TRUE(btnPreviewOff->isVisible());
    EXPECT_FALSE(preview.IsPreviewing());
    EXPECT_FALSE(preview.isVisible());
    // A hidden preview is parked at the position for the primary screen's width and keeps the
    // client size.
    EXPECT_EQ(preview.frameGeometry().topLeft(),
              ov::ParkedPosition(QGuiApplication::primaryScreen()->geometry().width()));
    EXPECT_EQ(preview.size(), kPreviewClientSize);
    // Still connected: pictures go on.
    for (int i = 0; i <= ov::kFramesDroppedAfterStart; ++i) {
        devices.DeliverFrame(QStringLiteral("/fake/video0"));
        WaitUntil([&] { return devices.Waiting(QStringLiteral("/fake/video0")) == 0; });
    }
    EXPECT_TRUE(capture.GrabToFile(dir.filePath(QStringLiteral("f.bmp"))));

    // Moving main first shows that ShowPreview puts the preview at the new right edge.
    main.move(40, 30);
    actions.ShowPreview();
    EXPECT_FALSE(actions.PreviewHidden());
    EXPECT_EQ(toldHidden, false);
    EXPECT_TRUE(btnPreviewOn->isVisible());
    EXPECT_FALSE(btnPreviewOff->isVisible());
    EXPECT_TRUE(preview.IsPreviewing());
    EXPECT_TRUE(preview.isVisible());
    EXPECT_EQ(preview.frameGeometry().topLeft(), RightEdgeOfMain());
    EXPECT_EQ(preview.size(), kPreviewClientSize);
}

TEST_F(CaptureWindow, WithoutASourceThePreviewWindowStaysWhereItIs) {
    actions.EnumerateDrivers();
    // With no source connected, hiding and showing leave the window's position as it was.
    const QPoint before = preview.pos();
    main.move(300, 300);
    actions.HidePreview();
    EXPECT_EQ(preview.pos(), before);
    actions.ShowPreview();
    EXPECT_EQ(preview.pos(), before);
    EXPECT_TRUE(preview.isVisible()); // shown, with nothing to show yet
}

TEST_F(CaptureWindow, FollowsTheMainWindowAfterADragWhilePreviewing) {
    StartUp();
    main.move(320, 200);
    actions.FollowMainWindow();
    EXPECT_EQ(preview.frameGeometry().topLeft(), RightEdgeOfMain());

    actions.HidePreview();
    const QPoint parked = preview.pos();
    main.move(10, 10);
    // Once the preview is hidden, following the main window leaves it parked.
    actions.FollowMainWindow();
    EXPECT_EQ(preview.pos(), parked);
}

TEST_F(CaptureWindow, ChoosingASourceConnectsThatPosition) {
    StartUp();
    cmboSource->setCurrentIndex(1);
    actions.SelectSource();
    EXPECT_EQ(capture.ConnectedIndex(), 1);
    // Switching to the test pattern leaves no device node open, so the camera's node was closed.
    EXPECT_EQ(devices.OpenDescriptors(), 0);
    // Index -1, meaning no choice, leaves the connection to the test pattern untouched.
    cmboSource->setCurrentIndex(-1);
    actions.SelectSource();
    EXPECT_EQ(capture.ConnectedIndex(), 1);
}

TEST_F(CaptureWindow, PreviewShowsTheLivePictureScaledToTheWindow) {
    actions.EnumerateDrivers();
    ASSERT_TRUE(capture.Connect(1)); // the test pattern
    preview.SetScale(true);
    preview.SetPreviewRate(ov::kPreviewRate_ms);
    preview.SetPreview(true);
    ASSERT_TRUE(WaitUntil([&] { return !preview.ShownPicture().isNull(); }));
    const QImage shown = preview.grab().toImage();
    ASSERT_EQ(shown.size(), kPreviewClientSize);
    // The bars of a 640 x 480 pattern, squeezed into 160 x 120.
    EXPECT_EQ(shown.pixelColor(10, 2), QColor(191, 191, 191));
    EXPECT_EQ(shown.pixelColor(110, 2), QColor(191, 0, 0));
    EXPECT_EQ(shown.pixelColor(150, 2), QColor(0, 0, 0));
}

TEST_F(CaptureWindow, FormatDialogStopsAndRestartsARunningBroadcast) {
    StartUp();
    broadcast.state.mode = ov::BroadcastMode::Broadcasting;
    bool shown = false;
    runDialog = [&](QDialog& dialog) {
        shown = true;
        // The broadcast has already been stopped by the time the dialog opens.
        EXPECT_EQ(broadcast.calls, QStringList({"Stop"}));
        auto* format = dialog.findChild<QComboBox*>(QStringLiteral("cmboPixelFormat"));
        auto* size = dialog.findChild<QComboBox*>(QStringLiteral("cmboFrameSize"));
        auto* rate = dialog.findChild<QComboBox*>(QStringLiteral("cmboFrameRate"));
        EXPECT_EQ(format->currentText(), "YUYV 4:2:2");
        EXPECT_EQ(size->currentText(), "640 x 480");
        EXPECT_EQ(rate->currentText(), "30 fps");
        format->setCurrentIndex(format->findText(QStringLiteral("Motion-JPEG")));
        // Choosing Motion-JPEG refills the size list with that format's two sizes.
        EXPECT_EQ(size->count(), 2);
        size->setCurrentIndex(size->findText(QStringLiteral("1280 x 720")));
        rate->setCurrentIndex(rate->findText(QStringLiteral("15 fps")));
        return int(QDialog::Accepted);
    };
    actions.VideoFormat();
    EXPECT_TRUE(shown);
    EXPECT_EQ(broadcast.calls, QStringList({"Stop", "Start"}));
    EXPECT_EQ(devices.CurrentSize(QStringLiteral("/fake/video0")), QSize(1280, 720));
    // Accepting restarts the broadcast and applies 1280 x 720 at an interval of 1/15 s, the 15 fps
    // chosen.
    EXPECT_EQ(devices.CurrentInterval(QStringLiteral("/fake/video0")), (ov::FrameInterval{1, 15}));
    EXPECT_EQ(capture.Source()->CurrentFormat().fourcc, V4L2_PIX_FMT_MJPEG);
}

TEST_F(CaptureWindow, FormatDialogWhileStoppedStaysStoppedAndCancelChangesNothing) {
    StartUp();
    runDialog = [&](QDialog& dialog) {
        // The size is changed inside the dialog but the dialog is rejected, so the camera keeps
        // its default size. No broadcast was running, so nothing is stopped or started.
        dialog.findChild<QComboBox*>(QStringLiteral("cmboFrameSize"))->setCurrentIndex(1);
        return int(QDialog::Rejected);
    };
    actions.VideoFormat();
    EXPECT_TRUE(broadcast.calls.isEmpty());
    EXPECT_EQ(devices.CurrentSize(QStringLiteral("/fake/video0")), ov::kDefaultCaptureSize);
}

TEST_F(CaptureWindow, SourceDialogControlsActAtOnce) {
    StartUp();
    const QString node = QStringLiteral("/fake/video0");
    bool shown = false;
    runDialog = [&](QDialog& dialog) {
        shown = true;
        auto* brightness = dialog.findChild<QSlider*>(QStringLiteral("Brightness"));
        auto* balance = dialog.findChild<QCheckBox*>(QStringLiteral("White Balance, Automatic"));
        auto* mains = dialog.findChild<QComboBox*>(QStringLiteral("Power Line Frequency"));
        // This camera offers no contrast control, so the dialog makes no widget for it.
        EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("Contrast")), nullptr);
        EXPECT_EQ(brightness->value(), 128);
        EXPECT_TRUE(balance->isChecked());
        EXPECT_EQ(mains->currentText(), "50 Hz");
        brightness->setValue(40);
        // Each control reaches the device as soon as it changes, before the dialog closes. 60 Hz
        // is the V4L2 menu value 2.
        EXPECT_EQ(devices.ControlValue(node, V4L2_CID_BRIGHTNESS), 40);
        balance->setChecked(false);
        EXPECT_EQ(devices.ControlValue(node, V4L2_CID_AUTO_WHITE_BALANCE), 0);
        mains->setCurrentIndex(mains->findText(QStringLiteral("60 Hz")));
        EXPECT_EQ(devices.ControlValue(node, V4L2_CID_POWER_LINE_FREQUENCY), 2);
        return int(QDialog::Rejected);
    };
    actions.VideoSource();
    EXPECT_TRUE(shown);
}

TEST_F(CaptureWindow, TestPatternDialogsOfferItsSizesAndBrightness) {
    actions.EnumerateDrivers();
    cmboSource->setCurrentIndex(1);
    actions.SelectSource();
    runDialog = [&](QDialog& dialog) {
        auto* size = dialog.findChild<QComboBox*>(QStringLiteral("cmboFrameSize"));
        // The test pattern offers four sizes and no frame-rate choice.
        EXPECT_EQ(size->count(), 4);
        EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("cmboFrameRate"))->isEnabled());
        size->setCurrentIndex(size->findText(QStringLiteral("1280 x 960")));
        return int(QDialog::Accepted);
    };
    actions.VideoFormat();
    // The accepted size shows in the next frame the pattern gives.
    EXPECT_EQ(capture.Frame().size(), QSize(1280, 960));

    runDialog = [&](QDialog& dialog) {
        dialog.findChild<QSlider*>(QStringLiteral("Brightness"))->setValue(10);
        return int(QDialog::Rejected);
    };
    actions.VideoSource();
    // The brightness set in a rejected dialog still sticks, and it is the test pattern's first
    // control.
    EXPECT_EQ(capture.Source()->Controls()[0].value, 10);
}

TEST_F(CaptureWindow, DialogsWithoutASourceStillKeepTheBroadcastRule) {
    actions.EnumerateDrivers();
    broadcast.state.mode = ov::BroadcastMode::Broadcasting;
    bool shown = false;
    runDialog = [&](QDialog&) {
        shown = true;
        return int(QDialog::Accepted);
    };
    actions.VideoFormat();
    actions.VideoSource();
    // With no source, no dialog opens, yet the calls across both actions record exactly one Stop
    // and one Start.
    EXPECT_FALSE(shown);
    EXPECT_EQ(broadcast.calls, QStringList({"Stop", "Start"}));
}

} // namespace
