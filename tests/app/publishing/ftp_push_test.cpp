// The FTP push against a real FTP server started on 127.0.0.1 for the test (and a small fake
// control server for a server that never connects back): pictures of the sizes around the chunk
// size arrive byte-identical, and every failure ends cleanly so that the next upload succeeds.

#include "publishing/FtpPush.h"

#include "EventLoop.h"
#include "TestFiles.h"
#include "broadcast/PictureFiles.h"
#include "net/AsyncSocket.h"

#include "FtpServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using ov::FtpPush;
using ovtest::FtpServer;
using ovtest::WaitUntil;
using ovtest::WriteAll;

constexpr auto kTestStepLimit = 2s;
const QString kUser = ovtest::FtpServer::kUser;
const QString kPassword = ovtest::FtpServer::kPassword;

// A control connection that plays along up to STOR, answers 150 and never connects to the data
// port. USER is answered with 230, as by a server that needs no password. It records the
// commands it got.
class SilentDataServer {
public:
    SilentDataServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            client->setParent(&server_);
            client->write("220 fake ready\r\n");
            QObject::connect(client, &QTcpSocket::readyRead, [this, client] {
                while (client->canReadLine()) {
                    const QByteArray line = client->readLine().trimmed();
                    commands << QString::fromLatin1(line);
                    client->write(Answer(line.left(4)));
                }
            });
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    QStringList commands;

private:
    static QByteArray Answer(const QByteArray& verb) {
        if (verb == "USER")
            return "230 no password needed\r\n";
        if (verb == "STOR")
            return "150 go ahead\r\n";
        return "200 ok\r\n";
    }
    QTcpServer server_;
};

class FtpPushTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(serverDir_.isValid() && pictureDir_.isValid());
        picturePath_ = NewestPicture(pictureDir_.path(), "Cam");
        target_.host = "127.0.0.1";
        target_.login = kUser;
        target_.password = kPassword;
        push_ = std::make_unique<FtpPush>([this] { return target_; },
                                          [this] { return picturePath_; }, kTestStepLimit);
        QObject::connect(push_.get(), &FtpPush::Finished,
                         [this](bool complete) { result_ = complete; });
        // As the window shows them.
        QObject::connect(push_.get(), &FtpPush::StatusText,
                         [this](const QString& text) { label_ = text; });
        QObject::connect(push_.get(), &FtpPush::DefaultFileNameUsed,
                         [this](const QString& name) { target_.fileName = name; });
    }

    static QString NewestPicture(const QString& folder, const QString& baseName) {
        return ov::PictureFiles{folder + "/", baseName, {}}.PicturePath(1);
    }

    void SetPort(quint16 port) { target_.port = port; }

    QByteArray WritePicture(int size) { return ovtest::WriteRandomFile(picturePath_, size); }

    // Presses Connect and lets the upload run to its end; the result is whether it completed.
    std::optional<bool> Upload() {
        result_.reset();
        push_->StartUpload();
        WaitUntil([this] { return result_.has_value(); });
        return result_;
    }

    QByteArray Stored(const QString& name) const {
        QFile file(serverDir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void ExpectIdle() const {
        EXPECT_FALSE(push_->Busy());
        EXPECT_EQ(push_->ControlSocket().State(), ov::AsyncSocket::sckClosed);
        EXPECT_EQ(push_->DataSocket().State(), ov::AsyncSocket::sckClosed);
    }

    // An upload that succeeds after whatever went before.
    void ExpectUploadSucceeds(FtpServer& server) {
        const QByteArray picture = WritePicture(5000);
        SetPort(server.Port());
        target_.fileName = ("after");
        ASSERT_EQ(Upload(), std::optional<bool>(true)) << label_.toStdString();
        EXPECT_EQ(Stored("after.jpg"), picture);
        ExpectIdle();
    }

    QTemporaryDir serverDir_;
    QTemporaryDir pictureDir_;
    QString picturePath_;
    ov::FtpTarget target_;
    QString label_; // the upload's status text
    std::unique_ptr<FtpPush> push_;
    std::optional<bool> result_;
};

TEST_F(FtpPushTest, PicturesAroundTheChunkSizeArriveByteIdentical) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    for (const int size : {1, 2919, 2920, 2921, 5840, 50000}) {
        SCOPED_TRACE(size);
        const QByteArray picture = WritePicture(size);
        const QString name = QStringLiteral("picture-%1").arg(size);
        target_.fileName = (name);
        ASSERT_EQ(Upload(), std::optional<bool>(true)) << label_.toStdString();
        EXPECT_EQ(Stored(name + ".jpg"), picture);
        // The outcome stays: the length, the remote name and the time.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/%1 bytes sent as %2\\.jpg at "
                                                      "\\d\\d:\\d\\d:\\d\\d$")
                                           .arg(size)
                                           .arg(name))
                        .match(label_)
                        .hasMatch())
            << label_.toStdString();
        ExpectIdle();
    }
}

TEST_F(FtpPushTest, ProgressShowsTheBytesSentAndTheLength) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    target_.fileName = "progress";
    WritePicture(50000);
    // The label as each reply and each sent chunk has been handled.
    QStringList afterReply, afterChunk;
    QObject::connect(&push_->ControlSocket(), &ov::AsyncSocket::DataArrival,
                     [&] { afterReply << label_; });
    QObject::connect(&push_->DataSocket(), &ov::AsyncSocket::SendComplete,
                     [&] { afterChunk << label_; });
    ASSERT_EQ(Upload(), std::optional<bool>(true)) << label_.toStdString();

    // Each chunk the network has taken moves the count on by its length.
    QStringList expected;
    for (int chunk = 1; chunk * FtpPush::kChunkSize < 50000; ++chunk)
        expected << QStringLiteral("%1/50000 bytes").arg(chunk * FtpPush::kChunkSize);
    expected << "50000/50000 bytes";
    EXPECT_EQ(afterChunk, expected);
    // The 226 shows the outcome.
    EXPECT_TRUE(afterReply.last().startsWith("50000/50000 bytes sent as progress.jpg at "))
        << afterReply.last().toStdString();
}

TEST_F(FtpPushTest, BlankFileNameBecomesTheDefaultName) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    target_.fileName = ("   ");
    const QByteArray picture = WritePicture(100);
    ASSERT_EQ(Upload(), std::optional<bool>(true)) << label_.toStdString();
    EXPECT_EQ(target_.fileName, "WebCamImage-01");
    EXPECT_EQ(Stored("WebCamImage-01.jpg"), picture);
}

TEST_F(FtpPushTest, MissingOrEmptyPictureStartsNothing) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    target_.fileName = ("nothing");
    for (const bool exists : {false, true}) {
        if (exists)
            WritePicture(0);
        push_->StartUpload();
        ExpectIdle();
        EXPECT_TRUE(label_.isEmpty());
    }
    EXPECT_EQ(Stored("nothing.jpg"), "<missing>");
    ExpectUploadSucceeds(server);
}

TEST_F(FtpPushTest, PictureIsReadFromItsRealPath) {
    // Upper case in the folder and the base name: the path is not lower-cased for reading.
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    ASSERT_TRUE(QDir(pictureDir_.path()).mkdir("WebRoot"));
    picturePath_ = NewestPicture(pictureDir_.path() + "/WebRoot", "MyCam");
    EXPECT_TRUE(picturePath_.endsWith("/WebRoot/MyCam1.jpg"));
    ExpectUploadSucceeds(server);
}

// The server refuses the login or the store: the upload ends cleanly with the server's reply,
// nothing is stored, and once the setting is right again the next upload succeeds.
struct Refusal {
    const char* name;
    QString ov::FtpTarget::*setting; // the setting that is wrong
    const char* wrongValue;
    const char* fileName;
    const char* status; // how the status text starts
};

class FtpRefusal : public FtpPushTest, public testing::WithParamInterface<Refusal> {};

TEST_P(FtpRefusal, EndsCleanly) {
    const Refusal& refusal = GetParam();
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    const QString rightValue = target_.*refusal.setting;
    target_.*refusal.setting = QString::fromLatin1(refusal.wrongValue);
    target_.fileName = QString::fromLatin1(refusal.fileName);
    WritePicture(3000);
    ASSERT_EQ(Upload(), std::optional<bool>(false));
    EXPECT_TRUE(label_.startsWith(QLatin1String(refusal.status))) << label_.toStdString();
    ExpectIdle();
    EXPECT_EQ(Stored(target_.fileName + ".jpg"), "<missing>");

    target_.*refusal.setting = rightValue;
    ExpectUploadSucceeds(server);
}

INSTANTIATE_TEST_SUITE_P(
    FtpPushTest, FtpRefusal,
    testing::Values(Refusal{"WrongPassword", &ov::FtpTarget::password, "wrong", "refused",
                            "FTP upload failed: 530"},
                    Refusal{"RefusedStore", &ov::FtpTarget::login, "reader", "readonly",
                            "FTP upload failed: 550"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(FtpPushTest, ServerThatNeverConnectsBackEndsAtTheStepLimit) {
    SilentDataServer silent;
    SetPort(silent.Port());
    target_.fileName = ("silent");
    WritePicture(3000);
    ASSERT_EQ(Upload(), std::optional<bool>(false));
    EXPECT_TRUE(label_.startsWith("FTP upload failed")) << label_.toStdString();
    ExpectIdle();

    // USER answered with 230 goes straight on to TYPE I; PORT names the control connection's
    // own address and a port from the drawn range.
    ASSERT_EQ(silent.commands.size(), 4) << silent.commands.join('|').toStdString();
    EXPECT_EQ(silent.commands[0], "USER " + kUser);
    EXPECT_EQ(silent.commands[1], "TYPE I");
    EXPECT_EQ(silent.commands[3], "STOR silent.jpg");
    const QStringList port = silent.commands[2].mid(5).split(',');
    ASSERT_TRUE(silent.commands[2].startsWith("PORT ") && port.size() == 6);
    EXPECT_EQ(port.mid(0, 4).join('.'), "127.0.0.1");
    const int dataPort = port[4].toInt() * 256 + port[5].toInt();
    EXPECT_GE(dataPort, 1281);
    EXPECT_LE(dataPort, 4350);
    // The data port has been given up.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(dataPort));
    EXPECT_FALSE(probe.waitForConnected(2000));

    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    ExpectUploadSucceeds(server);
}

TEST_F(FtpPushTest, StoppedServerEndsCleanly) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    server.Stop();
    WritePicture(3000);
    ASSERT_EQ(Upload(), std::optional<bool>(false));
    EXPECT_TRUE(label_.startsWith("FTP upload failed")) << label_.toStdString();
    ExpectIdle();

    ASSERT_NE(server.Start(), 0);
    ExpectUploadSucceeds(server);
}

TEST_F(FtpPushTest, PressDuringAnUploadDoesNothing) {
    FtpServer server(serverDir_.path());
    ASSERT_NE(server.Start(), 0);
    SetPort(server.Port());
    target_.fileName = ("once");
    WritePicture(50000);
    push_->StartUpload();
    ASSERT_TRUE(push_->Busy());
    push_->StartUpload();
    EXPECT_TRUE(push_->Busy());
    ASSERT_TRUE(WaitUntil([this] { return result_.has_value(); }));
    EXPECT_EQ(result_, std::optional<bool>(true));
}

TEST(FtpPushDefaults, ThirtySecondsPerStep) {
    const FtpPush push([] { return ov::FtpTarget{}; }, [] { return QString(); });
    EXPECT_EQ(push.StepLimit(), 30s);
}

} // namespace
