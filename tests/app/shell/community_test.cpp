// The window and the community site together: the site (started on 127.0.0.1 for each test)
// signs the user in on its log-in page, and every frame tick of the broadcast posts its picture.
#include "MainWindow.h"

#include "publishing/CommunityState.h"

#include "EventLoop.h"
#include "FakeDevices.h"
#include "HttpSiteProcess.h"
#include "TestFiles.h"
#include "broadcast/Actions.h"
#include "broadcast/FramePipeline.h"
#include "codecs/Codecs.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ovshell::MainWindow;
using ovtest::ReadAll;
using ovtest::SiteRequest;
using ovtest::WaitUntil;

class CommunityWindow : public ::testing::Test {
protected:
    // A window whose community site signs in the folder given, with "CommunityCam Page" chosen.
    void Open(const char* vendorFolder) {
        ASSERT_NE(site_.Start(), 0) << "the test site did not start";
        ASSERT_TRUE(site_.SetPage(
            QStringLiteral("WebCamLoginForm.asp"),
            QStringLiteral(
                "<html><body><form><input type=file name=FILE1>"
                "<input type=hidden name=VendorFolder value=\"%1\"></form></body></html>")
                .arg(QString::fromLatin1(vendorFolder))));
        ASSERT_TRUE(site_.SetPage(QStringLiteral("WebCamWhosWatching.asp"),
                                  QStringLiteral("<html><body>Watching: nobody</body></html>")));
        QFile settings(home_.filePath(QStringLiteral("Orvanta WebCam.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("Form1.txtCommunityHost=%1\r\nForm1.cmboBroadcastTo=1\r\n")
                           .arg(site_.Host())
                           .toLatin1());
        settings.close();

        form_ = std::make_unique<MainWindow>(home_.path(), QStringLiteral(OV_API_LIBRARY),
                                             std::make_unique<FakeDevices>());
        form_->Activate();
        form_->ui().cmboSource->setCurrentIndex(0); // the test pattern
    }

    QList<SiteRequest> Uploads() const {
        QList<SiteRequest> posts;
        for (const SiteRequest& r : site_.Requests())
            if (r.method == QLatin1String("POST"))
                posts << r;
        return posts;
    }

    QString Picture() const {
        return form_->pictureFiles().folder + QStringLiteral("DedAzaZerImage1.jpg");
    }

    QTemporaryDir home_;
    QTemporaryDir siteFolder_;
    ovtest::HttpSiteProcess site_{siteFolder_.path()};
    std::unique_ptr<MainWindow> form_;
};

TEST_F(CommunityWindow, AfterLogInEveryTickPostsItsPicture) {
    Open("cam42");
    ASSERT_TRUE(
        WaitUntil([&] { return form_->communityState().vendorFolder == QLatin1String("cam42"); }));
    EXPECT_TRUE(
        form_->ui().skin.BarCaption->text().endsWith(QStringLiteral("    Logged in: cam42")));
    EXPECT_EQ(form_->windowTitle(), form_->ui().skin.BarCaption->text());
    EXPECT_FALSE(form_->ui().btnSendVideo->isHidden());
    EXPECT_FALSE(form_->ui().btnPauseVideo->isHidden());
    EXPECT_TRUE(form_->ui().btnStopVideo->isHidden());
    EXPECT_TRUE(
        site_.Targets().contains(QStringLiteral("/WebCamLoginForm.asp?verrev=.53&ver=1.2")));

    form_->broadcast().StartBroadcast();
    EXPECT_TRUE(form_->timers().watchersTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !Uploads().isEmpty(); }));
    const SiteRequest upload = Uploads().first();
    EXPECT_EQ(upload.target, QStringLiteral("/WebCamUpload.asp?VF=cam42&WCR=1"));
    EXPECT_EQ(upload.Header(QStringLiteral("Content-type")),
              QStringList{QStringLiteral("multipart/mixed; boundary=BOUNDARY")});
    EXPECT_EQ(upload.Header(QStringLiteral("Content-length")),
              QStringList{QString::number(upload.body.size())});

    // The body names the picture by its path in lower case and carries the tick's picture.
    const QByteArray pathText = Picture().toLower().toUtf8();
    const QByteArray head = "--BOUNDARY\r\nContent-type: application/upload; filename=" + pathText +
                            "\r\nContent-length: ";
    const qsizetype at = upload.body.indexOf(head);
    ASSERT_GE(at, 0) << upload.body.left(300).toStdString();
    const qsizetype lineEnd = upload.body.indexOf("\r\n", at + head.size());
    const qsizetype length =
        upload.body.mid(at + head.size(), lineEnd - at - head.size()).toLongLong();
    const QByteArray jpeg = upload.body.mid(lineEnd + 4, length);
    EXPECT_EQ(ov::DecodeJpeg(jpeg).size(), QSize(640, 480));
    EXPECT_TRUE(upload.body.startsWith("--BOUNDARY\r\n"));
    EXPECT_TRUE(upload.body.contains("\r\nFILE1=" + pathText + "\r\n"));
    EXPECT_TRUE(upload.body.endsWith("\r\n--BOUNDARY--"));

    // The watchers of the chosen page follow at once, and the next tick posts again.
    EXPECT_TRUE(WaitUntil(
        [&] { return site_.Targets().contains(QStringLiteral("/WebCamWhosWatching.asp?WCR=1")); }));
    EXPECT_TRUE(WaitUntil([&] { return Uploads().size() >= 2; }));

    form_->broadcast().StopBroadcast();
    EXPECT_FALSE(form_->timers().watchersTimer->isActive());
}

TEST_F(CommunityWindow, TicksNeitherGrabNorPostWhileAPostIsInFlight) {
    Open("hold-1");
    ASSERT_TRUE(
        WaitUntil([&] { return form_->communityState().vendorFolder == QLatin1String("hold-1"); }));
    form_->broadcast().StartBroadcast();
    ASSERT_TRUE(WaitUntil([&] { return Uploads().size() == 1; }));
    form_->timers().frameTimer->stop();

    // While the site holds its answer, ticks leave the picture as it is and post nothing.
    const QByteArray held = ReadAll(Picture());
    ASSERT_FALSE(held.isEmpty());
    for (int i = 0; i < 3; ++i)
        form_->pipeline().Tick();
    EXPECT_EQ(ReadAll(Picture()), held);

    // Once it has answered, the next tick grabs and posts again.
    ASSERT_TRUE(site_.Release(QStringLiteral("hold-1")));
    ASSERT_TRUE(WaitUntil([&] {
        form_->pipeline().Tick();
        return Uploads().size() == 2;
    }));
    EXPECT_NE(ReadAll(Picture()), held);
}

} // namespace
