#include "server/AsyncSocket.h"

#include <QNetworkInterface>
#include <QScopedValueRollback>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

#include <utility>

namespace ov {

namespace {

// An accept that fails for want of file descriptors makes QTcpServer pause; listening resumes
// after this pause instead of never.
constexpr int kAcceptRetry_ms = 100;

QString DottedText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString MachineAddress() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return QStringLiteral("127.0.0.1");
}

} // namespace

int SocketErrorNumber(int qtSocketError) {
    switch (static_cast<QAbstractSocket::SocketError>(qtSocketError)) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::DatagramTooLargeError:
        return 10040;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::AddressInUseError:
        return AsyncSocket::kAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    default:
        return 10022;
    }
}

// Hands each accepted descriptor to the socket instead of queueing a QTcpSocket for it.
class AsyncSocket::RequestServer : public QTcpServer {
public:
    explicit RequestServer(AsyncSocket* owner) : QTcpServer(owner), owner_(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override { owner_->OnIncoming(descriptor); }

private:
    AsyncSocket* owner_;
};

AsyncSocket::AsyncSocket(int index, QObject* parent) : QObject(parent), index_(index) {}

AsyncSocket::~AsyncSocket() {
    if (socket_)
        socket_->abort();
}

quint32 AsyncSocket::LocalPort() const {
    if (InConnection())
        return socket_->localPort();
    return localPort_;
}

QString AsyncSocket::LocalIP() const {
    if (InConnection() && socket_->state() == QAbstractSocket::ConnectedState)
        return DottedText(socket_->localAddress());
    if (bindAddress_ != QHostAddress(QHostAddress::AnyIPv4) &&
        bindAddress_ != QHostAddress(QHostAddress::Any))
        return DottedText(bindAddress_);
    return MachineAddress();
}

QString AsyncSocket::RemoteHostIP() const {
    return InConnection() ? DottedText(socket_->peerAddress()) : QString();
}

std::optional<AsyncSocket::SocketError> AsyncSocket::Listen() {
    if (state_ != sckClosed)
        return SocketError{SocketErrorNumber(QAbstractSocket::UnsupportedSocketOperationError),
                           QStringLiteral("The socket is in use.")};
    if (localPort_ > 65535)
        return SocketError{SocketErrorNumber(QAbstractSocket::SocketAddressNotAvailableError),
                           QStringLiteral("The port number is out of range.")};
    if (!server_) {
        server_ = new RequestServer(this);
        connect(server_, &QTcpServer::acceptError, this, [this] {
            QTimer::singleShot(kAcceptRetry_ms, server_, [server = server_] {
                if (server->isListening())
                    server->resumeAccepting();
            });
        });
    }
    if (!server_->listen(bindAddress_, static_cast<quint16>(localPort_)))
        return SocketError{SocketErrorNumber(server_->serverError()), server_->errorString()};
    localPort_ = server_->serverPort();
    state_ = sckListening;
    return std::nullopt;
}

void AsyncSocket::Connect() {
    if (state_ != sckClosed)
        return;
    QTcpSocket* socket = ConnectionSocket();
    StartConnection();
    state_ = sckResolvingHost;
    socket->connectToHost(remoteHost_, static_cast<quint16>(remotePort_));
}

bool AsyncSocket::Accept(qintptr requestID) {
    if (state_ != sckClosed)
        return false;
    // The listener closes its own descriptor once the request has been handled, so the accepted
    // connection lives on a duplicate of it.
    const int descriptor = ::dup(static_cast<int>(requestID));
    if (descriptor < 0)
        return false;
    QTcpSocket* socket = ConnectionSocket();
    // Unbuffered: reads and writes go straight to the kernel, without a turn of the event loop
    // in between, and without a copy in Qt's buffers.
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        ::close(descriptor);
        return false;
    }
    StartConnection();
    state_ = sckConnected;
    // A client usually sends its request right behind its connection: report data that is
    // already there now rather than on the next turn of the event loop.
    if (socket->bytesAvailable() > 0)
        PostEvent([this] { emit DataArrival(index_, socket_->bytesAvailable()); });
    return true;
}

void AsyncSocket::SendData(const QByteArray& data) {
    if (!InConnection() || data.isEmpty())
        return;
    sending_ = true;
    socket_->write(data);
    // What the kernel did not take at once is written as the socket becomes writable, and
    // reported through bytesWritten; a write error may have closed the socket meanwhile.
    OnBytesWritten();
}

QByteArray AsyncSocket::GetData() {
    if (!InConnection())
        return {};
    const QByteArray data = socket_->readAll();
    // Reading is how an unbuffered socket learns that the peer has closed.
    if (data.isEmpty() && socket_->state() != QAbstractSocket::ConnectedState &&
        state_ == sckConnected)
        state_ = sckClosing;
    return data;
}

void AsyncSocket::Close() {
    if (server_)
        server_->close();
    ++serial_;
    sending_ = false;
    if (socket_) {
        if (dispatching_) {
            // Closed from within one of its own signals: Qt is still using this socket object
            // further up the stack, so it is retired rather than reused.
            QTcpSocket* retired = std::exchange(socket_, nullptr);
            retired->disconnect(this);
            retired->abort();
            retired->deleteLater();
        } else {
            socket_->abort();
        }
    }
    state_ = sckClosed;
}

QTcpSocket* AsyncSocket::ConnectionSocket() {
    // One socket object serves connection after connection: creating and destroying one per
    // connection costs more than the rest of a small response.
    if (socket_)
        return socket_;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        if (!InConnection())
            return;
        const QScopedValueRollback dispatching(dispatching_, true);
        emit DataArrival(index_, socket_->bytesAvailable());
    });
    connect(socket_, &QTcpSocket::bytesWritten, this, &AsyncSocket::OnBytesWritten);
    connect(socket_, &QTcpSocket::errorOccurred, this, &AsyncSocket::OnSocketError);
    connect(socket_, &QTcpSocket::stateChanged, this, &AsyncSocket::OnStateChanged);
    return socket_;
}

void AsyncSocket::StartConnection() {
    sending_ = false;
    ++serial_;
}

void AsyncSocket::OnIncoming(qintptr descriptor) {
    // The handler may accept the request on any socket, close this one, or ignore the request;
    // in every case this descriptor is released afterwards (an accepted connection holds its
    // own duplicate), so nothing here may touch members after the signal.
    emit ConnectionRequest(index_, descriptor);
    ::close(static_cast<int>(descriptor));
}

void AsyncSocket::OnBytesWritten() {
    if (sending_ && InConnection() && socket_->bytesToWrite() == 0) {
        sending_ = false;
        // Posted, so that a handler may close the socket in SendComplete even when the data left
        // within SendData.
        PostEvent([this] { emit SendComplete(index_); });
    }
}

void AsyncSocket::PostEvent(std::function<void()> event) {
    // Runs once the current handler has returned, and only for the connection it was meant for.
    const quint64 serial = serial_;
    QMetaObject::invokeMethod(
        this,
        [this, serial, event = std::move(event)] {
            if (serial == serial_ && InConnection())
                event();
        },
        Qt::QueuedConnection);
}

void AsyncSocket::OnSocketError() {
    if (!InConnection())
        return;
    const QAbstractSocket::SocketError error = socket_->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        if (state_ != sckClosing) {
            state_ = sckClosing;
            emit PeerClosed(index_);
        }
        return;
    }
    state_ = sckError;
    const QScopedValueRollback dispatching(dispatching_, true);
    emit Error(index_, SocketErrorNumber(error), socket_->errorString());
}

void AsyncSocket::OnStateChanged() {
    if (!InConnection() || state_ == sckError)
        return;
    switch (socket_->state()) {
    case QAbstractSocket::HostLookupState:
        state_ = sckResolvingHost;
        break;
    case QAbstractSocket::ConnectingState:
        state_ = sckConnecting;
        break;
    case QAbstractSocket::ConnectedState:
        state_ = sckConnected;
        break;
    case QAbstractSocket::ClosingState:
    case QAbstractSocket::UnconnectedState:
        state_ = sckClosing;
        break;
    default:
        break;
    }
}

} // namespace ov
