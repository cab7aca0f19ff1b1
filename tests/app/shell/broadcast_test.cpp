// The broadcast from the window's buttons to the pictures in the web root folder, with the
// built-in test pattern as the camera.
#include "MainWindow.h"

#include "CommunityOnLoopback.h"
#include "FakeDevices.h"
#include "MessageWindow.h"
#include "OptionsWindow.h"
#include "broadcast/Actions.h"
#include "broadcast/BroadcastControls.h"
#include "broadcast/FramePipeline.h"
#include "codecs/Codecs.h"
#include "server/WebServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using ovshell::MainWindow;

// Yields a null image when the file cannot be opened, so callers check isNull or the size instead
// of whether the file exists.
QImage ReadPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ov::DecodeJpeg(file.readAll());
}

// JPEG colours are near, not exact.
bool Near(QRgb pixel, QColor expected, int tolerance = 60) {
    // Each channel is compared on its own; with the default 60, a pixel of (250, 10, 10) counts as
    // near (255, 0, 0).
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// QRect's bottom and right are inclusive, so a 160 x 20 area visits 3200 pixels; each pixel within
// 50 of colour on every channel counts once.
int CountNear(const QImage& image, QRect area, QColor colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += Near(image.pixel(x, y), colour, 50) ? 1 : 0;
    return n;
}

class Broadcast : public ::testing::Test {
protected:
    // dir is declared before form, so the temporary folder exists when form is built from its
    // path. The settings file is written after construction but before Activate.
    Broadcast()
        : form(dir.path(), QStringLiteral(OV_API_LIBRARY), std::make_unique<FakeDevices>()) {
        QFile settings(dir.filePath(QStringLiteral("Orvanta WebCam.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(kCommunityOnLoopback);
        form.Activate();
    }
    // The newest picture is number 1 and older ones carry higher numbers, as the stop and rotation
    // tests below rely on.
    QString picture(int n) {
        return form.pictureFiles().folder + QStringLiteral("DedAzaZerImage%1.jpg").arg(n);
    }
    // Index 0 is the built-in test pattern, the only source listed in this fixture.
    void chooseTestPattern() { form.ui().cmboSource->setCurrentIndex(0); }

    QTemporaryDir dir;
    MainWindow form;
};

// One listed source with current index -1 means a source exists but none is chosen. Start must
// then refuse with the message window, leave the timer off and store no picture.
TEST_F(Broadcast, StartWithSourcesListedButNoneChosenIsRefused) {
    ASSERT_EQ(form.ui().cmboSource->count(), 1);
    ASSERT_EQ(form.ui().cmboSource->itemText(0), QStringLiteral("Test Pattern"));
    ASSERT_EQ(form.ui().cmboSource->currentIndex(), -1);
    form.broadcast().StartBroadcast();
    EXPECT_TRUE(form.ui().messageWindow->isVisibleTo(&form));
    EXPECT_EQ(form.ui().messageWindow->caption(), QStringLiteral("Cannot Send Video Because:"));
    EXPECT_TRUE(form.ui().messageWindow->txtMsgWindow()->toPlainText().startsWith(
        QStringLiteral("You have not selected a Video Source yet.")));
    EXPECT_EQ(form.broadcastState().mode, ov::BroadcastMode::Stopped);
    EXPECT_FALSE(form.timers().frameTimer->isActive());
    EXPECT_FALSE(QFile::exists(picture(1)));
}

TEST_F(Broadcast, StartStoresAScaledPictureAtOnceAndKeepsTicking) {
    chooseTestPattern();
    form.broadcast().StartBroadcast();
    EXPECT_TRUE(form.broadcastState().broadcasting());
    EXPECT_EQ(form.broadcastState().mode, ov::BroadcastMode::Broadcasting);
    EXPECT_TRUE(form.timers().frameTimer->isActive());
    EXPECT_TRUE(form.ui().btnStopVideo->isVisibleTo(&form));
    // Picture 1 is stored by Start itself, without a Tick, already scaled to 640 x 480.
    const QImage first = ReadPicture(picture(1));
    ASSERT_FALSE(first.isNull()) << "picture 1 is a JPEG";
    EXPECT_EQ(first.size(), QSize(640, 480));
}

TEST_F(Broadcast, TheNewestPictureShowsInTheWindowWithoutACopy) {
    chooseTestPattern();
    form.broadcast().StartBroadcast();
    ASSERT_NE(form.imageControl(), nullptr);
    ComPtr<IPictureDisp> shown;
    ComPtr<IPictureDisp> made;
    ASSERT_EQ(form.imageControl()->get_Picture(shown.put()), S_OK);
    ASSERT_EQ(form.frameGraphic()->get_Picture(made.put()), S_OK);
    // Both calls yield the same interface pointer, so the window shows the very picture object the
    // pipeline made.
    EXPECT_EQ(shown.get(), made.get());

    // The 640 x 480 picture fills the 160 x 120 view in the broadcast panel's well: the colour
    // bars of the test pattern show there.
    form.show();
    const QImage panel = form.ui().skin.pnlBroadcast->grab().toImage();
    const QRect view(14, 32, 160, 120);
    // The strip starts 4 pixels below the view's top, is 20 rows high and spans the view's full
    // width. More than 40 of its 3200 pixels must be near each bar colour.
    EXPECT_GT(CountNear(panel, {view.left(), view.top() + 4, 160, 20}, QColor(0xC0, 0xC0, 0)), 40)
        << "yellow bar";
    EXPECT_GT(CountNear(panel, {view.left(), view.top() + 4, 160, 20}, QColor(0, 0xC0, 0xC0)), 40)
        << "cyan bar";
}

TEST_F(Broadcast, StopLeavesExactlyOneOffAirPicture) {
    chooseTestPattern();
    form.ui().txtTimeLapseFrames->setText(QStringLiteral("3"));
    form.broadcast().StartBroadcast();
    form.broadcast().StopBroadcast();
    // The second Stop arrives while the off-air picture is still pending and must not queue
    // another one.
    form.broadcast().StopBroadcast(); // twice without a tick between
    EXPECT_FALSE(form.broadcastState().broadcasting());
    // After Stop the timer runs for exactly one more Tick, which stores the off-air picture and
    // then stops the timer.
    EXPECT_TRUE(form.timers().frameTimer->isActive()) << "one more tick stores the off-air picture";
    form.pipeline().Tick();
    EXPECT_FALSE(form.timers().frameTimer->isActive());

    const QImage offAir = ReadPicture(picture(1));
    // The top 150 rows must be at least 95% black: more than 91200 of their 96000 pixels.
    ASSERT_EQ(offAir.size(), QSize(640, 480));
    // Black all over but for the words: white, bordered in red, in the middle.
    EXPECT_GT(CountNear(offAir, {0, 0, 640, 150}, Qt::black), 640 * 150 * 95 / 100);
    const QRect words(200, 200, 240, 80);
    EXPECT_GT(CountNear(offAir, words, Qt::white), 50);
    EXPECT_GT(CountNear(offAir, words, Qt::red), 50);
    // The picture before it is the live frame, not a second off-air one.
    const QImage live = ReadPicture(picture(2));
    // Fewer than 4480 of these 44800 pixels may be black, so the colour bars of the live frame are
    // there.
    EXPECT_LT(CountNear(live, {0, 20, 560, 80}, Qt::black), 560 * 80 / 10);
}

TEST_F(Broadcast, PauseLeavesOnePictureWithThePausedStrip) {
    chooseTestPattern();
    form.broadcast().StartBroadcast();
    form.broadcast().PauseBroadcast();
    EXPECT_EQ(form.broadcastState().mode, ov::BroadcastMode::Paused);
    form.pipeline().Tick();
    EXPECT_FALSE(form.timers().frameTimer->isActive());
    const QImage paused = ReadPicture(picture(1));
    // The yellow area checked lies one pixel inside the strip on each side. More than a third of
    // its 516 pixels, that is 172, must be yellow.
    ASSERT_EQ(paused.size(), QSize(640, 480));
    // Yellow strip (CCCC00) in the top right corner: 45 × 14 at (593, 2).
    EXPECT_GT(CountNear(paused, {594, 3, 43, 12}, QColor(0xCC, 0xCC, 0x00)), 43 * 12 / 3);
    // No off-air banner: the live frame's colour bars still show.
    EXPECT_LT(CountNear(paused, {0, 20, 560, 80}, Qt::black), 560 * 80 / 10);
}

TEST_F(Broadcast, PauseThenStartBeforeTheTickKeepsBroadcasting) {
    chooseTestPattern();
    form.broadcast().StartBroadcast();
    form.broadcast().PauseBroadcast();
    // A Start before the Tick undoes the pause, so that Tick keeps the timer going and stores no
    // paused picture.
    form.broadcast().StartBroadcast();
    form.pipeline().Tick();
    EXPECT_TRUE(form.timers().frameTimer->isActive());
    EXPECT_TRUE(form.broadcastState().broadcasting());
    EXPECT_NE(form.broadcastState().mode, ov::BroadcastMode::Paused);
}

TEST_F(Broadcast, TimeLapseRotationKeepsTheNewestPictures) {
    chooseTestPattern();
    form.ui().txtTimeLapseFrames->setText(QStringLiteral("3"));
    form.broadcast().StartBroadcast();
    // Start stored one picture and four Ticks add four more, five in all. With three time-lapse
    // frames, only pictures 1 to 3 remain and picture 4 is never written.
    for (int i = 0; i < 4; ++i)
        form.pipeline().Tick();
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(ReadPicture(picture(n)).isNull()) << n;
    EXPECT_FALSE(QFile::exists(picture(4)));
}

TEST_F(Broadcast, QualityButtonsSwitchThePictureQuality) {
    auto quality = [this] {
        std::int32_t q = 0;
        form.frameGraphic()->get_CompressionQuality(&q);
        return q;
    };
    ASSERT_NE(form.frameGraphic(), nullptr);
    // The starting quality is 85. The low button sets 25, records Low in both the broadcast state
    // and the settings, then hides itself and shows the high button.
    EXPECT_EQ(quality(), 85);
    form.ui().lowQualityButton->click();
    EXPECT_EQ(quality(), 25);
    EXPECT_EQ(form.broadcastState().quality, ov::PictureQuality::Low);
    EXPECT_EQ(form.settings().quality, ov::QualityChoice::Low);
    EXPECT_FALSE(form.ui().lowQualityButton->isVisibleTo(&form));
    EXPECT_TRUE(form.ui().highQualityButton->isVisibleTo(&form));
    form.ui().highQualityButton->click();
    EXPECT_EQ(quality(), 85);
    EXPECT_EQ(form.broadcastState().quality, ov::PictureQuality::High);
    EXPECT_EQ(form.settings().quality, ov::QualityChoice::High);
}

TEST_F(Broadcast, TimeLapseTextIsCorrectedWhenLeft) {
    // Each pair is what is typed and what the field holds after leaving it. Anything above 9
    // becomes 9, 0 and empty become 1, signs and letters are dropped, and "3.5" is kept as typed.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "9"}, {"0", "1"}, {"a3", "3"}, {"-4", "4"}, {"", "1"}, {"3.5", "3.5"}, {"7", "7"},
    };
    for (const auto& [typed, kept] : cases) {
        form.ui().txtTimeLapseFrames->setText(QString::fromLatin1(typed));
        // Emitting editingFinished directly runs the same correction as focus leaving the field,
        // without the window needing focus.
        emit form.ui().txtTimeLapseFrames->editingFinished();
        EXPECT_EQ(form.ui().txtTimeLapseFrames->text(), QString::fromLatin1(kept)) << typed;
    }
}

// curl as the administrator's browser, while the window's event loop keeps running.
QByteArray Fetch(const QString& url, const QStringList& more = {}) {
    QProcess curl;
    // curl's own 10-second limit ends a transfer before the 15-second loop limit does. Whatever
    // output arrived is returned, which is empty on failure.
    curl.start(
        QStringLiteral("curl"),
        QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10")} +
            more + QStringList{url});
    QElapsedTimer clock;
    clock.start();
    // Polling processEvents every 20 ms, rather than blocking, keeps the window's event loop
    // running so its server can answer curl.
    while (curl.state() != QProcess::NotRunning && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return curl.readAllStandardOutput();
}

int FreePort() {
    // Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so the
    // number is left free for the server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST_F(Broadcast, TheWebServerSteersTheBroadcastOfTheWindow) {
    chooseTestPattern();
    const auto& ui = form.ui();
    QLineEdit* port = ui.optionsWindow->controls().txtHTTPServerPort;
    const int portNumber = FreePort();
    port->setText(QString::number(portNumber));
    // Start reads the port typed into the options window, which is why that port is set first.
    ui.btnStartServer->click();
    ASSERT_TRUE(form.server().State().running);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(portNumber);

    // The window shows the server running.
    EXPECT_EQ(ui.txtServerURL->text(), form.server().State().url);
    EXPECT_TRUE(ui.txtServerURL->text().endsWith(QStringLiteral(":%1").arg(portNumber)));
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(ui.btnStopServer->isHidden());
    EXPECT_TRUE(ui.btnStopServer->isEnabled());
    EXPECT_TRUE(ui.btnStartServer->isHidden());
    EXPECT_TRUE(ui.lblHTTPServerStatus->text().startsWith(QStringLiteral("Server: RUNNING")));

    // WCBC=start, WCQ=l and TS=on are expected to start the broadcast, choose low quality and tick
    // the date-time stamp box.
    const QByteArray page = Fetch(base + QStringLiteral("index.htm?WCBC=start&WCQ=l&TS=on"));
    EXPECT_TRUE(page.contains("<html")) << page.left(200).constData();
    EXPECT_TRUE(form.broadcastState().broadcasting());
    EXPECT_EQ(form.settings().quality, ov::QualityChoice::Low);
    EXPECT_TRUE(ui.optionsWindow->controls().chkDateTimeStamp->isChecked());

    // The server hands out picture 1 from the web root as the same 640 x 480 JPEG the broadcast
    // stored.
    const QByteArray jpeg = Fetch(base + QStringLiteral("DedAzaZerImage1.jpg"));
    EXPECT_EQ(ov::DecodeJpeg(jpeg).size(), QSize(640, 480));

    // A form changes the window's controls, and the page answering it already shows the change.
    const QByteArray admin =
        Fetch(base + QStringLiteral("AdminDedAzaZer.htm"),
              {QStringLiteral("--data"), QStringLiteral("VidCapChange=1&VidCap=From+afar&"
                                                        "WCWelcomeMessageChange=1&"
                                                        "WCWelcomeMessage=Hello+there")});
    // Each posted field comes with a matching Change=1 flag, and both controls take the new text
    // before the answer arrives.
    EXPECT_EQ(ui.txtVidCaption->text(), QStringLiteral("From afar"));
    EXPECT_EQ(ui.txtWebCamWelcomeMessage->toPlainText(), QStringLiteral("Hello there"));
    EXPECT_TRUE(admin.contains("value=\"From afar\"")) << admin.left(300).constData();

    Fetch(base + QStringLiteral("index.htm?WCBC=stop"));
    EXPECT_FALSE(form.broadcastState().broadcasting());
    // Kept so the test can show that the address survives stopping the server.
    const QString url = ui.txtServerURL->text();
    ui.btnStopServer->click();
    EXPECT_FALSE(form.server().State().running);

    // The window shows the server stopped; the address stays for an invitation.
    EXPECT_EQ(ui.txtServerURL->text(), url);
    EXPECT_TRUE(port->isEnabled());
    EXPECT_TRUE(ui.btnStopServer->isHidden());
    EXPECT_FALSE(ui.btnStartServer->isHidden());
    EXPECT_TRUE(ui.btnStartServer->isEnabled());
    EXPECT_TRUE(ui.lblHTTPServerStatus->text().startsWith(QStringLiteral("Server: STOPPED")));
}

TEST(DateTimeStamp, IsTheShortDateAndTheTimeWithSeconds) {
    const QDateTime when(QDate(2026, 12, 12), QTime(13, 40, 52));
    const QString text = ov::DateTimeStampText(when);
    // Only the minutes and seconds and a "12" are checked, so the test holds whatever order and
    // separators the short date uses.
    EXPECT_TRUE(text.contains(QStringLiteral("40:52"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("12"))) << text.toStdString();
}

} // namespace
