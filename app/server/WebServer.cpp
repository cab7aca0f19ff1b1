#include "server/WebServer.h"

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "server/TextCase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <optional>

namespace ov {

namespace {

constexpr int kInitialSocks = 3;
constexpr int kPoolGrowth = 2;
// Files the rest of the program may hold open besides the server's connections (the display
// connection, the capture device, pictures, the settings file, the embedded browsers' pipes).
constexpr rlim_t kFilesKeptForTheProgram = 128;

int PoolCapForFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return WebServer::kMaxPoolSize;
    if (limit.rlim_cur <= kFilesKeptForTheProgram + kInitialSocks)
        return kInitialSocks;
    return static_cast<int>(
        std::min<rlim_t>(WebServer::kMaxPoolSize, limit.rlim_cur - kFilesKeptForTheProgram));
}

// A port text the server accepts: a whole number from 1 to 65535, nothing else.
std::optional<quint16> ParsePort(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

} // namespace

WebServer::WebServer(const Views& views, QObject* parent)
    : QObject(parent), state_(views.state), messages_(views.messages), controls_(views.controls),
      tmrServerStatus_(views.tmrServerStatus),
      tmrTimeOutWebCamViewers_(views.tmrTimeOutWebCamViewers),
      handler_(views.state, views.actions, views.controls, views.pictureSize, views.webRoot),
      // Universal time: it needs no time-zone lookup, and only the displays need local time.
      clock_([] { return QDateTime::currentDateTimeUtc(); }), poolCap_(PoolCapForFileLimit()) {
    HTTP.resize(1);
    HTTP[0].socket = new AsyncSocket(0, this);
    HTTP[0].socket->SetBindAddress(listenAddress_);
    connect(HTTP[0].socket, &AsyncSocket::ConnectionRequest, this, &WebServer::OnConnectionRequest);
    connect(tmrServerStatus_, &QTimer::timeout, this, &WebServer::UpdateServerStatus);
    connect(tmrTimeOutWebCamViewers_, &QTimer::timeout, this, &WebServer::TimeOutWebCamViewers);
}

WebServer::~WebServer() = default;

const AsyncSocket* WebServer::Socket(int index) const {
    if (index < 0 || index >= static_cast<int>(HTTP.size()))
        return nullptr;
    return HTTP[index].socket;
}

void WebServer::SetListenAddress(const QHostAddress& address) {
    listenAddress_ = address;
    Listener()->SetBindAddress(address);
}

void WebServer::SetPoolCap(int cap) {
    poolCap_ = std::max(cap, kInitialSocks);
}

int WebServer::SocksCount() const {
    return state_.Socks.toInt();
}

void WebServer::StartServer() {
    AsyncSocket* listener = Listener();
    if (listener->State() != AsyncSocket::sckClosed) {
        // Already listening: only the buttons and the flag can be out of step.
        ShowServerState(true);
        UpdateServerStatus();
        return;
    }

    const QString portText = controls_.txtHTTPServerPort->text();
    const std::optional<quint16> port = ParsePort(portText);
    if (!port) {
        ReportPortError(QStringLiteral("The Server Port ") + portText +
                        QStringLiteral(" is not a port number. Please enter a whole number from "
                                       "1 to 65535."));
        return;
    }
    listener->SetLocalPort(*port);
    if (const auto error = listener->Listen()) {
        if (error->number == AsyncSocket::kAddressInUse)
            ReportPortError(QStringLiteral("The Server Port ") + portText +
                            QStringLiteral(" is in use. Please try a higher port number."));
        else
            ReportPortError(QStringLiteral("The Server Port ") + portText +
                            QStringLiteral(" cannot be opened: ") + error->description);
        return;
    }

    QString url = QStringLiteral("http://") + listener->LocalIP();
    if (listener->LocalPort() != 80)
        url += QLatin1Char(':') + QString::number(listener->LocalPort());
    controls_.txtServerURL->setText(url);

    DestroyConnectionSockets();
    state_.Socks = QString::number(kInitialSocks);
    for (int i = 1; i <= kInitialSocks; ++i)
        CreateConnectionSocket(i);

    tmrServerStatus_->start();
    controls_.txtHTTPServerPort->setEnabled(false);
    ShowServerState(true);
    viewers_.ResetCurrent();
    tmrTimeOutWebCamViewers_->start();
    serverStartTime_ = clock_();
    UpdateServerStatus();
}

void WebServer::StopServer() {
    Listener()->Close();
    tmrServerStatus_->stop();
    controls_.txtHTTPServerPort->setEnabled(true);
    DestroyConnectionSockets();
    ShowServerState(false);
    viewers_.Clear();
    tmrTimeOutWebCamViewers_->stop();
    UpdateServerStatus();
}

void WebServer::CloseAllSockets() {
    DestroyConnectionSockets();
    Listener()->Close();
}

void WebServer::UpdateServerStatus() {
    ServerStatus status;
    status.running = state_.ServerRunning;
    status.localAddress = Listener()->LocalIP();
    status.port = Listener()->LocalPort();
    status.started = serverStartTime_;
    status.viewersCurrent = viewers_.ViewersCurrent();
    status.viewersTotal = viewers_.ViewersTotal();
    const int socks = std::min(SocksCount(), static_cast<int>(HTTP.size()) - 1);
    for (int i = 1; i <= socks; ++i)
        if (HTTP[i].socket && HTTP[i].socket->State() != AsyncSocket::sckClosed)
            ++status.connections;
    controls_.lblHTTPServerStatus->setText(ServerStatusText(status));
}

void WebServer::TimeOutWebCamViewers() {
    if (state_.Socks.isEmpty())
        return;
    viewers_.TimeOut(clock_());
}

void WebServer::ShowServerState(bool running) {
    state_.ServerRunning = running;
    controls_.btnStopServer->setEnabled(running);
    controls_.btnStopServer->setVisible(running);
    controls_.btnStartServer->setEnabled(!running);
    controls_.btnStartServer->setVisible(!running);
}

void WebServer::ReportPortError(const QString& text) {
    ShowServerState(false);
    messages_.ShowMsgWindow(QStringLiteral("TCP/IP Port Error"), text);
    UpdateServerStatus();
}

void WebServer::CreateConnectionSocket(int index) {
    if (static_cast<int>(HTTP.size()) <= index)
        HTTP.resize(index + 1);
    Connection& c = HTTP[index];
    if (c.socket) {
        c.socket->disconnect(this);
        c.socket->Close();
        c.socket->deleteLater();
        c.timer->deleteLater();
    }
    c = Connection{};
    c.socket = new AsyncSocket(index, this);
    c.socket->SetLocalPort(Listener()->LocalPort());
    c.timer = new QTimer(this);
    c.timer->setSingleShot(true);
    connect(c.timer, &QTimer::timeout, this, [this, index] { EndConnection(index); });
    connect(c.socket, &AsyncSocket::DataArrival, this, [this](int i, qint64) { OnDataArrival(i); });
    connect(c.socket, &AsyncSocket::SendComplete, this, &WebServer::EndConnection);
    connect(c.socket, &AsyncSocket::Error, this,
            [this](int i, int, const QString&) { EndConnection(i); });
    // A peer that closes changes nothing: its socket stays busy until its timer ends it.
}

void WebServer::DestroyConnectionSockets() {
    // Sockets may be destroyed from within their own signals (a stop while a request is being
    // handled), hence deleteLater.
    for (std::size_t i = 1; i < HTTP.size(); ++i) {
        Connection& c = HTTP[i];
        if (!c.socket)
            continue;
        c.socket->disconnect(this);
        c.socket->Close();
        c.socket->deleteLater();
        c.timer->stop();
        c.timer->deleteLater();
    }
    HTTP.resize(1);
}

int WebServer::GrowPool() {
    const int socks = SocksCount();
    const int grown = std::min(socks + kPoolGrowth, poolCap_);
    if (grown <= socks)
        return 0;
    for (int i = socks + 1; i <= grown; ++i)
        CreateConnectionSocket(i);
    state_.Socks = QString::number(grown);
    return socks + 1;
}

void WebServer::OnConnectionRequest(int index, qintptr requestID) {
    if (index != 0)
        return;
    const int socks = std::min(SocksCount(), static_cast<int>(HTTP.size()) - 1);
    for (int i = 1; i <= socks; ++i) {
        if (HTTP[i].socket->State() == AsyncSocket::sckClosed) {
            TakeConnection(i, requestID);
            return;
        }
    }
    // Every socket is busy: grow the pool and serve the request on the first new socket. Past
    // the cap the request is left alone, and the listener closes it.
    if (const int first = GrowPool(); first > 0)
        TakeConnection(first, requestID);
}

void WebServer::TakeConnection(int index, qintptr requestID) {
    Connection& c = HTTP[index];
    if (!c.socket->Accept(requestID))
        return;
    c.collector.Reset();
    c.answered = false;
    ++c.generation;
    c.timer->start(connectionTimeout_ms_);
    // A client sends its request right behind its connection: what has come already is served
    // now rather than on the next turn of the event loop.
    OnDataArrival(index);
}

void WebServer::EndConnection(int index) {
    if (index <= 0 || index >= static_cast<int>(HTTP.size()) || !HTTP[index].socket)
        return;
    HTTP[index].socket->Close();
    HTTP[index].timer->stop();
}

void WebServer::OnDataArrival(int index) {
    if (index <= 0 || index >= static_cast<int>(HTTP.size()))
        return;
    Connection& c = HTTP[index];
    const QByteArray data = c.socket->GetData();
    if (data.isEmpty()) {
        // An arrival without data ends the connection, unless the socket says it is still
        // connected (the data of this arrival was read with an earlier one).
        if (c.socket->State() != AsyncSocket::sckConnected)
            EndConnection(index);
        return;
    }
    if (c.answered)
        return; // anything after the one request of a connection is not read
    switch (c.collector.Feed(data)) {
    case RequestCollector::Status::Incomplete:
        return;
    case RequestCollector::Status::TooLarge:
    case RequestCollector::Status::Malformed:
        EndConnection(index);
        return;
    case RequestCollector::Status::Complete:
        break;
    }
    c.answered = true;

    QPointer<AsyncSocket> socket = c.socket;
    const quint64 generation = c.generation;
    const RequestHandler::Result result = handler_.Handle(
        c.collector.Request(), [&socket] { return socket ? socket->LocalIP() : QString(); },
        clock_);
    const bool picture = !state_.WCImageBaseName.isEmpty() &&
                         LowerCasedContains(result.path, state_.WCImageBaseName);

    // The remote control may have let other events run: the pool may have grown or been
    // destroyed, and this connection may have ended and the socket taken a new one.
    if (!socket || index >= static_cast<int>(HTTP.size()) || HTTP[index].socket != socket ||
        HTTP[index].generation != generation || socket->State() == AsyncSocket::sckClosed)
        return;
    const QString remoteAddress = picture ? socket->RemoteHostIP() : QString();
    // Most responses leave at once; the connection then ends here, as on send complete.
    if (socket->SendDataAtOnce(result.response))
        EndConnection(index);
    if (picture)
        viewers_.Track(remoteAddress, clock_());
}

} // namespace ov
