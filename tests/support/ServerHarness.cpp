#include "ServerHarness.h"

#include "EventLoop.h"

#include "server/PageTemplates.h"
#include "server/WebRootPages.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

namespace ovtest {

namespace {

constexpr int kExchange_ms = 10000; // how long a raw exchange waits to connect, and for the end

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    result.finished =
        WaitUntil([&] { return process.state() == QProcess::NotRunning; }, timeout_ms);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray RawExchange(quint16 port, const QList<QByteArray>& pieces, int pause_ms,
                       const QHostAddress& from) {
    QTcpSocket socket;
    if (!from.isNull() && !socket.bind(from))
        return "cannot bind";
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, kExchange_ms))
        return "cannot connect";
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pause_ms > 0)
            WaitUntil([] { return false; }, pause_ms);
        socket.write(pieces[i]);
        socket.flush();
    }
    WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kExchange_ms);
    received += socket.readAll();
    return received;
}

QByteArray BodyOf(const QByteArray& response) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

QByteArray HeaderOf(const QByteArray& response) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? response : response.left(end + 4);
}

void WindowStandIn::Apply(const ov::RemoteCommands& commands) {
    using Kind = ov::RemoteCommand::Kind;
    for (const ov::RemoteCommand& c : commands) {
        switch (c.kind) {
        case Kind::LowQuality:
            calls << "quality 25";
            break;
        case Kind::HighQuality:
            calls << "quality 85";
            break;
        case Kind::StopBroadcast:
            calls << "stop";
            break;
        case Kind::StartBroadcast:
            calls << "start";
            break;
        case Kind::PauseBroadcast:
            calls << "pause";
            break;
        case Kind::DateStampOn:
        case Kind::DateStampOff:
            dateStamp = c.kind == Kind::DateStampOn;
            break;
        case Kind::SetCaption:
            values.caption = c.text;
            break;
        case Kind::SetRate:
            calls << QStringLiteral("slider %1").arg(c.number);
            break;
        case Kind::SetViewerPassword:
            values.passwords.view = c.text;
            break;
        case Kind::SelectSource:
            sourceIndex = c.number;
            break;
        case Kind::SetWelcomeMessage:
            values.welcomeMessage = c.text;
            break;
        }
    }
}

ServerHarness::ServerHarness() : now(QDateTime::currentDateTime()) {
    ov::PageSnapshot& v = host.values;
    v.pictureBaseName = QStringLiteral("DedAzaZerImage");
    v.broadcastInterval_ms = 1000;
    v.appletFrames = ov::BuildAppletFrames(v.pictureBaseName, false);
    v.footer = QStringLiteral("<p>(c)</p>");
    v.sourceOptions =
        ov::WebCamListHtml({QStringLiteral("Camera A"), QStringLiteral("Test pattern")});
    v.sourceCount = 2;
    v.timeLapseFrames = QStringLiteral("1");
    v.pictureSize = QSize(320, 240);
    ov::InstallWebRootPages(WebRoot());

    serverStatusTimer.setInterval(1000);
    viewerSweepTimer.setInterval(3000);
    viewerSweepTimer.start();

    server = std::make_unique<ov::WebServer>(
        ov::WebServer::Setup{host, messages, WebRoot(), &serverStatusTimer, &viewerSweepTimer});
    server->SetListenAddress(QHostAddress::LocalHost);
    server->SetClock([this] { return now; });
    QObject::connect(server.get(), &ov::WebServer::StateChanged,
                     [this](const ov::ServerState& state) { shownState = state; });
    QObject::connect(server.get(), &ov::WebServer::StatusTextChanged,
                     [this](const QString& text) { statusText = text; });
}

ServerHarness::~ServerHarness() {
    server->CloseAllSockets();
    server.reset();
}

bool ServerHarness::Start() {
    // The probed port may be taken by someone else before the server listens: try again.
    for (int attempt = 0; attempt < 5 && !server->State().running; ++attempt) {
        port = FreePort();
        server->StartServer(QString::number(port));
    }
    return server->State().running;
}

QString ServerHarness::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path);
}

QByteArray ServerHarness::Curl(const QStringList& arguments) {
    const ProcessResult result = RunProcess(
        QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--http1.0"),
                                            QStringLiteral("--max-time"), QStringLiteral("20")} +
                                    arguments);
    return result.finished ? result.out : QByteArray("curl did not finish");
}

} // namespace ovtest
