#include "server_harness.h"

#include "shell/CaptureActions.h"
#include "server/PageTemplates.h"
#include "server/WebRootPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>

namespace ovtest {

namespace {

// Asks the system for an unused port by listening on port 0 and reading back the assigned one. The
// probe closes when it goes out of scope, so the port is only likely to stay free, which is why
// Start retries. If listen fails, serverPort returns 0.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// The condition is checked first, so a condition that already holds returns true without running
// any loop. Between checks a nested loop runs for about 5 ms so socket, timer and process signals
// are delivered. The single-shot limit timer becoming inactive is what signals that timeout_ms has
// passed.
bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(timeout_ms);
    while (!done()) {
        if (!limit.isActive())
            return false;
        QEventLoop loop;
        // The single shot is tied to this loop object, so it cannot quit a later loop. Each pass
        // lasts at most about 5 ms even when no event arrives.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Polls the process state through WaitFor rather than blocking, so the server in the same thread
// keeps answering the child, for example curl. On timeout the process is killed and given up to 5
// s more. The exit code and output are read in both cases, so a killed process still returns what
// it printed.
ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeout_ms) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    result.finished = WaitFor([&] { return process.state() == QProcess::NotRunning; }, timeout_ms);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Bind and connect failures come back as text in place of the response, so a comparison with an
// expected response fails visibly. After sending, it waits up to the default 10 s for the server
// to close and then appends any unread bytes. If the server never closes, the result is whatever
// arrived before the timeout.
QByteArray RawExchange(quint16 port, const QList<QByteArray>& pieces, int pause_ms,
                       const QHostAddress& from) {
    QTcpSocket socket;
    if (!from.isNull() && !socket.bind(from))
        return "cannot bind";
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return "cannot connect";
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pause_ms > 0)
            WaitFor([] { return false; }, pause_ms);
        socket.write(pieces[i]);
        socket.flush();
    }
    WaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
    received += socket.readAll();
    return received;
}

// The body starts 4 bytes after the first CRLFCRLF: for "H\r\n\r\nB" end is 1 and the body is "B".
// With no blank line the body is empty.
QByteArray BodyOf(const QByteArray& response) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

// With no blank line the whole response counts as the header, so an unterminated reply still
// compares in full.
QByteArray HeaderOf(const QByteArray& response) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? response : response.left(end + 4);
}

// An unreadable file gives an empty array, which cannot be told apart from an empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written. WriteOnly replaces any existing
// content.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// now starts at the real time. Tests move it by hand, and the server reads it through SetClock, so
// time-based behaviour can be checked without waiting.
ServerHarness::ServerHarness() : now(QDateTime::currentDateTime()) {
    state.WCImageBaseName = QStringLiteral("DedAzaZerImage");
    state.BroadcastInterval = 1000;
    state.AppletFrames = ov::BuildAppletFrames(state.WCImageBaseName, false);
    state.HTMLCopyright = QStringLiteral("<p>(c)</p>");
    state.HTTPWebCamList =
        ov::WebCamListHtml({QStringLiteral("Camera A"), QStringLiteral("Test pattern")});
    // The default pages are written into the web root inside the temporary folder before the
    // server exists.
    ov::InstallWebRootPages(WebRoot());

    // Every control is parented to window, so window deletes them. The combo box lists the same
    // two sources as the web-cam list.
    auto* sources = new QComboBox(&window);
    sources->addItems({QStringLiteral("Camera A"), QStringLiteral("Test pattern")});
    sources->setCurrentIndex(0);
    // Aggregate initialisation is positional, so the widgets must follow the member order of
    // ov::ServerControls.
    controls = ov::ServerControls{
        new QLineEdit(&window),   new QLineEdit(&window),
        new QLineEdit(&window),   new QLineEdit(&window),
        new QLineEdit(&window),   new QLineEdit(QStringLiteral("1"), &window),
        new QCheckBox(&window),   sources,
        new QTextEdit(&window),   new QLabel(&window),
        new QPushButton(&window), new QPushButton(&window),
    };
    controls.btnStopServer->hide(); // the window shows only the start button at first
    // Only the viewer timeout timer is started here.
    tmrServerStatus.setInterval(1000);
    tmrTimeOutWebCamViewers.setInterval(3000);
    tmrTimeOutWebCamViewers.start();

    // The server receives the harness members it works with. server is declared after them, so it
    // is destroyed before they are.
    const ov::WebServer::Views views{state,
                                     messages,
                                     actions,
                                     controls,
                                     [] { return QSize(320, 240); },
                                     WebRoot(),
                                     &tmrServerStatus,
                                     &tmrTimeOutWebCamViewers};
    server = std::make_unique<ov::WebServer>(views);
    server->SetListenAddress(QHostAddress::LocalHost);
    // The clock returns the member now on each call, so a test that assigns h.now affects the
    // server's next request.
    server->SetClock([this] { return now; });
}

ServerHarness::~ServerHarness() {
    // Open client connections are closed while the members the server refers to still exist.
    server->CloseAllSockets();
    server.reset();
}

bool ServerHarness::Start() {
    // The probed port may be taken by someone else before the server listens: try again.
    for (int attempt = 0; attempt < 5 && !state.ServerRunning; ++attempt) {
        // Each attempt writes the probed port into the port field before calling StartServer with
        // no arguments. The loop ends at the first attempt that sets ServerRunning, and Start
        // returns false after five failures.
        port = FreePort();
        controls.txtHTTPServerPort->setText(QString::number(port));
        server->StartServer();
    }
    return state.ServerRunning;
}

QString ServerHarness::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(path);
}

QByteArray ServerHarness::Curl(const QStringList& arguments) {
    // curl's own 20 s limit lies below RunProcess's 30 s default, so curl normally ends by itself.
    // If it still does not finish, the fixed text replaces its output so comparisons fail.
    const ProcessResult result = RunProcess(
        QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--http1.0"),
                                            QStringLiteral("--max-time"), QStringLiteral("20")} +
                                    arguments);
    return result.finished ? result.out : QByteArray("curl did not finish");
}

} // namespace ovtest
