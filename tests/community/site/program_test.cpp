// The real program and the real site together: Ov-WebCam runs headless with the site as its
// community host, the member logs in through the program's embedded browser (driven over its
// DevTools port, as a person would type), the broadcast is started through the program's own web
// server, and every tick's picture reaches the member's camera page, and the community page when
// the program asks for it.
#include "CommunitySite.h"

#include "EventLoop.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using ovtest::CommunitySite;
using ovtest::Reply;
using ovtest::SiteClient;
using ovtest::WaitUntil;

const QString kPassword = QStringLiteral("correct horse battery");

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs a script in the page of the program's browsers whose address contains urlPart until it
// returns true (the page may still be loading); false when it never does.
bool RunInPage(quint16 devtoolsPort, const QString& urlPart, const QString& script) {
    SiteClient devtools(QStringLiteral("127.0.0.1:") + QString::number(devtoolsPort));
    QString socketUrl;
    WaitUntil([&] {
        const QJsonArray pages =
            QJsonDocument::fromJson(devtools.Get(QStringLiteral("/json")).body).array();
        for (const QJsonValue& page : pages)
            if (page[QStringLiteral("url")].toString().contains(urlPart))
                socketUrl = page[QStringLiteral("webSocketDebuggerUrl")].toString();
        return !socketUrl.isEmpty();
    });
    if (socketUrl.isEmpty())
        return false;
    QWebSocket socket;
    int answered = 0;
    bool done = false;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& message) {
        const QJsonObject answer = QJsonDocument::fromJson(message.toUtf8()).object();
        if (answer[QStringLiteral("id")].toInt() != answered + 1)
            return;
        ++answered;
        done = answer[QStringLiteral("result")][QStringLiteral("result")][QStringLiteral("value")]
                   .toBool();
    });
    socket.open(QUrl(socketUrl));
    if (!WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return false;
    for (int attempt = 1; attempt <= 100 && !done; ++attempt) {
        const QJsonObject call{
            {QStringLiteral("id"), attempt},
            {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
            {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), script},
                                                   {QStringLiteral("returnByValue"), true}}}};
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
        if (!WaitUntil([&] { return answered == attempt; }, 10000))
            return false;
        if (!done)
            WaitUntil([] { return false; }, 200);
    }
    return done;
}

class ProgramOnSite : public testing::TestWithParam<int> {
protected:
    void TearDown() override {
        if (program_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(program_.processId()), SIGTERM);
        if (!program_.waitForFinished(15000))
            program_.kill();
    }

    // Whether the site's log lists a request of one method and path after one of another.
    bool LoggedAfter(const QString& earlier, const QString& later) const {
        const QString log = site_->Log();
        const qsizetype at = log.indexOf(QLatin1Char(' ') + earlier + QLatin1Char(' '));
        return at >= 0 && log.indexOf(QLatin1Char(' ') + later + QLatin1Char(' '), at) > at;
    }

    QTemporaryDir data_;
    QTemporaryDir home_;
    std::unique_ptr<CommunitySite> site_;
    QProcess program_;
};

TEST_P(ProgramOnSite, TheProgramLogsInAndEveryTickReachesTheSite) {
    const int room = GetParam();
    site_ = std::make_unique<CommunitySite>(data_.path());
    ASSERT_TRUE(site_->Start()) << site_->Log().toStdString();
    SiteClient viewer(site_->Host());
    ASSERT_TRUE(viewer.SignUp(QStringLiteral("ann"), kPassword));

    const quint16 serverPort = FreePort();
    const quint16 devtoolsPort = FreePort();
    {
        QFile settings(home_.filePath(QStringLiteral("Orvanta WebCam.ini")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("Form1.cmboSource=0\r\nForm1.txtBroadcastRate=1\r\n"
                                      "Form1.txtCommunityHost=%1\r\nForm1.cmboBroadcastTo=%2\r\n"
                                      "Form1.chkAutoStartHTTPServerPrgLoad=1\r\n"
                                      "Form1.txtHTTPServerPort=%3\r\n")
                           .arg(site_->Host())
                           .arg(room)
                           .arg(serverPort)
                           .toLatin1());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
               QStringLiteral("127.0.0.1:") + QString::number(devtoolsPort));
    program_.setProcessEnvironment(env);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.start(QStringLiteral(OV_WEBCAM_EXE),
                   {QStringLiteral("--home"), home_.path(), QStringLiteral("--headless")});
    ASSERT_TRUE(program_.waitForStarted(10000));

    // The member types the name and the password into the log-in page in the community panel.
    ASSERT_TRUE(RunInPage(devtoolsPort, QStringLiteral("/WebCamLoginForm.asp"),
                          QStringLiteral("(function () {"
                                         "  var f = document.forms[0];"
                                         "  if (!f) return false;"
                                         "  f.elements['name'].value = 'ann';"
                                         "  f.elements['password'].value = '%1';"
                                         "  f.submit();"
                                         "  return true;"
                                         "})()")
                              .arg(kPassword)));
    // Once the folder is taken from the page, the program loads the watchers page again.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return LoggedAfter(QStringLiteral("POST /WebCamLoginForm.asp"),
                               QStringLiteral("GET /WebCamWhosWatching.asp"));
        },
        30000))
        << site_->Log().toStdString();

    // Started from afar, through the program's own web server.
    EXPECT_EQ(SiteClient(QStringLiteral("127.0.0.1:") + QString::number(serverPort))
                  .Get(QStringLiteral("/index.htm?WCBC=start"))
                  .status,
              200);

    // The site's log names the upload page; the pictures are asked for only once one came.
    ASSERT_TRUE(WaitUntil(
        [&] { return site_->Log().contains(QStringLiteral(" POST /WebCamUpload.asp 200 ")); },
        30000))
        << site_->Log().toStdString();
    const Reply first = viewer.Get(QStringLiteral("/cam/ann/picture.jpg"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(QImage::fromData(first.body, "JPG").size(), QSize(640, 480));
    // Each tick posts again: a newer picture follows.
    EXPECT_TRUE(WaitUntil(
        [&] { return site_->Log().count(QStringLiteral(" POST /WebCamUpload.asp 200 ")) >= 2; },
        30000));
    EXPECT_NE(viewer.Get(QStringLiteral("/cam/ann/picture.jpg")).Header("ETag"),
              first.Header("ETag"));

    EXPECT_TRUE(viewer.Get(QStringLiteral("/cam/ann"))
                    .Text()
                    .contains(QStringLiteral("/cam/ann/picture.jpg")));
    EXPECT_EQ(
        viewer.Get(QStringLiteral("/")).Text().contains(QStringLiteral("/cam/ann/picture.jpg")),
        room == 1);
}

INSTANTIATE_TEST_SUITE_P(Rooms, ProgramOnSite, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("CommunityPage")
                                                    : std::string("OwnPage");
                         });

} // namespace
