/*
 * Accepts each connection itself, so it can set TCP_NODELAY before queueing the socket for the
 * server.
 */
#include "LowDelayListener.h"

#include <QTcpSocket>

namespace ovsite {

void LowDelayListener::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    addPendingConnection(socket);
}

} // namespace ovsite
