#include "net/AsyncSocket.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <utility>

namespace ov {

namespace {

// An accept that fails for want of descriptors leaves the request waiting, and the listening
// descriptor readable: listening pauses this long rather than spin.
constexpr int kAcceptRetry_ms = 100;
// Requests taken up per wake-up of the listener, so that a flood of them cannot hold off the
// timers and the window.
constexpr int kAcceptsPerWakeUp = 32;
// As many waiting connections as the system allows (it caps the number at its own limit,
// net.core.somaxconn): a burst of viewers then waits in the queue instead of having its
// connection requests dropped and retried a second or more later.
constexpr int kListenBacklog = std::numeric_limits<int>::max();
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr int kHostNotFound = 11001;

// The error numbers the program shows, for the system's error numbers.
int ErrorNumber(int osError) {
    switch (osError) {
    case ECONNREFUSED:
        return 10061;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ETIMEDOUT:
        return 10060;
    case EACCES:
    case EPERM:
        return 10013;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EMSGSIZE:
        return 10040;
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTUNREACH:
        return 10050;
    case EADDRINUSE:
        return AsyncSocket::kAddressInUse;
    case EADDRNOTAVAIL:
        return 10049;
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case EOPNOTSUPP:
        return 10045;
    default:
        return 10022;
    }
}

QString ErrorText(int osError) {
    return QString::fromLocal8Bit(std::strerror(osError));
}

AsyncSocket::SocketError SystemError(int osError) {
    return {ErrorNumber(osError), ErrorText(osError)};
}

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

// An address and port as the system takes them; empty (length 0) for an address that is
// neither IPv4 nor IPv6.
struct SystemAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int family() const { return storage.ss_family; }
};

SystemAddress ToSystem(const QHostAddress& address, quint16 port) {
    SystemAddress s;
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol: {
        auto* in = reinterpret_cast<sockaddr_in*>(&s.storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        s.length = sizeof(sockaddr_in);
        break;
    }
    case QAbstractSocket::IPv6Protocol:
    case QAbstractSocket::AnyIPProtocol: { // both protocols: the IPv6 socket takes IPv4 too
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&s.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        static_assert(sizeof bytes == sizeof in6->sin6_addr);
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        s.length = sizeof(sockaddr_in6);
        break;
    }
    default:
        break;
    }
    return s;
}

// The address (as dotted text) and port of a system address; an empty text for another family.
std::pair<QString, quint16> EndText(const sockaddr_storage& storage) {
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    if (storage.ss_family == AF_INET) {
        // Written here: the text is asked for once per request, and a QHostAddress takes several
        // times as long to write it.
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        const quint32 v4 = ntohl(in->sin_addr.s_addr);
        char text[16];
        qsizetype length = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned octet = (v4 >> shift) & 0xFF;
            if (octet >= 100)
                text[length++] = static_cast<char>('0' + octet / 100);
            if (octet >= 10)
                text[length++] = static_cast<char>('0' + octet / 10 % 10);
            text[length++] = static_cast<char>('0' + octet % 10);
            if (shift > 0)
                text[length++] = '.';
        }
        return {QString::fromLatin1(text, length), ntohs(in->sin_port)};
    }
    if (storage.ss_family == AF_INET6)
        return {DottedText(QHostAddress(address)),
                ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port)};
    return {};
}

// The address (as dotted text) and port at one end of a connection; an empty text when the
// system cannot tell.
std::pair<QString, quint16> EndOf(int fd, bool peer) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    auto* address = reinterpret_cast<sockaddr*>(&storage);
    if ((peer ? ::getpeername(fd, address, &length) : ::getsockname(fd, address, &length)) != 0)
        return {};
    return EndText(storage);
}

// The connection request a listener of this thread offers while its ConnectionRequest is
// handled, with the peer's address as accept gave it, and the socket that took it over: that
// socket then owns the descriptor itself, and watches it only if the connection is still open
// once the handler has returned, since most are answered and closed within it.
struct Offer {
    int request = -1;
    sockaddr_storage peer{};
    bool taken = false;
    QPointer<AsyncSocket> taker; // null again once it is destroyed, and its descriptor closed
};
thread_local Offer offer;

// Watches `fd` with `notifier`, or stops watching.
void Watch(QSocketNotifier* notifier, int fd, bool on) {
    if (!on || fd < 0) {
        notifier->setEnabled(false);
        return;
    }
    if (notifier->socket() != fd)
        notifier->setSocket(fd); // leaves it disabled
    notifier->setEnabled(true);
}

} // namespace

AsyncSocket::AsyncSocket(int index, QObject* parent)
    : QObject(parent), index_(index),
      readNotifier_(new QSocketNotifier(QSocketNotifier::Read, this)),
      writeNotifier_(new QSocketNotifier(QSocketNotifier::Write, this)) {
    connect(readNotifier_, &QSocketNotifier::activated, this, &AsyncSocket::OnReadable);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &AsyncSocket::OnWritable);
}

AsyncSocket::~AsyncSocket() {
    if (lookupID_ >= 0)
        QHostInfo::abortHostLookup(lookupID_);
    ReleaseDescriptor();
}

void AsyncSocket::ReleaseDescriptor() {
    // Not watched any more before the descriptor goes, so that nobody polls a closed one.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    if (tls_)
        CloseTls();
    else if (fd_ >= 0)
        ::close(fd_);
}

quint32 AsyncSocket::LocalPort() const {
    if (fd_ >= 0 && InConnection()) {
        if (!localEnd_)
            localEnd_ = EndOf(fd_, false);
        return localEnd_->second;
    }
    return localPort_;
}

QString AsyncSocket::LocalIP() const {
    if (fd_ >= 0 && InConnection()) {
        if (!localEnd_)
            localEnd_ = EndOf(fd_, false);
        if (!localEnd_->first.isEmpty())
            return localEnd_->first;
    }
    if (bindAddress_ != QHostAddress(QHostAddress::AnyIPv4) &&
        bindAddress_ != QHostAddress(QHostAddress::Any))
        return DottedText(bindAddress_);
    return MachineAddress();
}

QString AsyncSocket::RemoteHostIP() const {
    if (fd_ < 0 || !InConnection())
        return {};
    if (!peerAddress_)
        peerAddress_ = EndOf(fd_, true).first;
    return *peerAddress_;
}

std::optional<AsyncSocket::SocketError> AsyncSocket::Listen() {
    if (state_ != sckClosed)
        return SocketError{ErrorNumber(EOPNOTSUPP), QStringLiteral("The socket is in use.")};
    if (localPort_ > 65535)
        return SocketError{ErrorNumber(EADDRNOTAVAIL),
                           QStringLiteral("The port number is out of range.")};
    const SystemAddress address = ToSystem(bindAddress_, static_cast<quint16>(localPort_));
    if (address.length == 0)
        return SystemError(EADDRNOTAVAIL);
    const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SystemError(errno);
    const int on = 1;
    const int off = 0;
    // A port whose earlier connections wait out their last minute can be listened on again.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bindAddress_.protocol() == QAbstractSocket::AnyIPProtocol)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    if (::bind(fd, address.get(), address.length) != 0 || ::listen(fd, kListenBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        return SystemError(error);
    }
    ++serial_;
    fd_ = fd;
    localPort_ = EndOf(fd, false).second;
    state_ = sckListening;
    Watch(readNotifier_, fd_, true);
    return std::nullopt;
}

void AsyncSocket::Connect() {
    if (state_ != sckClosed)
        return;
    ++serial_;
    const QHostAddress literal(remoteHost_);
    if (!literal.isNull()) {
        StartConnection(literal);
        return;
    }
    state_ = sckResolvingHost;
    const quint64 serial = serial_;
    lookupID_ = QHostInfo::lookupHost(remoteHost_, this, [this, serial](const QHostInfo& info) {
        if (serial != serial_)
            return;
        lookupID_ = -1;
        QHostAddress chosen;
        for (const QHostAddress& address : info.addresses()) {
            if (chosen.isNull() || (address.protocol() == QAbstractSocket::IPv4Protocol &&
                                    chosen.protocol() != QAbstractSocket::IPv4Protocol))
                chosen = address;
        }
        if (info.error() != QHostInfo::NoError || chosen.isNull()) {
            state_ = sckError;
            emit Error(index_, kHostNotFound, QStringLiteral("Host not found"));
            return;
        }
        state_ = sckHostResolved;
        StartConnection(chosen);
    });
}

void AsyncSocket::StartConnection(const QHostAddress& address) {
    if (remotePort_ > 65535) {
        Fail(EADDRNOTAVAIL, true);
        return;
    }
    const SystemAddress to = ToSystem(address, static_cast<quint16>(remotePort_));
    const int fd =
        to.length > 0 ? ::socket(to.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0) {
        Fail(to.length > 0 ? errno : EAFNOSUPPORT, true);
        return;
    }
    fd_ = fd;
    if (::connect(fd_, to.get(), to.length) == 0) {
        state_ = sckConnected;
        Watch(readNotifier_, fd_, true);
        PostEvent([this] { emit Connected(index_); });
        return;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        Fail(errno, true);
        return;
    }
    // The connection is made (or refused) in the background; the descriptor becomes writable
    // when that is decided.
    state_ = sckConnecting;
    Watch(writeNotifier_, fd_, true);
}

bool AsyncSocket::Accept(qintptr requestID) {
    if (state_ != sckClosed)
        return false;
    if (requestID == offer.request && !offer.taken) {
        // The request on offer: taken over as it is, and watched once the handler has returned.
        offer.taken = true;
        offer.taker = this;
        ++serial_;
        fd_ = offer.request;
        state_ = sckConnected;
        peerAddress_ = EndText(offer.peer).first;
        return true;
    }
    // Anywhere else, the listener closes its own descriptor once the request has been handled,
    // so the accepted connection lives on a duplicate of it (non-blocking, as the listener took
    // it).
    const int fd = ::fcntl(static_cast<int>(requestID), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ++serial_;
    fd_ = fd;
    state_ = sckConnected;
    Watch(readNotifier_, fd_, true);
    return true;
}

void AsyncSocket::SendData(const QByteArray& data) {
    switch (Write(data)) {
    case Sent::All:
        // Posted, so that a handler may close the socket in SendComplete even when the data left
        // within SendData.
        PostEvent([this] { emit SendComplete(index_); });
        break;
    case Sent::Some:
        reportSent_ = true;
        break;
    case Sent::Failed:
        break;
    }
}

bool AsyncSocket::SendDataAtOnce(const QByteArray& data, const QByteArray& more) {
    switch (Write(data, more)) {
    case Sent::All:
        return true;
    case Sent::Some:
        reportSent_ = true;
        return false;
    case Sent::Failed:
        return false;
    }
    return false;
}

AsyncSocket::Sent AsyncSocket::Write(const QByteArray& data, const QByteArray& more) {
    if ((data.isEmpty() && more.isEmpty()) || fd_ < 0 ||
        (state_ != sckConnected && state_ != sckClosing))
        return Sent::Failed;
    if (tls_) {
        tls_->write(data);
        tls_->write(more);
        reportSent_ = true;
        return Sent::Some;
    }
    if (unsentFrom_ < unsent_.size()) {
        unsent_.append(data); // goes after what is still waiting
        unsent_.append(more);
        return Sent::Some;
    }
    iovec parts[2] = {{const_cast<char*>(data.constData()), static_cast<std::size_t>(data.size())},
                      {const_cast<char*>(more.constData()), static_cast<std::size_t>(more.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t sent;
    do
        sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        WriteFailed(errno, true);
        return Sent::Failed;
    }
    const qsizetype taken = std::max<ssize_t>(sent, 0);
    if (taken == data.size() + more.size())
        return Sent::All;
    // What the network did not take waits; content alone is kept as it is (shared, not copied).
    if (taken >= data.size()) {
        unsent_ = more;
        unsentFrom_ = taken - data.size();
    } else if (more.isEmpty()) {
        unsent_ = data;
        unsentFrom_ = taken;
    } else {
        unsent_ = data.sliced(taken) + more;
        unsentFrom_ = 0;
    }
    const int result = Flush();
    if (result == 0)
        return Sent::All;
    if (result == EAGAIN) {
        Watch(writeNotifier_, fd_, true);
        return Sent::Some;
    }
    WriteFailed(result, true);
    return Sent::Failed;
}

int AsyncSocket::Flush() {
    while (unsentFrom_ < unsent_.size()) {
        const ssize_t n =
            ::send(fd_, unsent_.constData() + unsentFrom_,
                   static_cast<std::size_t>(unsent_.size() - unsentFrom_), MSG_NOSIGNAL);
        if (n >= 0) {
            unsentFrom_ += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    unsent_.clear();
    unsentFrom_ = 0;
    return 0;
}

void AsyncSocket::WriteFailed(int osError, bool posted) {
    unsent_.clear();
    unsentFrom_ = 0;
    reportSent_ = false;
    if (osError == EPIPE || osError == ECONNRESET)
        PeerHasClosed(posted);
    else
        Fail(osError, posted);
}

QByteArray AsyncSocket::GetData() {
    if (tls_)
        received_ += tls_->readAll();
    else if (received_.isEmpty() && fd_ >= 0 && state_ == sckConnected)
        Receive(true);
    return std::exchange(received_, QByteArray());
}

AsyncSocket::Received AsyncSocket::Receive(bool posted) {
    char buffer[kReadChunk];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            received_.append(buffer, n);
            return Received::Data;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Received::Nothing;
        if (n == 0 || errno == ECONNRESET) {
            // The peer has closed. The descriptor stays readable from now on, so it is no longer
            // watched; the socket stays busy until it is closed here.
            state_ = sckClosing;
            Watch(readNotifier_, fd_, false);
            return Received::End;
        }
        Fail(errno, posted);
        return Received::Failed;
    }
}

void AsyncSocket::Close() {
    if (lookupID_ >= 0) {
        QHostInfo::abortHostLookup(lookupID_);
        lookupID_ = -1;
    }
    ++serial_;
    ReleaseDescriptor();
    fd_ = -1;
    received_.clear();
    unsent_.clear();
    unsentFrom_ = 0;
    reportSent_ = false;
    localEnd_.reset();
    peerAddress_.reset();
    state_ = sckClosed;
}

void AsyncSocket::OnReadable() {
    if (state_ == sckListening) {
        AcceptRequests();
        return;
    }
    if (state_ != sckConnected)
        return;
    const quint64 serial = serial_;
    switch (Receive(false)) {
    case Received::Data:
        emit DataArrival(index_, received_.size());
        break;
    case Received::End:
        // An arrival without data says that the peer has closed, as does the close event.
        emit DataArrival(index_, 0);
        if (serial == serial_ && state_ == sckClosing)
            emit PeerClosed(index_);
        break;
    case Received::Nothing:
    case Received::Failed:
        break;
    }
}

void AsyncSocket::OnWritable() {
    if (state_ == sckConnecting) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
        if (error != 0) {
            Fail(error, false);
            return;
        }
        state_ = sckConnected;
        Watch(writeNotifier_, fd_, false);
        Watch(readNotifier_, fd_, true);
        emit Connected(index_);
        return;
    }
    const int result = Flush();
    if (result == EAGAIN)
        return;
    Watch(writeNotifier_, fd_, false);
    if (result != 0)
        WriteFailed(result, false);
    else if (std::exchange(reportSent_, false))
        emit SendComplete(index_);
}

void AsyncSocket::AcceptRequests() {
    const quint64 serial = serial_;
    for (int taken = 0; taken < kAcceptsPerWakeUp && serial == serial_; ++taken) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int request = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length,
                                      SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (request < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                readNotifier_->setEnabled(false);
                QTimer::singleShot(kAcceptRetry_ms, this, [this, serial] {
                    if (serial == serial_ && state_ == sckListening)
                        readNotifier_->setEnabled(true);
                });
            }
            return;
        }
        // The handler may accept the request on any socket, close this one, or ignore the
        // request; a request nobody took over is closed afterwards.
        offer = {request, peer, false, nullptr};
        emit ConnectionRequest(index_, request);
        const Offer handled = std::exchange(offer, {});
        if (!handled.taken)
            ::close(request);
        else if (const AsyncSocket* taker = handled.taker;
                 taker && taker->fd_ == request && taker->state_ == sckConnected && !taker->tls_)
            // (A connection handed to TLS within the handler is read by the TLS socket alone.)
            Watch(taker->readNotifier_, request, true);
    }
}

void AsyncSocket::PeerHasClosed(bool posted) {
    state_ = sckClosing;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    if (posted)
        PostEvent([this] { emit PeerClosed(index_); });
    else
        emit PeerClosed(index_);
}

void AsyncSocket::Fail(int osError, bool posted) {
    state_ = sckError;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    const int number = ErrorNumber(osError);
    const QString text = ErrorText(osError);
    if (posted)
        PostEvent([this, number, text] { emit Error(index_, number, text); });
    else
        emit Error(index_, number, text);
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

} // namespace ov
