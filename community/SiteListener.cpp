#include "SiteListener.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace ovsite {

void SiteListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (open_ >= kMaxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(kIdleTimeout);
    connect(idle, &QTimer::timeout, socket, &QTcpSocket::disconnectFromHost);
    idle->start();

    // Connected before the HTTP server's own handler (it connects once the socket is handed
    // over below), so the bytes are counted while they are still unread.
    auto unanswered = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, idle, unanswered] {
        idle->start();
        *unanswered += socket->bytesAvailable();
        if (*unanswered > kMaxUnansweredBytes)
            socket->abort();
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [idle, unanswered] {
        idle->start();
        *unanswered = 0;
    });
    addPendingConnection(socket);
}

} // namespace ovsite
