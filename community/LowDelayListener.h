#pragma once

// The site's listening socket: connections it accepts send without delay (TCP_NODELAY). A
// picture answer is written as its header and its body; with Nagle's rule the body's last piece
// would wait for the client's delayed acknowledgement, some 40 ms, on every kept-alive request.

#include <QTcpServer>

namespace ovsite {

class LowDelayListener : public QTcpServer {
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};

} // namespace ovsite
