// The shipped nginx configuration (deploy/nginx) in front of the server, as a user sets it up:
// a self-signed certificate, the configuration written by configure.sh, nginx and the server on
// free ports of 127.0.0.1. The client is curl, verifying the certificate. nginx trusts
// 127.0.0.1 as a CDN here, so that curl can stand for a CDN naming a client beyond this machine
// without any traffic leaving it. Skipped where nginx cannot start.

#include "EventLoop.h"
#include "ServerHarness.h"
#include "TestFiles.h"

#include "server/ClientAddress.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using ovtest::RunProcess;

const QByteArray kPicture("\xFF\xD8\xFF\xE0 picture A \x00\x01\xFF\xD9", 24);
const QByteArray kNewPicture("\xFF\xD8\xFF\xE0 picture B \x00\x01\xFF\xD9", 24);
const QString kDeploy = QStringLiteral(OV_DEPLOY_NGINX_DIR);

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// nginx with the shipped configuration, in a folder of its own: its pid, logs, temporary files
// and cache are there, and it runs as the user running the test (root included).
class Nginx {
public:
    ~Nginx() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate(); // SIGTERM: nginx stops its workers and leaves
            if (!process_.waitForFinished(10000))
                process_.kill();
        }
    }

    // Empty when it serves on `httpsPort` and `httpPort` in front of `programPort`, else why
    // not.
    QString Start(quint16 programPort) {
        if (QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"})
                .isEmpty())
            return QStringLiteral("nginx is not installed");
        const QString certs = dir.filePath(QStringLiteral("certs"));
        const ovtest::ProcessResult made = RunProcess(kDeploy + QStringLiteral("/self-signed.sh"),
                                                      {certs, QStringLiteral("127.0.0.1")});
        if (made.exitCode != 0)
            return QStringLiteral("no certificate: ") + QString::fromLocal8Bit(made.err);
        certificate = certs + QStringLiteral("/ov-webcam.crt");
        QString why;
        // A probed port may be taken before nginx listens: try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            httpsPort = FreePort();
            httpPort = FreePort();
            why = StartOn(programPort, certs);
            if (why.isEmpty())
                return {};
        }
        return why;
    }

    QString HttpsUrl(const QString& path) const {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(httpsPort).arg(path);
    }
    QString HttpUrl(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(httpPort).arg(path);
    }
    // The access log's lines so far.
    QStringList AccessLog() const {
        return QString::fromUtf8(ovtest::ReadAll(dir.filePath(QStringLiteral("access.log"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs curl against it (verifying its certificate) and returns the response's header and
    // body as curl printed them (-i).
    QByteArray Curl(const QStringList& arguments) const {
        const ovtest::ProcessResult result =
            RunProcess(QStringLiteral("curl"),
                       QStringList{QStringLiteral("-si"), QStringLiteral("--max-time"),
                                   QStringLiteral("20"), QStringLiteral("--cacert"), certificate} +
                           arguments);
        return result.finished ? result.out : QByteArray("curl did not finish");
    }

    QTemporaryDir dir;
    QString certificate;
    quint16 httpsPort = 0;
    quint16 httpPort = 0;

private:
    QString StartOn(quint16 programPort, const QString& certs) {
        const QString root = dir.path();
        const ovtest::ProcessResult configured = RunProcess(
            kDeploy + QStringLiteral("/configure.sh"),
            {QStringLiteral("--certificate"), certificate, QStringLiteral("--key"),
             certs + QStringLiteral("/ov-webcam.key"), QStringLiteral("--program"),
             QStringLiteral("127.0.0.1:%1").arg(programPort), QStringLiteral("--listen"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--https-port"),
             QString::number(httpsPort), QStringLiteral("--http-port"), QString::number(httpPort),
             QStringLiteral("--cache-dir"), root + "/cache", QStringLiteral("--access-log"),
             root + "/access.log", QStringLiteral("--cdn"), QStringLiteral("127.0.0.1")});
        if (configured.exitCode != 0)
            return QStringLiteral("configure.sh: ") + QString::fromLocal8Bit(configured.err);
        if (!ovtest::WriteAll(root + "/ov-webcam.conf", configured.out))
            return QStringLiteral("cannot write the configuration");
        // As root, the workers would otherwise run as nobody, who cannot enter this folder.
        const QString user = geteuid() == 0 ? QStringLiteral("user root;\n") : QString();
        const QString main = user + QStringLiteral(R"(daemon off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 256; }
http {
    client_body_temp_path %1/body;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    include %1/ov-webcam.conf;
}
)")
                                        .arg(root);
        if (!ovtest::WriteAll(root + "/nginx.conf", main.toUtf8()))
            return QStringLiteral("cannot write nginx.conf");
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("nginx"),
                       {QStringLiteral("-p"), root, QStringLiteral("-e"), root + "/error.log",
                        QStringLiteral("-c"), root + "/nginx.conf"});
        const bool answers = ovtest::WaitUntil(
            [&] {
                return process_.state() == QProcess::NotRunning ||
                       Curl({QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                             HttpUrl(QStringLiteral("probe"))}) == "301";
            },
            10000);
        if (answers && process_.state() != QProcess::NotRunning)
            return {};
        process_.kill();
        process_.waitForFinished(5000);
        return QStringLiteral("nginx did not start: ") +
               QString::fromUtf8(ovtest::ReadAll(root + "/error.log") + process_.readAll());
    }

    QProcess process_;
};

QByteArray BodyOf(const QByteArray& curlOutput) {
    // curl -i prints the header with CRLF line ends.
    return ovtest::BodyOf(curlOutput);
}

// The value of a session token cookie set by a response, or empty.
QByteArray TokenSet(const QByteArray& curlOutput, const QByteArray& name) {
    const QRegularExpression cookie(
        QStringLiteral("(?im)^set-cookie: *%1=([^;\\r\\n]+)").arg(QString::fromLatin1(name)));
    return cookie.match(QString::fromLatin1(ovtest::HeaderOf(curlOutput))).captured(1).toLatin1();
}

class NginxProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            ovtest::WriteAll(h.WebRootFile(QStringLiteral("DedAzaZerImage1.jpg")), kPicture));
        // The server listens on 127.0.0.1 only (ServerHarness), as --listen 127.0.0.1 makes it.
        ASSERT_TRUE(h.Start()) << h.messages.texts.join(" ").toStdString();
        const QString why = nginx.Start(h.port);
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    QByteArray Picture(const QStringList& more = {}) {
        return nginx.Curl(more + QStringList{nginx.HttpsUrl(
                                     QStringLiteral("DedAzaZerImage1.jpg?t=%1").arg(++reloads))});
    }
    // Waits until the cache's half-second slot has changed: the next request reaches the server.
    static void NextSlot() {
        ovtest::WaitUntil([] { return false; }, 600);
    }

    ovtest::ServerHarness h;
    Nginx nginx;
    int reloads = 0;
};

TEST_F(NginxProxyTest, ServesPagesAndPicturesOverHttpsAndRedirectsHttp) {
    const QByteArray page = nginx.Curl({nginx.HttpsUrl({})});
    EXPECT_TRUE(page.startsWith("HTTP/2 200")) << page.data();
    EXPECT_TRUE(BodyOf(page).contains("Live WebCam")) << page.data();
    EXPECT_TRUE(page.contains("cache-control: private, no-store")) << page.data();
    // The program's own cookie passes through, for HTTPS only.
    EXPECT_TRUE(page.contains("set-cookie: Me3=True; path=/; Secure")) << page.data();

    const QByteArray picture = Picture();
    EXPECT_EQ(BodyOf(picture), kPicture) << picture.data();
    EXPECT_TRUE(picture.contains("content-type: image/jpeg")) << picture.data();

    const QByteArray redirect =
        nginx.Curl({nginx.HttpUrl(QStringLiteral("AdminDedAzaZer.htm?WCQ=h"))});
    EXPECT_TRUE(redirect.startsWith("HTTP/1.1 301")) << redirect.data();
    EXPECT_TRUE(redirect.contains(
        QStringLiteral("Location: https://127.0.0.1:%1/AdminDedAzaZer.htm?WCQ=h\r\n")
            .arg(nginx.httpsPort)
            .toLatin1()))
        << redirect.data();
    EXPECT_TRUE(h.host.calls.isEmpty()); // the redirect reached nobody
}

TEST_F(NginxProxyTest, ManyReloadsCostTheServerFewRequestsAndNewPicturesArrive) {
    // One client reloading as fast as it can: within a half-second slot the cache answers.
    QStringList urls;
    for (int i = 0; i < 20; ++i)
        urls << QStringLiteral("-o") << QStringLiteral("/dev/null")
             << nginx.HttpsUrl(QStringLiteral("DedAzaZerImage1.jpg?t=%1").arg(i));
    nginx.Curl(urls);
    const QStringList log = nginx.AccessLog().filter(QStringLiteral("/DedAzaZerImage1.jpg?t="));
    EXPECT_EQ(log.size(), 20);
    EXPECT_GE(log.filter(QStringLiteral("cache=HIT")).size(), 15) << log.join('\n').toStdString();

    // A new picture: viewers have it once the slot of the cached one is over.
    ASSERT_TRUE(
        ovtest::WriteAll(h.WebRootFile(QStringLiteral("DedAzaZerImage1.jpg")), kNewPicture));
    NextSlot();
    EXPECT_EQ(BodyOf(Picture()), kNewPicture);
}

TEST_F(NginxProxyTest, ViewerLogInWorksAndItsCookieIsNeverServedToAnotherClient) {
    h.host.values.passwords.view = QStringLiteral("Secret");
    // Another client without the password first: the viewer page in place of the picture.
    const QByteArray before = Picture();
    EXPECT_NE(BodyOf(before), kPicture);
    EXPECT_TRUE(BodyOf(before).contains("<html")) << before.data();

    const QByteArray logIn = nginx.Curl({QStringLiteral("--data"), QStringLiteral("VP=secret"),
                                         nginx.HttpsUrl(QStringLiteral("index.htm"))});
    const QByteArray token = TokenSet(logIn, "VP");
    ASSERT_FALSE(token.isEmpty()) << logIn.data();
    EXPECT_TRUE(logIn.contains("; Secure")) << logIn.data();

    // The logged-in viewer has the picture, whatever the cache holds for the slot, again and
    // again; its renewed token comes back to it alone.
    const QStringList withCookie{QStringLiteral("-H"), QStringLiteral("Cookie: VP=") + token};
    for (int i = 0; i < 3; ++i) {
        const QByteArray mine = Picture(withCookie);
        EXPECT_EQ(BodyOf(mine), kPicture) << i;
        EXPECT_EQ(TokenSet(mine, "VP"), token) << mine.data();
        EXPECT_TRUE(mine.contains("cache-control: private, no-store")) << mine.data();
        const QByteArray other = Picture();
        EXPECT_NE(BodyOf(other), kPicture) << i;
        EXPECT_FALSE(other.contains("VP=")) << other.data();
    }
    // Every request with the cookie went past the cache, in any letter case of its name.
    Picture({QStringLiteral("-H"), QStringLiteral("Cookie: vp=") + token});
    const QStringList log = nginx.AccessLog().filter(QStringLiteral("/DedAzaZerImage1.jpg?t="));
    ASSERT_EQ(log.size(), 8);
    for (int i : {1, 3, 5, 7})
        EXPECT_TRUE(log[i].contains(QStringLiteral("cache=BYPASS"))) << log[i].toStdString();
}

TEST_F(NginxProxyTest, ViewerCountsSeeTheForwardedClients) {
    // curl stands for a CDN that names the client; nginx passes the name on, and the server
    // believes it from its loopback peer.
    for (const char* client : {"203.0.113.1", "127.0.0.1, 203.0.113.2"}) {
        NextSlot(); // so that the request reaches the server
        const QByteArray picture =
            Picture({QStringLiteral("-H"), QStringLiteral("X-Forwarded-For: ") + client});
        EXPECT_EQ(BodyOf(picture), kPicture) << client;
    }
    EXPECT_EQ(h.server->ViewersCurrent(), 2);
    const QString viewers = h.server->WebCamViewers();
    EXPECT_TRUE(viewers.startsWith(QStringLiteral("203.0.113.1,"))) << viewers.toStdString();
    EXPECT_TRUE(viewers.contains(QStringLiteral(";203.0.113.2,"))) << viewers.toStdString();
    EXPECT_FALSE(viewers.contains(QStringLiteral("127.0.0.1"))) << viewers.toStdString();
}

TEST_F(NginxProxyTest, WithoutAnAdministratorPasswordOnlyThisMachineAdministersThroughIt) {
    // A stranger behind the CDN who wrote "127.0.0.1" in the header himself.
    const QStringList stranger{QStringLiteral("-H"),
                               QStringLiteral("X-Forwarded-For: 127.0.0.1, 203.0.113.7")};
    const QByteArray refused = nginx.Curl(stranger + QStringList{nginx.HttpsUrl(QStringLiteral(
                                                         "AdminDedAzaZer.htm?WCQ=h&WCBC=stop"))});
    EXPECT_TRUE(BodyOf(refused).contains("No administrator password is set")) << refused.data();
    nginx.Curl(stranger + QStringList{QStringLiteral("--data"),
                                      QStringLiteral("VidCap=x&VidCapChange=1"),
                                      nginx.HttpsUrl(QStringLiteral("AdminDedAzaZer.htm"))});
    nginx.Curl(stranger +
               QStringList{nginx.HttpsUrl(QStringLiteral("DedAzaZerImage1.jpg?WCBC=stop"))});
    EXPECT_TRUE(h.host.calls.isEmpty()) << h.host.calls.join(' ').toStdString();
    EXPECT_TRUE(h.host.values.caption.isEmpty());

    // This machine through the proxy administers, with its browser's form from the page it was
    // served (the same origin through the proxy).
    const QString origin = QStringLiteral("Origin: https://127.0.0.1:%1").arg(nginx.httpsPort);
    const QByteArray form =
        nginx.Curl({QStringLiteral("-H"), origin, QStringLiteral("-H"),
                    QStringLiteral("Sec-Fetch-Site: same-origin"), QStringLiteral("--data"),
                    QStringLiteral("VidCap=Garden&VidCapChange=1"),
                    nginx.HttpsUrl(QStringLiteral("AdminDedAzaZer.htm"))});
    EXPECT_FALSE(BodyOf(form).contains("No administrator password is set")) << form.data();
    EXPECT_EQ(h.host.values.caption, QStringLiteral("Garden"));
    EXPECT_EQ(h.server->State().crossSiteCommandsRefused, 0);
}

} // namespace
