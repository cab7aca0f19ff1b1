#pragma once

// The site's listening socket, and the bounds every connection it accepts lives within. The HTTP
// server reads a request's whole body before any route sees it, so it is here, before the
// server reads, that a stranger is kept from filling the memory or holding sockets forever:
// - a connection may send at most kMaxUnansweredBytes that have not been answered yet: an upload
//   somewhat over the largest picture the site takes is still read and answered "too large" by
//   its route, a longer one is cut without an answer;
// - a connection that sends nothing and is sent nothing for kIdleTimeout is closed;
// - at most kMaxConnections are open at once; one more is closed at once.
// Connections send without delay (TCP_NODELAY): a picture answer is written as its header and its
// body, and with Nagle's rule the body's last piece would wait for the client's delayed
// acknowledgement, some 40 ms, on every kept-alive request.

#include <QTcpServer>

#include <chrono>

namespace ovsite {

class SiteListener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr qint64 kMaxUnansweredBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::seconds kIdleTimeout{60};
    static constexpr int kMaxConnections = 512;

    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int open_ = 0;
};

} // namespace ovsite
