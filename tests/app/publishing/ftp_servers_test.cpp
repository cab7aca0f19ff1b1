// The FTP push against real servers started on 127.0.0.1 for the test, in each mode: the picture
// arrives byte-identical, a wrong password is reported with the server's words, and a server
// that takes no data ends the upload at the step limit with every socket closed.

#include "publishing/FtpPush.h"

#include "net/AsyncSocket.h"

#include "FtpServers.h"
#include "ScriptedFtpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// A picture, the push with its label, and a press that runs until the upload has ended.
class Pusher {
public:
    // The push reads the target and the picture path through lambdas, so every StartUpload sees
    // the values the test has put into `target` just before it. `target` is declared before
    // `push_` and so already exists when the lambdas are made. Steps get five seconds unless a
    // test passes a shorter limit.
    explicit Pusher(std::chrono::milliseconds stepLimit = 5s)
        : push_([this] { return target; }, [this] { return picturePath_; }, stepLimit) {
        QObject::connect(&push_, &ov::FtpPush::Finished,
                         [this](bool complete) { result_ = complete; });
        QObject::connect(&push_, &ov::FtpPush::StatusText,
                         [this](const QString& text) { label = text; });
        // Only the host is fixed here; each test fills in the port, the login, the password and
        // the mode.
        target.host = QStringLiteral("127.0.0.1");
    }

    QByteArray WritePicture(int size) { return ovtest::WriteRandomFile(picturePath_, size); }

    std::optional<bool> Upload() {
        // Clearing the result first means the wait ends only on this upload's Finished, not on one
        // left from the run before. If WaitUntil gives up, the empty optional that comes back
        // fails the caller's ASSERT_EQ against true or false.
        result_.reset();
        push_.StartUpload();
        ovtest::WaitUntil([this] { return result_.has_value(); });
        return result_;
    }

    // Checked after every upload, good or failed: neither socket may stay open, or the next upload
    // would start on a half-used connection.
    void ExpectIdle() const {
        EXPECT_FALSE(push_.Busy());
        EXPECT_EQ(push_.ControlSocket().State(), ov::AsyncSocket::sckClosed);
        EXPECT_EQ(push_.DataSocket().State(), ov::AsyncSocket::sckClosed);
    }

    ov::FtpPush& Push() { return push_; }

    ov::FtpTarget target;
    QString label;

private:
    QTemporaryDir folder_;
    // Depends on `folder_` being declared, and so built, before it.
    QString picturePath_ = folder_.filePath(QStringLiteral("Cam1.jpg"));
    ov::FtpPush push_;
    std::optional<bool> result_;
};

// A file that cannot be opened reads as "<missing>", so an expected absence is a value that can be
// compared.
QByteArray Stored(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

enum class Server { Pyftpdlib, Vsftpd };

struct ServerMode {
    Server server;
    bool passive;
};

class FtpServerModes : public testing::TestWithParam<ServerMode> {};

// Both servers are built but only the one named by the parameter is started. Its port, login and
// password, and the password it refuses, are taken from that server's helper.
TEST_P(FtpServerModes, UploadsAndReportsAWrongPassword) {
    const ServerMode run = GetParam();
    QTemporaryDir served;
    ASSERT_TRUE(served.isValid());
    Pusher pusher;
    ovtest::FtpServer pyftpdlib(served.path());
    ovtest::Vsftpd vsftpd(served.path());
    QString refused;
    if (run.server == Server::Pyftpdlib) {
        pusher.target.port = pyftpdlib.Start();
        pusher.target.login = ovtest::FtpServer::kUser;
        pusher.target.password = ovtest::FtpServer::kPassword;
        refused = QStringLiteral("not the password");
    } else {
        pusher.target.port = vsftpd.Start();
        pusher.target.login = ovtest::Vsftpd::kUser;
        pusher.target.password = QStringLiteral("cam@example.invalid");
        refused = ovtest::Vsftpd::kRefusedPassword;
    }
    ASSERT_NE(pusher.target.port, 0u);
    pusher.target.passive = run.passive;

    // Each size goes to its own remote name, so a later upload cannot hide a wrong earlier file.
    for (const int size : {1, 2920, 50000}) {
        SCOPED_TRACE(size);
        const QByteArray picture = pusher.WritePicture(size);
        pusher.target.fileName = QStringLiteral("picture-%1").arg(size);
        ASSERT_EQ(pusher.Upload(), std::optional<bool>(true)) << pusher.label.toStdString();
        EXPECT_EQ(Stored(served.filePath(pusher.target.fileName + ".jpg")), picture);
        pusher.ExpectIdle();
    }

    // Saves the right password and puts in the refused one in one step; it is put back before the
    // last upload.
    const QString password = std::exchange(pusher.target.password, refused);
    pusher.target.fileName = QStringLiteral("refused");
    // The last upload reuses the name "refused". Finding the picture there afterwards shows that
    // the failed login stored nothing and left no state that blocks the next push.
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(false));
    EXPECT_TRUE(pusher.label.startsWith("FTP upload failed: 530")) << pusher.label.toStdString();
    EXPECT_EQ(Stored(served.filePath("refused.jpg")), "<missing>");
    pusher.ExpectIdle();

    pusher.target.password = password;
    const QByteArray picture = pusher.WritePicture(3000);
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(true)) << pusher.label.toStdString();
    EXPECT_EQ(Stored(served.filePath("refused.jpg")), picture);
}

// Four runs, named for instance "pyftpdlib_active" or "vsftpd_passive".
INSTANTIATE_TEST_SUITE_P(Matrix, FtpServerModes,
                         testing::Values(ServerMode{Server::Pyftpdlib, false}, ServerMode{Server::Pyftpdlib, true},
                                         ServerMode{Server::Vsftpd, false}, ServerMode{Server::Vsftpd, true}),
                         [](const testing::TestParamInfo<ServerMode>& info) {
                             return std::string(info.param.server == Server::Vsftpd ? "vsftpd"
                                                                                    : "pyftpdlib") +
                                    (info.param.passive ? "_passive" : "_active");
                         });

// A server that refuses EPSV and names another host in its PASV reply: the data go to the
// control connection's address.
TEST(FtpPassive, PasvAfterARefusedEpsvConnectsToTheControlAddress) {
    ovtest::ScriptedFtpServer server({"220 hi\r\n"}, {{"EPSV", {"500 EPSV not understood\r\n"}}});
    Pusher pusher;
    // The brace order is host, port, login, password, file name, passive, as the expected USER,
    // PASS and STOR lines below confirm.
    pusher.target = {"127.0.0.1", server.Port(), "cam", "pw", "porch", true};
    const QByteArray picture = pusher.WritePicture(6000);
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(true)) << pusher.label.toStdString();
    EXPECT_EQ(server.stored, picture);
    // The refused EPSV is followed by PASV and not by a failure, and ".jpg" is added to the file
    // name in STOR.
    EXPECT_EQ(server.commands,
              QStringList({"USER cam", "PASS pw", "TYPE I", "EPSV", "PASV", "STOR porch.jpg"}));
    pusher.ExpectIdle();
}

// The data connection is made, but the server never takes the data.
TEST(FtpPassive, ServerThatNeverTakesTheDataEndsAtTheStepLimit) {
    // STOR maps to an empty list of answers, so the server says nothing once the data connection
    // is open.
    ovtest::ScriptedFtpServer server({"220 hi\r\n"}, {{"STOR", {}}});
    // A one-second step limit keeps the timeout path short; the label must be exactly the timeout
    // text.
    Pusher pusher(1s);
    pusher.target = {"127.0.0.1", server.Port(), "cam", "pw", "silent", true};
    pusher.WritePicture(3000);
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(false));
    EXPECT_EQ(pusher.label, "FTP upload failed: the server did not answer in time");
    pusher.ExpectIdle();
    EXPECT_TRUE(server.stored.isEmpty());
}


// FTPS against vsftpd with a certificate signed by a test CA.
class Ftps : public testing::TestWithParam<bool> {};

// The three phases run in order on one server and one Pusher, each with the TLS configuration set
// just before its upload. A failed phase would leave the push in whatever state it reached for the
// next one.
TEST_P(Ftps, VerifiedWithTheCaRefusedWithoutItThenTrustedByFingerprint) {
    ovtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.Make());
    QTemporaryDir served;
    ovtest::Vsftpd vsftpd(served.path());
    Pusher pusher;
    pusher.target.port = vsftpd.StartWithTls(certificates);
    ASSERT_NE(pusher.target.port, 0u);
    pusher.target.login = ovtest::Vsftpd::kUser;
    pusher.target.password = QStringLiteral("cam@example.invalid");
    pusher.target.passive = GetParam();
    pusher.target.encrypt = true;
    QStringList refusals; // host and fingerprint
    QObject::connect(&pusher.Push(), &ov::FtpPush::CertificateRefused,
                     [&](const QString& host, const QString& fingerprint) {
                         refusals << host << fingerprint;
                     });
    QFile caFile(certificates.CaFile());
    ASSERT_TRUE(caFile.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> ca = QSslCertificate::fromData(caFile.readAll());
    QFile serverFile(certificates.CertificateFile());
    ASSERT_TRUE(serverFile.open(QIODevice::ReadOnly));
    // The SHA-256 digest of the server's certificate as hex. The refusal signal must report this
    // same value, and the third phase trusts it.
    const QString fingerprint = QString::fromLatin1(
        QSslCertificate(serverFile.readAll()).digest(QCryptographicHash::Sha256).toHex());

    // Verified through the test CA.
    QSslConfiguration withCa = QSslConfiguration::defaultConfiguration();
    withCa.addCaCertificates(ca);
    pusher.Push().SetTlsConfiguration(withCa);
    QByteArray picture = pusher.WritePicture(9000);
    pusher.target.fileName = QStringLiteral("verified");
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(true)) << pusher.label.toStdString();
    EXPECT_EQ(Stored(served.filePath("verified.jpg")), picture);
    pusher.ExpectIdle();

    // Refused with the system's CAs only, naming the host and the reason.
    pusher.Push().SetTlsConfiguration(QSslConfiguration::defaultConfiguration());
    pusher.target.fileName = QStringLiteral("refused");
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(false));
    EXPECT_TRUE(pusher.label.startsWith(
        "FTP upload failed: the certificate of 127.0.0.1 cannot be trusted: "))
        << pusher.label.toStdString();
    EXPECT_TRUE(pusher.label.contains("issuer")) << pusher.label.toStdString();
    // CertificateRefused fires once, with the host and the fingerprint.
    EXPECT_EQ(refusals, QStringList({"127.0.0.1", fingerprint}));
    EXPECT_EQ(Stored(served.filePath("refused.jpg")), "<missing>");
    pusher.ExpectIdle();

    // Trusted by its fingerprint.
    pusher.target.trustedFingerprints = {fingerprint};
    picture = pusher.WritePicture(3000);
    pusher.target.fileName = QStringLiteral("trusted");
    ASSERT_EQ(pusher.Upload(), std::optional<bool>(true)) << pusher.label.toStdString();
    EXPECT_EQ(Stored(served.filePath("trusted.jpg")), picture);
    pusher.ExpectIdle();
}

// The parameter is the passive flag: true names the run "passive", false "active".
INSTANTIATE_TEST_SUITE_P(Vsftpd, Ftps, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "passive" : "active");
});

} // namespace
