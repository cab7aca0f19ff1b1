/*
 * Tests MainWindow against a throwaway program folder, with FakeDevices in place of cameras and a
 * settings file written before each window is built. A test constructs the window, shows it when
 * drawing or visibility matters, and calls Activate to apply the stored settings, then acts on the
 * widgets or the server. Unload or close writes the settings, and close also removes the pictures.
 * The checks cover defaults, timers, the broadcast-rate slider and its text, the saved file byte
 * for byte and read back, panel switches, source hints, help and messages, and whether every
 * message and panel text fits the room it is drawn in.
 */
#include "MainWindow.h"

#include "publishing/CommunityState.h"

#include "CommunityOnLoopback.h"
#include "FakeDevices.h"

#include "EventLoop.h"
#include "MessageWindow.h"
#include "OptionsWindow.h"
#include "PreviewWindow.h"
#include "ServerHarness.h"
#include "TestFiles.h"
#include "capture/CaptureService.h"
#include "server/WebServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

using ovshell::MainWindow;
using ovtest::ReadAll;
using ovtest::WriteAll;

// A machine without cameras: the test pattern is the one source.
std::unique_ptr<ov::DeviceIo> NoCameras() {
    // A fresh FakeDevices for each call, since each window takes ownership of its device object.
    return std::make_unique<FakeDevices>();
}

class MainWindowTest : public ::testing::Test {
protected:
    // The constructor body runs after the QTemporaryDir member exists, so each test starts with a
    // settings file holding kCommunityOnLoopback alone. Tests that need more lines call
    // WriteSettings again before building the window.
    MainWindowTest() { WriteSettings(""); }
    QString settingsPath() const { return dir.path() + QStringLiteral("/Orvanta WebCam.ini"); }
    // A settings file as the program would find it at start.
    void WriteSettings(const QByteArray& lines) {
        WriteAll(settingsPath(), kCommunityOnLoopback + lines);
    }
    QTemporaryDir dir;
};

TEST_F(MainWindowTest, FirstStartWithoutSettingsHasTheDefaults) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.Activate();
    const auto& ui = form.ui();

    EXPECT_EQ(form.size(), QSize(600, 430));
    EXPECT_EQ(ui.skin.BarCaption->text(), QStringLiteral("Orvanta WebCam  v1.2.53"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orvanta WebCam  v1.2.53"));
    // The version is shown once, in the title bar.
    int versionLabels = 0;
    for (const QLabel* label : form.findChildren<QLabel*>())
        versionLabels += label->text().contains(QStringLiteral("v1.2.53"));
    EXPECT_EQ(versionLabels, 1);
    // programTitle is the name without the version.
    EXPECT_EQ(form.programTitle(), QStringLiteral("Orvanta WebCam"));

    // One picture a second, not broadcasting.
    EXPECT_EQ(ui.scrBroadcastRate->value(), 2);
    EXPECT_EQ(ui.txtBroadcastRate->text(), QStringLiteral("1"));
    // Slider 2 stands for one second: the box shows "1" and the interval is 1000 ms, but the frame
    // timer stays idle until a broadcast starts.
    EXPECT_DOUBLE_EQ(form.broadcastState().interval_ms, 1000);
    EXPECT_EQ(form.settings().broadcastRate_s, 1.0);
    EXPECT_EQ(form.timers().frameTimer->interval(), 1000);
    EXPECT_FALSE(form.timers().frameTimer->isActive());
    EXPECT_EQ(form.broadcastState().mode, ov::BroadcastMode::Stopped);
    EXPECT_FALSE(form.server().State().running);

    EXPECT_EQ(ui.txtTimeLapseFrames->text(), QStringLiteral("1"));
    EXPECT_EQ(form.captionColor(), QStringLiteral("FFFFFF"));
    EXPECT_EQ(ui.optionsWindow->controls().txtHTTPServerPort->text(), QStringLiteral("80"));
    EXPECT_TRUE(ui.txtViewPassword->text().isEmpty());
    EXPECT_EQ(ui.txtViewPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.txtAdminPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ui.cmboBroadcastTo->count(), 2);
    EXPECT_EQ(ui.cmboBroadcastTo->currentIndex(), 0);
    EXPECT_EQ(ui.cmboBroadcastTo->itemText(1), QStringLiteral("CommunityCam Page"));

    // Picture files and the web root folder beside the program.
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/WebRoot")).isDir());
    EXPECT_EQ(form.pictureFiles().folder, dir.path() + QStringLiteral("/WebRoot/"));
    // Picture names are the base name plus an index and an extension, so index 1 as a bitmap gives
    // DedAzaZerImage1.bmp.
    EXPECT_EQ(form.pictureFiles().bitmapName, QStringLiteral("DedAzaZerImage1.bmp"));
    EXPECT_EQ(form.pictureFiles().baseName, QStringLiteral("DedAzaZerImage"));
    EXPECT_FALSE(form.communityState().host.isEmpty());
    EXPECT_TRUE(form.pageParts().footer.contains(QStringLiteral("<a href=")));
}

// The window is built but not activated. At that point only the viewer sweep timer, every 3000 ms,
// is running; the others wait at their intervals.
TEST_F(MainWindowTest, TimersHaveTheirIntervalsAndStartStates) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    const auto& t = form.timers();
    const std::tuple<QTimer*, const char*, int, bool> timers[] = {
        {t.idleCheckTimer, "tmrPeriod", 1000, false},
        {t.inputSampleTimer, "tmrStateMonitor", 1000, false},
        {t.serverStatusTimer, "tmrServerStatus", 1000, false},
        {t.viewerSweepTimer, "tmrTimeOutWebCamViewers", 3000, true},
        {t.watchersTimer, "tmrWhosWatching", 15000, false},
    };
    for (const auto& [timer, name, interval, running] : timers) {
        EXPECT_EQ(timer->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(timer->interval(), interval) << name;
        EXPECT_EQ(timer->isActive(), running) << name;
    }
}

// isVisibleTo(&form) judges visibility against the form without showing it. Each pair sits at one
// position with only the first member visible, so changing which one is hidden swaps the button in
// place.
TEST_F(MainWindowTest, TogglePairsShareOneSpotAndShowOneButton) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    const auto& ui = form.ui();
    const std::pair<QWidget*, QWidget*> pairs[] = {
        {ui.btnSendVideo, ui.btnStopVideo},
        {ui.hidePreviewButton, ui.showPreviewButton},
        {ui.lowQualityButton, ui.highQualityButton},
        {ui.btnStartServer, ui.btnStopServer},
    };
    for (const auto& [shown, stacked] : pairs) {
        EXPECT_EQ(stacked->pos(), shown->pos()) << stacked->objectName().toStdString();
        EXPECT_FALSE(stacked->isVisibleTo(&form)) << stacked->objectName().toStdString();
        EXPECT_TRUE(shown->isVisibleTo(&form)) << shown->objectName().toStdString();
    }
}

// One stored rate text and what activation must make of it: the slider position, the box text and
// the frame interval in milliseconds.
struct RateCase {
    const char* stored;
    int slider;
    const char* text;
    double interval_ms;
};

class ActivationRate : public MainWindowTest, public ::testing::WithParamInterface<RateCase> {};

// Traced from the table: "2.5" rounds to 2, giving slider 4, box "2" and 2000 ms. "60" gives
// slider 120 and 60000 ms. "0.5" gives slider 0, which shows 0.05 s with a 50 ms interval rather
// than zero. "fast" is no number, so slider 2, "1" and 1000 ms stay.
TEST_P(ActivationRate, StoredRateSetsTheSliderToTwiceItsRoundedValue) {
    WriteSettings(QByteArray("Form1.txtBroadcastRate=") + GetParam().stored + "\r\n");
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.Activate();
    EXPECT_EQ(form.ui().scrBroadcastRate->value(), GetParam().slider);
    EXPECT_EQ(form.ui().txtBroadcastRate->text(), QString::fromLatin1(GetParam().text));
    EXPECT_DOUBLE_EQ(form.broadcastState().interval_ms, GetParam().interval_ms);
    EXPECT_EQ(form.timers().frameTimer->interval(), static_cast<int>(GetParam().interval_ms));
}

INSTANTIATE_TEST_SUITE_P(Table, ActivationRate,
                         ::testing::Values(RateCase{"2.5", 4, "2", 2000},
                                           RateCase{"0.5", 0, "0.05", 50},
                                           RateCase{"3", 6, "3", 3000},
                                           RateCase{"60", 120, "60", 60000},
                                           // no number: the start-up rate stays, and shows
                                           RateCase{"fast", 2, "1", 1000}));

// An empty time-lapse line falls back to 1. The first caption colour is kept as hex text, while
// the second is read as a number into the button's colorNumber property. The stored server URL is
// not restored, so the field comes up empty.
TEST_F(MainWindowTest, ActivationAppliesTheStoredColoursAndTimeLapse) {
    WriteSettings("Form1.txtTimeLapseFrames=\r\n"
                  "Form1.txtCaptionColor=0A0B0C\r\n"
                  "Form1.txtCaptionColor2=789002\r\n"
                  "Form1.txtServerURL=http://old/\r\n"
                  "Form1.cmboBroadcastTo=1\r\n");
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.Activate();
    EXPECT_EQ(form.ui().txtTimeLapseFrames->text(), QStringLiteral("1"));
    EXPECT_EQ(form.captionColor(), QStringLiteral("0A0B0C"));
    EXPECT_EQ(form.ui().btnCaptionColor->property("colorNumber").toInt(), 789002);
    EXPECT_TRUE(form.ui().txtServerURL->text().isEmpty());
    EXPECT_EQ(form.ui().cmboBroadcastTo->currentIndex(), 1);
}

TEST_F(MainWindowTest, ShutdownSavesEverySettingAndTheNextStartRestoresThem) {
    {
        MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
        form.Activate();
        const auto& ui = form.ui();
        const auto& options = ui.optionsWindow->controls();
        // Position 30, 80 in pixels is written as Left 450 and Top 1200, at 15 twips per pixel.
        form.move(30, 80);
        // The caption contains an '=' of its own and must still be read back whole.
        ui.txtVidCaption->setText(QStringLiteral("Front door = garden"));
        ui.cmboBroadcastTo->setCurrentIndex(1);
        // Slider 5 means 2.5 seconds, which is written as "2.5".
        ui.scrBroadcastRate->setValue(5);
        ui.txtTimeLapseFrames->setText(QStringLiteral("3"));
        ui.txtViewPassword->setText(QStringLiteral("viewer pass"));
        ui.txtAdminPassword->setText(QStringLiteral("admin"));
        ui.txtWebCamWelcomeMessage->setPlainText(QStringLiteral("<b>Welcome</b>\nto {my} cam"));
        options.chkDateTimeStamp->setChecked(true);
        options.chkAutoStartHTTPServer->setChecked(true);
        options.txtHTTPServerPort->setText(QStringLiteral("8080"));
        options.txtRemoteFTPHost->setText(QStringLiteral("ftp.example"));
        // 255 holds red in its low byte. It is written as FF0000, red first, and also as the plain
        // number 255.
        form.ApplyCaptionColor(255); // red, as the colour dialog gives it
        // A message on screen is not part of the settings.
        ui.messageWindow->ShowMsgWindow(QStringLiteral("Title"), QStringLiteral("not kept"));
        form.Unload();
    }

    // Compared byte for byte, so the line order, the CRLF endings and the spaces around '=' in the
    // two position lines all count. The welcome message has no line here; it comes back from its
    // own file, as the welcome test shows.
    const QByteArray expected = "Form1-Form.Top = 1200\r\n"
                                "Form1-Form.Left = 450\r\n"
                                "Form1.cmboBroadcastTo=1\r\n"
                                "Form1.txtVidCaption=Front door = garden\r\n"
                                "Form1.cmboSource=-1\r\n"
                                "Form1.txtBroadcastRate=2.5\r\n"
                                "Form1.txtTimeLapseFrames=3\r\n"
                                "Form1.txtServerURL=\r\n"
                                "Form1.txtViewPassword=viewer pass\r\n"
                                "Form1.txtAdminPassword=admin\r\n"
                                "Form1.txtCaptionColor=FF0000\r\n"
                                "Form1.txtCaptionColor2=255\r\n"
                                "Form1.txtVidQuality=\r\n"
                                "Form1.txtPreviewOnOff=True\r\n" // never switched on: off
                                "Form1.chkAutoStartHTTPServerPrgLoad=0\r\n"
                                "Form1.chkDateTimeStamp=1\r\n"
                                "Form1.chkAutoStartBroadcast=0\r\n"
                                "Form1.chkAutoStartHTTPServer=1\r\n"
                                "Form1.txtHTTPServerPort=8080\r\n"
                                "Form1.txtCommunityHost=127.0.0.1:1\r\n"
                                "Form1.txtRemoteFTPHost=ftp.example\r\n"
                                "Form1.txtRemoteFTPPort=\r\n"
                                "Form1.txtFTPLogin=\r\n"
                                "Form1.txtFTPPassword=\r\n"
                                "Form1.txtFTPFileName=\r\n"
                                "Form1.chkIdleStop=1\r\n"
                                // The file at start had no line for it: active mode, as before.
                                "Form1.chkFTPPassive=0\r\n"
                                "Form1.chkFTPEncrypt=0\r\n"
                                "Form1.txtFTPTrustedCertificates=\r\n";
    EXPECT_EQ(ReadAll(settingsPath()).toStdString(), expected.toStdString());
    struct stat info {};
    // Only the permission bits are compared: 0600 gives read and write to the owner and nothing to
    // anyone else.
    ASSERT_EQ(::stat(QFile::encodeName(settingsPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file holds passwords";

    // A second window on the same folder reads the file back.
    MainWindow again(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    again.Activate();
    const auto& ui = again.ui();
    const auto& options = ui.optionsWindow->controls();
    // 1200 and 450 twips divided by 15 give the pixel position 30, 80 again.
    EXPECT_EQ(again.pos(), QPoint(30, 80));
    EXPECT_EQ(ui.txtVidCaption->text(), QStringLiteral("Front door = garden"));
    EXPECT_EQ(ui.cmboBroadcastTo->currentIndex(), 1);
    // 2.5 seconds is stored as text and comes back through the slider rounded to 2.
    EXPECT_EQ(ui.scrBroadcastRate->value(), 4);
    EXPECT_EQ(ui.txtTimeLapseFrames->text(), QStringLiteral("3"));
    EXPECT_EQ(ui.txtViewPassword->text(), QStringLiteral("viewer pass"));
    EXPECT_EQ(ui.txtAdminPassword->text(), QStringLiteral("admin"));
    EXPECT_EQ(ui.txtWebCamWelcomeMessage->toPlainText(),
              QStringLiteral("<b>Welcome</b>\nto {my} cam"));
    EXPECT_TRUE(options.chkDateTimeStamp->isChecked());
    EXPECT_TRUE(options.chkAutoStartHTTPServer->isChecked());
    EXPECT_EQ(options.txtHTTPServerPort->text(), QStringLiteral("8080"));
    EXPECT_EQ(options.txtRemoteFTPHost->text(), QStringLiteral("ftp.example"));
    EXPECT_EQ(again.captionColor(), QStringLiteral("FF0000"));
}

// close() removes the picture files named after the base name, index 4 as well as 1 and both
// extensions. It leaves other files such as index.htm and still writes the settings file.
TEST_F(MainWindowTest, ShutdownDeletesThePicturesThatExistAndStillSaves) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.Activate();
    const QString root = form.pictureFiles().folder;
    for (const char* name :
         {"DedAzaZerImage1.bmp", "DedAzaZerImage1.jpg", "DedAzaZerImage4.jpg", "index.htm"})
        WriteAll(root + QString::fromLatin1(name), "x");
    form.close();
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("DedAzaZerImage1.bmp")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("DedAzaZerImage1.jpg")));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("DedAzaZerImage4.jpg")));
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("index.htm")));
    EXPECT_TRUE(QFile::exists(settingsPath()));
}

// The welcome text is read from its own file beside the settings. Position 3 lies inside the text,
// so the format there is the one the editor applied to it.
TEST_F(MainWindowTest, WelcomeMessageIsWhite) {
    WriteSettings("Form1.txtVidCaption=x\r\n");
    WriteAll(dir.path() + QStringLiteral("/Orvanta WebCam_txtWebCamWelcomeMessage.ini"),
             "Hello viewers");
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.Activate();
    QTextEdit* editor = form.ui().txtWebCamWelcomeMessage;
    ASSERT_EQ(editor->toPlainText(), QStringLiteral("Hello viewers"));
    QTextCursor cursor(editor->document());
    cursor.setPosition(3);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::white));
}

// The main-panel switch swaps Pro for Free in place, and the status switch replaces
// HTTPServerStats with WhosWatching.
TEST_F(MainWindowTest, PanelSwitchesShowOneMemberOfEachPair) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    const auto& ui = form.ui();
    EXPECT_TRUE(ui.skin.pnlProMain->isVisibleTo(&form));
    EXPECT_FALSE(ui.skin.pnlFreeMain->isVisibleTo(&form));
    ui.btnSwitchMainPanel->click();
    EXPECT_FALSE(ui.skin.pnlProMain->isVisibleTo(&form));
    EXPECT_TRUE(ui.skin.pnlFreeMain->isVisibleTo(&form));
    ui.btnSwitchStatusPanel->click();
    EXPECT_FALSE(ui.skin.pnlHTTPServerStats->isVisibleTo(&form));
    EXPECT_TRUE(ui.skin.pnlWhosWatching->isVisibleTo(&form));
}

// The lightest pixel of a widget's text area as drawn (left part, away from frames and arrows).
double LightestText(QWidget* widget) {
    // Returns a lightness from 0 to 1. The 4-pixel margin and the left half keep frames and the
    // drop-down arrow out. A widget 8 pixels high or less has no rows to scan and gives 0.
    const QImage image = widget->grab().toImage();
    double lightest = 0;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() / 2; ++x)
            lightest = std::max(lightest, double(image.pixelColor(x, y).lightnessF()));
    return lightest;
}

// Index -1 means no source is chosen. The box then shows only its placeholder, and both the hint
// under the picture and the preview's hint give the same instruction.
TEST_F(MainWindowTest, SourceBoxShowsAGreyPlaceholderAndThePictureWellSaysWhatToDo) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    const auto& ui = form.ui();
    QComboBox* source = ui.cmboSource;
    ASSERT_EQ(source->currentIndex(), -1);
    EXPECT_EQ(source->placeholderText(), QStringLiteral("Select Video Source"));
    EXPECT_TRUE(source->currentText().isEmpty());
    EXPECT_TRUE(ui.sourceHint->isVisible());
    EXPECT_TRUE(ui.sourceHint->text().contains(QStringLiteral("Select Video Source")));
    EXPECT_EQ(form.preview()->Hint(), ui.sourceHint->text());
    // Grey: drawn clearly darker than a chosen source's name.
    const double placeholder = LightestText(source);

    source->setCurrentIndex(0);
    // After the first source is chosen, the brightest text must be more than 0.15 lighter than the
    // placeholder's, which makes the placeholder measurably grey. Both hints must also clear.
    EXPECT_LT(placeholder, LightestText(source) - 0.15);
    EXPECT_FALSE(ui.sourceHint->isVisible());
    EXPECT_TRUE(form.preview()->Hint().isEmpty());
}

TEST_F(MainWindowTest, SourceListDropsDownInTheSkinsColours) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    QComboBox* source = form.ui().cmboSource;
    source->showPopup();
    QWidget* list = source->view()->window();
    // The popup opens through the event loop, hence the wait for its window. Its top may sit at
    // most one pixel above the box's bottom edge. The corners sampled, at (0,0) and 3 pixels in
    // from the bottom right, must both be dark, with lightness under 0.3.
    ASSERT_TRUE(ovtest::WaitUntil([list] { return list->isVisible(); }));
    // Below the box, not over it, with a dark frame and background as the panels have.
    EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(),
              source->mapToGlobal(QPoint(0, source->height())).y() - 1);
    const QImage image = list->grab().toImage();
    EXPECT_LT(image.pixelColor(0, 0).lightnessF(), 0.3);
    EXPECT_LT(image.pixelColor(image.width() - 3, image.height() - 3).lightnessF(), 0.3);
    source->hidePopup();
}

TEST_F(MainWindowTest, PictureWellGivesTheSourcesReasonWhenItFails) {
    // A camera that is listed, but in use by another program when it is chosen.
    auto devices = std::make_unique<FakeDevices>();
    FakeDevices* fake = devices.get();
    fake->AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Desk Cam"));
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), std::move(devices));
    form.show();
    form.Activate();
    // The fake node's open is made to fail with EBUSY only after activation, so the camera is
    // still listed but cannot be opened when it is chosen.
    fake->NodeAt(QStringLiteral("/dev/video0")).openErrno = EBUSY;
    form.ui().cmboSource->setCurrentIndex(0);
    EXPECT_TRUE(form.ui().sourceHint->isVisible());
    // The hint must name the device path.
    EXPECT_TRUE(form.ui().sourceHint->text().contains(QStringLiteral("/dev/video0")))
        << form.ui().sourceHint->text().toStdString();
    // The test pattern delivers: the reason goes.
    form.ui().cmboSource->setCurrentIndex(1);
    EXPECT_FALSE(form.ui().sourceHint->isVisible());
}

TEST_F(MainWindowTest, RateBoxOnlyShowsTheRateInForce) {
    // Listening on port 0 picks a free local port. Closing the probe leaves that port for the
    // program's server, which the settings point at.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    WriteSettings("Form1.txtHTTPServerPort=" + QByteArray::number(port) + "\r\n");
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    QLineEdit* box = form.ui().txtBroadcastRate;
    // The box is read-only and takes no focus, so a key event sent straight to it leaves "1" in
    // place.
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);

    // Typing changes nothing.
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(box, &five);
    EXPECT_EQ(box->text(), QStringLiteral("1"));

    // The slider sets the rate, and the box shows it.
    form.ui().scrBroadcastRate->setValue(6);
    // Slider 6 is half of that, 3 seconds, shown as "3" with 3000 ms.
    EXPECT_EQ(box->text(), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(form.broadcastState().interval_ms, 3000);

    // So does the remote control.
    form.server().StartServer(QString::number(port));
    ASSERT_TRUE(form.server().State().running);
    // The admin page's form post sets 7.5 seconds remotely. The slider follows at twice that, 15,
    // and the box shows "7.5". Content-Length is counted from the body so the server reads all of
    // it.
    const QByteArray body = "WCSpeedChange=1&WCSpeed=7.5";
    ovtest::RawExchange(
        port,
        {"POST /AdminDedAzaZer.htm HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body});
    EXPECT_EQ(form.ui().scrBroadcastRate->value(), 15);
    EXPECT_DOUBLE_EQ(form.broadcastState().interval_ms, 7500);
    EXPECT_EQ(box->text(), QStringLiteral("7.5"));
}

TEST_F(MainWindowTest, HelpWithoutABrowserSaysWhereThePageIs) {
    // The offscreen platform has no browser to start.
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    form.ui().skin.btnHelp->click();
    const ovshell::MessageWindow* message = form.ui().messageWindow;
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->caption(), QStringLiteral("Help"));
    // Instead, the message gives the help page's path with native separators, and the page itself
    // has been written into WebRoot.
    const QString page = dir.path() + QStringLiteral("/WebRoot/help.htm");
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_TRUE(message->txtMsgWindow()->toPlainText().contains(QDir::toNativeSeparators(page)))
        << message->txtMsgWindow()->toPlainText().toStdString();
}

TEST_F(MainWindowTest, ImageButtonsAndTheDestinationBoxExplainThemselves) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    // Every image button needs a tooltip, and the destination box's tooltip must name the WebCam
    // page choice.
    for (const ovshell::ImageButton* button : form.findChildren<ovshell::ImageButton*>())
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
    EXPECT_TRUE(form.ui().cmboBroadcastTo->toolTip().contains(QStringLiteral("Your WebCam Page")));
}

// Whether a message can be read whole where the window shows it: the title within its caption,
// the text, wrapped as the text field wraps it, within the field's room, both measured with the
// fonts they are drawn in.
void ExpectMessageFits(const ovshell::MessageWindow& message, const QString& title) {
    SCOPED_TRACE(title.toStdString());
    ASSERT_TRUE(message.isVisible());
    const ovshell::CaptionLabel* caption = message.captionLabel();
    EXPECT_EQ(message.caption(), title);
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(title), caption->contentsRect().width());
    const QPlainTextEdit* field = message.txtMsgWindow();
    // The room is the viewport minus the document margin, rounded up, on every side.
    const int margin = qCeil(field->document()->documentMargin());
    const QRect room = field->viewport()->rect().adjusted(margin, margin, -margin, -margin);
    // Word wrap that falls back to breaking anywhere matches how the field wraps long words. The
    // 100000-high box leaves only the width as a limit. A scroll bar maximum of 0 then confirms
    // that the text needs no scrolling.
    const QRect needed = field->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                           Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                                           field->toPlainText());
    EXPECT_LE(needed.height(), room.height()) << field->toPlainText().toStdString();
    EXPECT_EQ(field->verticalScrollBar()->maximum(), 0);
    // Inside the main window.
    EXPECT_TRUE(message.parentWidget()->rect().contains(message.geometry()));
}

TEST_F(MainWindowTest, EveryMessageFitsItsWindow) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    const auto& ui = form.ui();
    const ovshell::MessageWindow& message = *ui.messageWindow;
    // Hides the message first, so each action must show it anew. It then runs queued events so
    // work started by the action can finish before measuring, and returns the caption shown for
    // the title list.
    auto shown = [&](const std::function<void()>& action) {
        ui.messageWindow->hide();
        action();
        ovtest::RunPendingEvents();
        ExpectMessageFits(message, message.caption().isEmpty() ? QString() : message.caption());
        return message.caption();
    };

    // Those the window can be made to show here, by the actions that show them.
    QStringList titles;
    titles << shown([&] { form.broadcast().StartBroadcast(); });
    titles << shown([&] { ui.viewPageButton->click(); });
    titles << shown([&] { ui.emailInviteButton->click(); });
    titles << shown([&] { ui.skin.btnHelp->click(); });
    // A port that is not a number is what brings up the port error here.
    titles << shown([&] { form.server().StartServer(QStringLiteral("port-for-the-web-server")); });
    titles << shown([&] {
        ui.optionsWindow->controls().txtCommunityHost->setText(
            QStringLiteral("this is not the name of any community site at all"));
        // editingFinished is emitted by hand, as typing would emit it, so the window reacts to the
        // unknown host.
        emit ui.optionsWindow->controls().txtCommunityHost->editingFinished();
    });
    // Matching all six titles in order shows that each action brought up its own message rather
    // than a leftover one.
    EXPECT_EQ(titles, QStringList({"Cannot Send Video Because:", "Cannot View WebCam Page Because:",
                                   "Cannot eMail WebCam Page Because:", "Help", "TCP/IP Port Error",
                                   "Community site"}));

    // The others, with the longest texts they can carry here.
    const QString deep = dir.path() + QStringLiteral("/WebRoot/") + QString(60, u'x');
    // The capture layer's own title and text for an unavailable device; the ASSERT stops the test
    // if there is none.
    const auto device = ov::CaptureErrorMessage(ov::kCaptureErrorUnavailable);
    ASSERT_TRUE(device);
    const struct {
        QString title, text;
    } others[] = {
        {device->title, device->text},
        {QStringLiteral("Inactive Timeout"),
         QStringLiteral("Your WebCam broadcast has been stopped due to a lack of activity on your "
                        "computer. This will help conserve your bandwidth.\r\n\r\nClick X to "
                        "close this window then click the Start button in the upper left corner "
                        "of the Orvanta WebCam window to start sending video again.")},
        {QStringLiteral("TCP/IP Port Error"),
         QStringLiteral("The Server Port 65535 is in use. Please try a higher port number.")},
        {QStringLiteral("TCP/IP Port Error"),
         QStringLiteral("The Server Port 80 cannot be opened: The address is protected")},
        {QStringLiteral("Picture Not Saved"),
         QStringLiteral("Cannot write the picture %1/DedAzaZerImage1.jpg: no space is left on "
                        "the disk")
             .arg(deep)},
        {QStringLiteral("Web Root"),
         QStringLiteral("Cannot write index.htm, help.htm, AdminDedAzaZer.htm, "
                        "DedAzaZerOffAir.jpg into %1: the folder is not writable by you")
             .arg(deep)},
        {QStringLiteral("Settings Not Saved"),
         QStringLiteral("The settings were not saved: %1/Orvanta WebCam.ini: No space left on "
                        "device")
             .arg(deep)},
    };
    // Each ShowMsgWindow replaces the message before it, so each one is measured alone.
    for (const auto& m : others) {
        form.ShowMsgWindow(m.title, m.text);
        ExpectMessageFits(message, m.title);
    }
}

TEST_F(MainWindowTest, EveryPanelTextFitsItsControl) {
    MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY), NoCameras());
    form.show();
    form.Activate();
    ovshell::OptionsWindow* options = form.ui().optionsWindow;
    options->ShowOptionsWindow();
    // The options window and its FTP group are opened so their labels are checked as well.
    options->setFTPConfigShown(true);
    ovtest::RunPendingEvents();
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // The upload label is left out: it cuts long outcomes to its room and keeps the whole text
        // in the tooltip, as the FTP tests check.
        if (!label->isVisible() || label->text().isEmpty() ||
            label == options->controls().lblFTPUpload)
            continue;
        SCOPED_TRACE(label->text().toStdString());
        const QRect room = label->contentsRect();
        // A wrapping label must fit its height at its width, and a label that does not wrap must
        // fit its single line across.
        if (label->wordWrap())
            EXPECT_LE(label->heightForWidth(room.width()), room.height());
        else
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), room.width());
    }
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        SCOPED_TRACE(button->text().toStdString());
        // A button is too narrow when its minimum size hint, which takes its text into account, is
        // wider than the button.
        EXPECT_LE(button->minimumSizeHint().width(), button->width());
    }
}

} // namespace
