// The community upload against a real HTTP site on 127.0.0.1: the picture arrives byte for byte
// from its real, mixed-case path, the room follows the destination list, one upload is in
// flight at a time, and refusals, silence and cancelling leave the transfer free for the next.

#include "publishing/CommunityUpload.h"

#include "broadcast/PictureFiles.h"
#include "net/HttpTransfer.h"
#include "publishing/CommunityPages.h"

#include "EventLoop.h"
#include "HttpSiteProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using ov::HttpTransfer;
using ov::TransferError;
using ovtest::WaitUntil;

// The site's pages are not shown here: the upload needs only what they know of the site.
struct NoPage : ov::PageView {
    void SetEvents(Events) override {}
    void Load(const QUrl&) override {}
    void Stop() override {}
    void Reveal() override {}
    QUrl Url() const override { return {}; }
    void ShowHtml(const QString&) override {}
    void RunScript(const QString&, std::function<void(const QVariant&)>) override {}
};

class CommunityUploadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        ASSERT_TRUE(QDir(temp_.path()).mkpath(QStringLiteral("site")));
        ASSERT_TRUE(QDir(temp_.path()).mkpath(QStringLiteral("Cam Folder/WebRoot")));
        ASSERT_NE(site_.Start(), 0);

        files_ = ov::PictureFiles::InFolder(temp_.path() + QStringLiteral("/Cam Folder/WebRoot"));
        pages_.SetHost(site_.Host());
        SignIn(QStringLiteral("alice"));
        MakeUpload(HttpTransfer::kTimeLimit);
        picture_ = WritePicture();
    }

    void MakeUpload(std::chrono::milliseconds timeLimit) {
        upload_.reset();
        transfer_ = std::make_unique<HttpTransfer>(timeLimit);
        upload_ = std::make_unique<ov::CommunityUpload>(pages_, files_, *transfer_, &frameTimer_);
        QObject::connect(transfer_.get(), &HttpTransfer::Ended,
                         [this](TransferError error) { states_ << error; });
    }

    // As the log-in page does; an empty folder signs out.
    void SignIn(const QString& folder) { pages_.TakeLoginInputs({folder}); }

    QString PicturePath() const { return files_.folder + "DedAzaZerImage1.jpg"; }

    // Random bytes around the body's own separators, as the frame pipeline's picture.
    QByteArray WritePicture() {
        QByteArray bytes(6000, Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(QRandomGenerator::global()->bounded(256));
        bytes.insert(2000, "\r\n--BOUNDARY\r\n\r\n--BOUNDARY--\r\n");
        QFile file(PicturePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return bytes;
    }

    // Uploads and waits for the transfer's end; returns how it ended, nothing when it did not.
    std::optional<TransferError> UploadAndWait() {
        const qsizetype before = states_.size();
        upload_->UploadToCommunity();
        EXPECT_TRUE(transfer_->StillExecuting());
        if (!WaitUntil([&] { return states_.size() > before; }))
            return std::nullopt;
        return states_.last();
    }

    static QString Target(const QString& folder, const QString& room) {
        return QStringLiteral("/WebCamUpload.asp?VF=") + folder + QStringLiteral("&WCR=") + room;
    }

    QTemporaryDir temp_;
    ovtest::HttpSiteProcess site_{temp_.path() + QStringLiteral("/site")};
    NoPage loginPage_, watchersPage_;
    int destination_ = 0; // the destination list's position: "Your WebCam Page"
    ov::CommunityPages pages_{loginPage_, watchersPage_, [this] { return destination_; },
                              ov::ProgramVersion{1, 2, 53}};
    ov::PictureFiles files_;
    QTimer frameTimer_;
    QList<TransferError> states_;
    std::unique_ptr<HttpTransfer> transfer_;
    std::unique_ptr<ov::CommunityUpload> upload_;
    QByteArray picture_;
};

TEST_F(CommunityUploadTest, PictureArrivesByteForByteWithTheRoomOfTheList) {
    // The site is told the lower-cased path, which names no file here.
    const QString pathText = PicturePath().toLower();
    ASSERT_FALSE(QFileInfo::exists(pathText));

    const struct {
        int position;
        const char* room;
    } rooms[] = {{1, "1"}, {0, "0"}, {-1, "0"}, {1, "1"}};
    for (const auto& r : rooms) {
        destination_ = r.position;
        ASSERT_EQ(UploadAndWait(), TransferError::None);
        const ovtest::SiteRequest& request = site_.Requests().last();
        EXPECT_EQ(request.method, QStringLiteral("POST"));
        EXPECT_EQ(request.target, Target(QStringLiteral("alice"), QString::fromLatin1(r.room)))
            << "list position " << r.position;

        EXPECT_EQ(request.body, ov::CommunityUploadBody(pathText, picture_));
        // The picture part, read back from the end of the body, is the file as it lies on disk.
        QFile file(PicturePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        const QByteArray tail = QByteArrayLiteral("\r\n--BOUNDARY--");
        ASSERT_TRUE(request.body.endsWith(tail));
        EXPECT_EQ(request.body.chopped(tail.size()).right(onDisk.size()), onDisk);
        EXPECT_TRUE(request.body.contains("\r\nFILE1=" + pathText.toUtf8() + "\r\n"));

        EXPECT_EQ(request.Header(QStringLiteral("Content-Type")),
                  QStringList{QStringLiteral("multipart/mixed; boundary=BOUNDARY")});
        EXPECT_EQ(request.Header(QStringLiteral("Content-Length")),
                  QStringList{QString::number(request.body.size())});
    }
    EXPECT_EQ(site_.Requests().size(), 4);
}

TEST_F(CommunityUploadTest, NoSecondUploadWhileOneIsInFlight) {
    SignIn(QStringLiteral("hold-a"));
    upload_->UploadToCommunity();
    ASSERT_TRUE(WaitUntil([&] { return site_.Requests().size() == 1; }));
    ASSERT_TRUE(transfer_->StillExecuting());
    upload_->UploadToCommunity();
    upload_->UploadToCommunity();
    ASSERT_TRUE(site_.Release(QStringLiteral("hold-a")));
    ASSERT_TRUE(WaitUntil([&] { return !states_.isEmpty(); }));
    EXPECT_EQ(states_.last(), TransferError::None);

    // A queued second upload would reach the site before this one.
    SignIn(QStringLiteral("after"));
    EXPECT_EQ(UploadAndWait(), TransferError::None);
    EXPECT_EQ(site_.Targets(), QStringList({Target(QStringLiteral("hold-a"), QStringLiteral("0")),
                                            Target(QStringLiteral("after"), QStringLiteral("0"))}));
}

TEST_F(CommunityUploadTest, NothingIsSentWithoutFolderOrPicture) {
    const ov::PictureFiles ready = files_;
    const struct {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        {"not logged in", [this] { SignIn(QString()); }},
        {"no picture path", [this] { files_ = ov::PictureFiles{}; }},
        {"picture missing", [this] { QFile::remove(PicturePath()); }},
        {"picture is a folder",
         [this] {
             QFile::remove(PicturePath());
             QDir().mkpath(PicturePath());
         }},
    };
    qsizetype sent = 0;
    for (const auto& c : cases) {
        c.spoil();
        upload_->UploadToCommunity();
        EXPECT_FALSE(transfer_->StillExecuting()) << c.name;

        // The next upload that can go is the next request the site sees.
        files_ = ready;
        QDir(PicturePath()).removeRecursively();
        picture_ = WritePicture();
        const QString folder = QString::fromLatin1(c.name).replace(u' ', u'-');
        SignIn(folder);
        ASSERT_EQ(UploadAndWait(), TransferError::None) << c.name;
        ++sent;
        ASSERT_EQ(site_.Requests().size(), sent) << c.name;
        EXPECT_EQ(site_.Requests().last().target, Target(folder, QStringLiteral("0")));
    }
}

TEST_F(CommunityUploadTest, RefusedConnectionIsAnErrorAndTheNextUploadGoes) {
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closedPort.serverPort();
    closedPort.close();
    pages_.SetHost(QStringLiteral("127.0.0.1:") + QString::number(port));
    EXPECT_EQ(UploadAndWait(), TransferError::Refused);
    EXPECT_FALSE(transfer_->StillExecuting());

    pages_.SetHost(site_.Host());
    EXPECT_EQ(UploadAndWait(), TransferError::None);
    EXPECT_EQ(site_.Requests().size(), 1);
}

TEST_F(CommunityUploadTest, SilentSiteEndsInAnErrorAfterTheTimeLimit) {
    MakeUpload(1s);
    SignIn(QStringLiteral("silent-a"));
    EXPECT_EQ(UploadAndWait(), TransferError::TimedOut);
    EXPECT_FALSE(transfer_->StillExecuting());
    EXPECT_TRUE(WaitUntil([&] { return site_.Closed().size() == 1; }))
        << "the connection is given up";

    SignIn(QStringLiteral("after"));
    EXPECT_EQ(UploadAndWait(), TransferError::None);
    EXPECT_EQ(site_.Requests().size(), 2);
}

TEST_F(CommunityUploadTest, CancelInFlightFreesTheTransferSilently) {
    SignIn(QStringLiteral("hold-c"));
    upload_->UploadToCommunity();
    ASSERT_TRUE(WaitUntil([&] { return site_.Requests().size() == 1; }));
    transfer_->Cancel();
    EXPECT_FALSE(transfer_->StillExecuting());
    ASSERT_TRUE(WaitUntil([&] { return site_.Closed().size() == 1; }));
    // Released now, a repeated request would be answered and reach the site first.
    ASSERT_TRUE(site_.Release(QStringLiteral("hold-c")));

    SignIn(QStringLiteral("after"));
    EXPECT_EQ(UploadAndWait(), TransferError::None);
    EXPECT_TRUE(states_ == QList<TransferError>{TransferError::None});
    EXPECT_EQ(site_.Targets(), QStringList({Target(QStringLiteral("hold-c"), QStringLiteral("0")),
                                            Target(QStringLiteral("after"), QStringLiteral("0"))}));
}

TEST_F(CommunityUploadTest, AnswerIsDrainedOnlyWhileRepliesAreChecked) {
    for (const bool check : {true, false}) {
        // Opening the log-in page starts checking the site's answers.
        if (check)
            pages_.OpenCommunityLogin();
        else
            pages_.StopCheckingAnswers();
        ASSERT_EQ(UploadAndWait(), TransferError::None);
        // The site's page is 3000 characters long.
        EXPECT_EQ(transfer_->GetChunk(4000).size(), check ? 0 : 3000) << "checking " << check;
    }
    pages_.OpenCommunityLogin();
    SignIn(QStringLiteral("fail-a"));
    ASSERT_EQ(UploadAndWait(), TransferError::ErrorStatus);
    EXPECT_FALSE(transfer_->GetChunk(4000).isEmpty()) << "an error's page is left alone";
}

} // namespace
