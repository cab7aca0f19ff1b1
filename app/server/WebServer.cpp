#include "server/WebServer.h"

#include "broadcast/Actions.h"
#include "server/ClientAddress.h"
#include "server/TextCase.h"

#include <QNetworkInterface>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace ov {

namespace {

constexpr int kInitialPoolSize = 3;
constexpr int kPoolGrowth = 2;
// Files the rest of the program may hold open besides the server's connections (the display
// connection, the capture device, pictures, the settings file, the embedded browsers' pipes).
constexpr rlim_t kFilesKeptForTheProgram = 128;

int PoolCapForFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return WebServer::kMaxPoolSize;
    if (limit.rlim_cur <= kFilesKeptForTheProgram + kInitialPoolSize)
        return kInitialPoolSize;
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

WebServer::WebServer(const Setup& setup, QObject* parent)
    : QObject(parent), host_(setup.host), messages_(setup.messages),
      statusTimer_(setup.statusTimer), viewerSweepTimer_(setup.viewerSweepTimer),
      handler_(setup.webRoot),
      // Universal time: it needs no time-zone lookup, and only the displays need local time.
      clock_([] { return QDateTime::currentDateTimeUtc(); }), limitTimer_(new QTimer(this)),
      poolCap_(PoolCapForFileLimit()) {
    limitTimer_->setSingleShot(true);
    connect(limitTimer_, &QTimer::timeout, this, &WebServer::EndOverdueConnections);
    connections_.resize(1);
    connections_[0].socket = new AsyncSocket(0, this);
    connections_[0].socket->SetBindAddress(listenAddress_);
    connect(Listener(), &AsyncSocket::ConnectionRequest, this, &WebServer::OnConnectionRequest);
    connect(statusTimer_, &QTimer::timeout, this, &WebServer::UpdateServerStatus);
    connect(viewerSweepTimer_, &QTimer::timeout, this, &WebServer::TimeOutWebCamViewers);
}

WebServer::~WebServer() = default;

const AsyncSocket* WebServer::Socket(int index) const {
    if (index < 0 || index >= static_cast<int>(connections_.size()))
        return nullptr;
    return connections_[index].socket;
}

void WebServer::SetListenAddress(const QHostAddress& address) {
    listenAddress_ = address;
    Listener()->SetBindAddress(address);
}

void WebServer::SetPoolCap(int cap) {
    poolCap_ = std::max(cap, kInitialPoolSize);
}

void WebServer::StartServer(const QString& portText) {
    AsyncSocket* listener = Listener();
    if (listener->State() != AsyncSocket::sckClosed) {
        // Already listening: only the window can be out of step.
        SetRunning(true);
        UpdateServerStatus();
        return;
    }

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

    state_.url = QStringLiteral("http://") + listener->LocalIP();
    if (listener->LocalPort() != 80)
        state_.url += QLatin1Char(':') + QString::number(listener->LocalPort());

    DestroyConnectionSockets();
    for (int i = 1; i <= kInitialPoolSize; ++i)
        AddConnectionSocket();
    state_.connectionSockets = kInitialPoolSize;

    statusTimer_->start();
    viewers_.ResetCurrent();
    viewerSweepTimer_->start();
    state_.started = clock_();
    SetRunning(true);
    UpdateServerStatus();
}

QStringList WebServer::ListeningUrls() const {
    if (!state_.running)
        return {};
    QList<QHostAddress> addresses{listenAddress_};
    if (listenAddress_ == QHostAddress(QHostAddress::AnyIPv4)) {
        addresses.clear();
        for (const QHostAddress& address : QNetworkInterface::allAddresses())
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                addresses << address;
    }
    QStringList urls;
    for (const QHostAddress& address : addresses)
        urls
            << QStringLiteral("http://%1:%2/").arg(address.toString()).arg(Listener()->LocalPort());
    return urls;
}

void WebServer::StopServer() {
    Listener()->Close();
    statusTimer_->stop();
    DestroyConnectionSockets();
    state_.url.clear();
    SetRunning(false);
    viewers_.Clear();
    viewerSweepTimer_->stop();
    UpdateServerStatus();
}

void WebServer::CloseAllSockets() {
    DestroyConnectionSockets();
    Listener()->Close();
}

void WebServer::UpdateServerStatus() {
    ServerStatus status;
    status.running = state_.running;
    status.localAddress = Listener()->LocalIP();
    status.port = Listener()->LocalPort();
    status.started = state_.started;
    status.viewersCurrent = viewers_.ViewersCurrent();
    status.viewersTotal = viewers_.ViewersTotal();
    for (int i = 1; i <= PoolSize(); ++i)
        if (connections_[i].socket->State() != AsyncSocket::sckClosed)
            ++status.connections;
    emit StatusTextChanged(ServerStatusText(status));
}

void WebServer::TimeOutWebCamViewers() {
    if (state_.connectionSockets == 0)
        return; // never started
    viewers_.TimeOut(clock_());
}

void WebServer::SetRunning(bool running) {
    state_.running = running;
    emit StateChanged(state_);
}

void WebServer::ReportPortError(const QString& text) {
    SetRunning(false);
    messages_.ShowFailure(QStringLiteral("TCP/IP Port Error"), text);
    UpdateServerStatus();
}

void WebServer::AddConnectionSocket() {
    const int index = static_cast<int>(connections_.size());
    Connection& c = connections_.emplace_back();
    c.socket = new AsyncSocket(index, this);
    c.socket->SetLocalPort(Listener()->LocalPort());
    connect(c.socket, &AsyncSocket::DataArrival, this, [this](int i, qint64) { OnDataArrival(i); });
    connect(c.socket, &AsyncSocket::SendComplete, this, &WebServer::EndConnection);
    connect(c.socket, &AsyncSocket::Error, this,
            [this](int i, int, const QString&) { EndConnection(i); });
    // A peer that closes changes nothing: its socket stays busy until its timer ends it.
}

void WebServer::DestroyConnectionSockets() {
    // A stop may come from within a socket's own signal (the window's stop button while a
    // response is being sent), hence deleteLater.
    for (std::size_t i = 1; i < connections_.size(); ++i) {
        Connection& c = connections_[i];
        c.socket->disconnect(this);
        c.socket->Close();
        c.socket->deleteLater();
    }
    connections_.resize(1);
    limitTimer_->stop();
}

int WebServer::GrowPool() {
    const int size = PoolSize();
    const int grown = std::min(size + kPoolGrowth, poolCap_);
    if (grown <= size)
        return 0;
    for (int i = size + 1; i <= grown; ++i)
        AddConnectionSocket();
    state_.connectionSockets = grown;
    emit StateChanged(state_);
    return size + 1;
}

void WebServer::OnConnectionRequest(int index, qintptr requestID) {
    if (index != 0)
        return;
    for (int i = 1; i <= PoolSize(); ++i) {
        if (connections_[i].socket->State() == AsyncSocket::sckClosed) {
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
    Connection& c = connections_[index];
    if (!c.socket->Accept(requestID))
        return;
    c.collector.Reset();
    c.answered = false;
    c.open = true;
    c.deadline = Clock::now() + std::chrono::milliseconds(connectionTimeout_ms_);
    ScheduleLimitTimer(c.deadline);
    // A client sends its request right behind its connection: what has come already is served
    // now rather than on the next turn of the event loop.
    OnDataArrival(index);
}

void WebServer::EndConnection(int index) {
    if (index <= 0 || index > PoolSize())
        return;
    connections_[index].socket->Close();
    connections_[index].open = false;
}

void WebServer::ScheduleLimitTimer(Clock::time_point deadline) {
    // Every connection has the same limit, so a timer already running is nearly always due
    // first; it is moved only when the limit was shortened since it was set.
    if (limitTimer_->isActive() && limitTimerDue_ <= deadline)
        return;
    limitTimerDue_ = deadline;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    limitTimer_->start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

void WebServer::EndOverdueConnections() {
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    for (int i = 1; i <= PoolSize(); ++i) {
        Connection& c = connections_[i];
        if (!c.open)
            continue;
        if (c.deadline <= now)
            EndConnection(i);
        else if (!next || c.deadline < *next)
            next = c.deadline;
    }
    if (next)
        ScheduleLimitTimer(*next);
}

void WebServer::OnDataArrival(int index) {
    if (index <= 0 || index > PoolSize())
        return;
    Connection& c = connections_[index];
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

    // The decision is taken on the program's values as the request finds them. Its remote
    // control is carried out by the host at once, and the response made from the values after
    // it, so that a page shows the new caption, rate, password... as the window does. The host
    // runs no events in between (ServerHost::Apply), so nothing can end this connection or
    // change the pool while the request is handled.
    AsyncSocket* socket = c.socket;
    const QString peer = peerOverride_.isEmpty()
                             ? ClientAddress(socket->RemoteHostIP(), c.collector.Request(),
                                             listenAddress_.isLoopback())
                             : peerOverride_;
    PageSnapshot snapshot = host_.Snapshot();
    RequestHandler::Decision decision =
        handler_.Decide(c.collector.Request(), snapshot, peer, clock_);
    if (decision.refusedCommands > 0) {
        state_.crossSiteCommandsRefused += decision.refusedCommands;
        std::fprintf(stderr,
                     "Web server: %d remote-control commands from %s refused: sent by "
                     "another site's page.\n",
                     decision.refusedCommands, qPrintable(peer));
    }
    if (!decision.commands.empty()) {
        host_.Apply(decision.commands);
        snapshot = host_.Snapshot();
    }
    const bool picture = !snapshot.pictureBaseName.isEmpty() &&
                         LowerCasedContains(decision.path, snapshot.pictureBaseName);
    const Response response =
        handler_.Respond(std::move(decision), snapshot, [socket] { return socket->LocalIP(); });

    // Most responses leave at once; the connection then ends here, as on send complete.
    if (socket->SendDataAtOnce(response.head, response.body))
        EndConnection(index);
    if (picture)
        viewers_.Track(peer, clock_());
}

} // namespace ov
