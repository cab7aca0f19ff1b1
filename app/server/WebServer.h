#pragma once

// The built-in web server: the listening socket and the pool of connection sockets (the indexed
// array HTTP), one request and one response per connection, the viewer counts and the status
// text.
//
// Usage by the main window:
//
//     ov::WebServer::Views views{state, messageSink, broadcastActions,
//                                {txtHTTPServerPort, txtServerURL, ..., btnStopServer},
//                                [this] { return pictureSizeFromDestRect(); },
//                                state.SaveFramePath, tmrServerStatus, tmrTimeOutWebCamViewers};
//     server = new ov::WebServer(views, this);
//     connect(btnStartServer, &QAbstractButton::clicked, server, &ov::WebServer::StartServer);
//     connect(btnStopServer, &QAbstractButton::clicked, server, &ov::WebServer::StopServer);
//     ...
//     server->CloseAllSockets(); // at shutdown
//
// The server connects the two timers' timeout signals itself and starts and stops them; their
// intervals (1000 ms and 3000 ms) are the window's. Every pointer in Views must stay valid for
// the server's lifetime.

#include "net/AsyncSocket.h"
#include "server/RequestCollector.h"
#include "server/RequestHandler.h"
#include "server/ServerControls.h"
#include "server/ViewerTracker.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

namespace ov {

struct AppState;
class BroadcastActions;
class MessageSink;

class WebServer : public QObject {
    Q_OBJECT
public:
    // No connection stays open longer than this, counted from its acceptance.
    static constexpr int kConnectionTimeout_ms = 20000;
    // The pool never grows beyond this many connection sockets (less when the process may not
    // open that many files); a connection past it is closed at once.
    static constexpr int kMaxPoolSize = 1024;

    struct Views {
        AppState& state;
        MessageSink& messages;
        BroadcastActions& actions;
        ServerControls controls;
        // The size in pixels of the pictures written (the picture object's DestRect).
        std::function<QSize()> pictureSize;
        QString webRoot;
        QTimer* tmrServerStatus;         // status refresh while serving
        QTimer* tmrTimeOutWebCamViewers; // viewer time-out sweep
    };

    WebServer(const Views& views, QObject* parent = nullptr);
    ~WebServer() override;

    // Closes and destroys every connection socket and closes the listening one (program exit).
    void CloseAllSockets();

    int ViewersCurrent() const { return viewers_.ViewersCurrent(); }
    int ViewersTotal() const { return viewers_.ViewersTotal(); }
    QString WebCamViewers() const { return viewers_.WebCamViewers(); }
    QDateTime ServerStartTime() const { return serverStartTime_; }

    // The socket at `index` (0 listens; 1 to Socks serve), or null when it does not exist.
    const AsyncSocket* Socket(int index) const;
    int PoolCap() const { return poolCap_; }

    // Seams for tests and the benchmark harness.
    int ConnectionTimeout() const { return connectionTimeout_ms_; }
    void SetConnectionTimeout(int timeout_ms) { connectionTimeout_ms_ = timeout_ms; }
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // Where the server listens: every IPv4 address of this machine unless set.
    void SetListenAddress(const QHostAddress& address);
    void SetPoolCap(int cap);

public slots:
    void StartServer();
    void StopServer();
    void UpdateServerStatus();
    void TimeOutWebCamViewers();

private:
    struct Connection {
        AsyncSocket* socket = nullptr; // HTTP(i)
        QTimer* timer = nullptr;       // HTTPTimer(i)
        RequestCollector collector;
        quint64 generation = 0; // counts the connections taken up on this socket
        bool answered = false;
    };

    AsyncSocket* Listener() const { return HTTP[0].socket; }
    int SocksCount() const;
    void CreateConnectionSocket(int index);
    void DestroyConnectionSockets();
    int GrowPool();
    void TakeConnection(int index, qintptr requestID);
    void EndConnection(int index);
    void ShowServerState(bool running);
    void ReportPortError(const QString& text);

    void OnConnectionRequest(int index, qintptr requestID);
    void OnDataArrival(int index);

    AppState& state_;
    MessageSink& messages_;
    ServerControls controls_;
    QTimer* tmrServerStatus_;
    QTimer* tmrTimeOutWebCamViewers_;
    RequestHandler handler_;
    ViewerTracker viewers_;
    std::vector<Connection> HTTP;
    QDateTime serverStartTime_;
    std::function<QDateTime()> clock_;
    QHostAddress listenAddress_{QHostAddress::AnyIPv4};
    int connectionTimeout_ms_ = kConnectionTimeout_ms;
    int poolCap_;
};

} // namespace ov
