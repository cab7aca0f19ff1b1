#pragma once

// The built-in web server: the listening socket and the pool of connection sockets, one request
// and one response per connection, the viewer counts and the status text.
//
// Usage by the main window:
//
//     server = new ov::WebServer({host, messageSink, programFolder + "/WebRoot",
//                                 serverStatusTimer, viewerSweepTimer},
//                                this);
//     connect(btnStartServer, &QAbstractButton::clicked, server,
//             [=] { server->StartServer(txtHTTPServerPort->text()); });
//     connect(btnStopServer, &QAbstractButton::clicked, server, &ov::WebServer::StopServer);
//     connect(server, &ov::WebServer::StateChanged, ...);      // buttons, port field, URL
//     connect(server, &ov::WebServer::StatusTextChanged, ...); // the status label
//     ...
//     server->CloseAllSockets(); // at shutdown
//
// The host gives each request the program's values and carries out the remote control (see
// ServerHost). The server connects the two timers' timeout signals itself and starts and stops
// them; their intervals (1000 ms and 3000 ms) are the window's. Every reference and pointer in
// Setup must stay valid for the server's lifetime.

#include "net/AsyncSocket.h"
#include "server/RequestCollector.h"
#include "server/RequestHandler.h"
#include "server/ServerHost.h"
#include "server/ViewerTracker.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

class QTimer;

namespace ov {

class MessageSink;

// The server's state, written by the server alone.
struct ServerState {
    bool running = false;
    // Connection sockets in the pool: 0 until the first start; a stop keeps the number until the
    // next start makes a new pool.
    int connectionSockets = 0;
    QDateTime started; // of the last start; null before the first
    QString url;       // the address served under, "http://<address>[:<port>]"; empty when stopped
    // Remote-control commands dropped because another site's page sent them.
    int crossSiteCommandsRefused = 0;
};

class WebServer : public QObject {
    Q_OBJECT
public:
    // No connection stays open longer than this, counted from its acceptance.
    static constexpr int kConnectionTimeout_ms = 20000;
    // The pool never grows beyond this many connection sockets (less when the process may not
    // open that many files); a connection past it is closed at once.
    static constexpr int kMaxPoolSize = 1024;

    struct Setup {
        ServerHost& host;
        MessageSink& messages; // port errors
        QString webRoot;
        QTimer* statusTimer;      // status refresh while serving
        QTimer* viewerSweepTimer; // viewer time-out sweep
    };

    WebServer(const Setup& setup, QObject* parent = nullptr);
    ~WebServer() override;

    // Closes and destroys every connection socket and closes the listening one (program exit).
    void CloseAllSockets();

    const ServerState& State() const { return state_; }
    // The addresses a browser opens while the server listens, "http://HOST:PORT/": every IPv4
    // address of this machine (loopback included) when it listens on all of them; empty when
    // it does not listen.
    QStringList ListeningUrls() const;
    // The program has just written `bytes` into the file at the absolute `path`: while the server
    // runs, a file directly in its web root is kept for the next requests without being read.
    void PictureSaved(const QString& path, const QByteArray& bytes) {
        if (state_.running)
            handler_.PictureSaved(path, bytes);
    }
    int ViewersCurrent() const { return viewers_.ViewersCurrent(); }
    int ViewersTotal() const { return viewers_.ViewersTotal(); }
    QString WebCamViewers() const { return viewers_.WebCamViewers(); }

    // The socket at `index` (0 listens; 1 to the pool's size serve), or null when it does not
    // exist.
    const AsyncSocket* Socket(int index) const;
    int PoolCap() const { return poolCap_; }

    // Seams for tests and the benchmark harness.
    int ConnectionTimeout() const { return connectionTimeout_ms_; }
    void SetConnectionTimeout(int timeout_ms) { connectionTimeout_ms_ = timeout_ms; }
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // Where the server listens: every IPv4 address of this machine unless set. On a loopback
    // address the server stands behind a proxy on this machine, and a request from loopback is
    // taken to come from the client its X-Forwarded-For header names (ClientAddress).
    void SetListenAddress(const QHostAddress& address);
    void SetPoolCap(int cap);
    // Every request is taken to come from `address` instead of its socket's peer (empty: the
    // peer), so that a peer beyond this machine can be shown without leaving it.
    void SetPeerAddressOverride(const QString& address) { peerOverride_ = address; }

public slots:
    // Listens on the port `portText` names (the port field's text); a text that is no port, or
    // a port that cannot be opened, is reported to the message window.
    void StartServer(const QString& portText);
    void StopServer();
    void UpdateServerStatus();
    void TimeOutWebCamViewers();

signals:
    void StateChanged(const ov::ServerState& state);
    // The status text (ServerStatusText), on every refresh.
    void StatusTextChanged(const QString& text);

private:
    using Clock = std::chrono::steady_clock;

    struct Connection {
        AsyncSocket* socket = nullptr;
        Clock::time_point deadline; // when the connection is ended unanswered; none while idle
        bool open = false;          // taken, and not ended since
        RequestCollector collector;
        bool answered = false;
    };

    AsyncSocket* Listener() const { return connections_[0].socket; }
    int PoolSize() const { return static_cast<int>(connections_.size()) - 1; }
    void AddConnectionSocket(); // the next index
    void DestroyConnectionSockets();
    int GrowPool();
    void TakeConnection(int index, qintptr requestID);
    void EndConnection(int index);
    // Ends the connections past their time limit, and sets the limit timer for the next one.
    void EndOverdueConnections();
    void ScheduleLimitTimer(Clock::time_point deadline);
    void SetRunning(bool running);
    void ReportPortError(const QString& text);

    void OnConnectionRequest(int index, qintptr requestID);
    void OnDataArrival(int index);

    ServerHost& host_;
    MessageSink& messages_;
    QTimer* statusTimer_;
    QTimer* viewerSweepTimer_;
    RequestHandler handler_;
    ViewerTracker viewers_;
    ServerState state_;
    // The listening socket at 0, the connection sockets from 1 on.
    std::vector<Connection> connections_;
    std::function<QDateTime()> clock_;
    // One timer for all connections' time limits, due at the earliest of them.
    QTimer* limitTimer_;
    Clock::time_point limitTimerDue_;
    QHostAddress listenAddress_{QHostAddress::AnyIPv4};
    QString peerOverride_;
    int connectionTimeout_ms_ = kConnectionTimeout_ms;
    int poolCap_;
};

} // namespace ov
