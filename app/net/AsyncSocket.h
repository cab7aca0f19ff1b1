#pragma once

// The program's asynchronous TCP socket: one object per socket of an indexed array (the web
// server's HTTP sockets) or a single one (the FTP sockets). Everything runs on the thread's event
// loop: operations return at once and the results arrive as signals that carry the socket's
// index.
//
// States: 0 closed (free for a new use), 1 open, 2 listening, 3 connection pending, 4 resolving
// host, 5 host resolved, 6 connecting, 7 connected, 8 closing (the peer closed; the socket stays
// busy until it is closed here), 9 error. Error numbers are those the program has always shown,
// 10048 for an address in use among them.
//
// A connection request is accepted by calling Accept(requestID) on any closed socket (the
// listening one included, once closed) while ConnectionRequest is being handled; a request that
// nobody accepts is closed when the handler returns. Destroy sockets with deleteLater(), since
// they may be closed from within their own signals.
//
// The socket works on the system's descriptors directly, watched by two notifiers that serve
// connection after connection: a web server answers one request per connection, and a socket
// object, an event or a system call spent per connection costs about as much as the answer.
//
// A connection may go on in TLS, as a client (StartTls): from then on a QSslSocket holds the
// descriptor, and sending, receiving, closing and the events work as before on the plain data.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QSocketNotifier;
class QSslSocket;

namespace ov {

class AsyncSocket : public QObject {
    Q_OBJECT
public:
    enum StateNumber : int {
        sckClosed = 0,
        sckOpen = 1,
        sckListening = 2,
        sckConnectionPending = 3,
        sckResolvingHost = 4,
        sckHostResolved = 5,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };
    static constexpr int kAddressInUse = 10048;
    // The peer's certificate did not verify, and its fingerprint is not trusted.
    static constexpr int kCertificateRefused = 10300;
    // The TLS handshake or the TLS connection failed for another reason.
    static constexpr int kTlsFailed = 10301;

    struct TlsOptions {
        QString peerName; // the name the certificate must be for
        QSslConfiguration configuration; // the CA certificates among it; a session to resume
        QStringList trustedFingerprints; // SHA-256 of certificates taken without verifying
    };

    struct SocketError {
        int number;
        QString description;
    };

    explicit AsyncSocket(int index, QObject* parent = nullptr);
    ~AsyncSocket() override;

    int Index() const { return index_; }
    int State() const { return state_; }

    quint32 LocalPort() const;
    void SetLocalPort(quint32 port) { localPort_ = port; }
    // Where Listen() listens: every IPv4 address of this machine unless set.
    void SetBindAddress(const QHostAddress& address) { bindAddress_ = address; }
    // The local address as dotted text: a connection's own address; otherwise the listening
    // address, or this machine's first non-loopback IPv4 address when listening on all.
    QString LocalIP() const;
    QString RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(const QString& host) { remoteHost_ = host; }
    quint32 RemotePort() const { return remotePort_; }
    void SetRemotePort(quint32 port) { remotePort_ = port; }
    // The peer's address of a connected socket, as dotted text.
    QString RemoteHostIP() const;

    // Listens on the local port; on failure the socket stays closed and the error is returned.
    std::optional<SocketError> Listen();
    // Connects to the remote host and port; the state follows the connection's progress.
    void Connect();
    // Takes over the connection of a request; false when this socket is busy or the request is
    // no longer there. Data that has already arrived is reported as a data arrival, or may be
    // read at once with GetData().
    bool Accept(qintptr requestID);
    // Hands the data to the network; SendComplete follows once all of it has been written. An
    // empty send raises no event.
    void SendData(const QByteArray& data);
    // As SendData, for a caller that acts on send complete itself: true when the network took
    // all of the data at once, and then no SendComplete follows; otherwise it follows as after
    // SendData. `more` goes right after `data`, in the same gathered write, so that a response
    // can be sent as its header and its (shared) content without joining them first.
    bool SendDataAtOnce(const QByteArray& data, const QByteArray& more = {});
    // All data received so far. Empty with the socket still connected (state 7) means nothing
    // more has come yet; empty otherwise, that the peer has closed.
    QByteArray GetData();
    void Close();

    // Goes on in TLS on a connected socket. Encrypted follows the handshake; a certificate that
    // neither verifies nor is trusted raises Error with kCertificateRefused and a text that names
    // the peer and the reason.
    void StartTls(const TlsOptions& options);
    bool IsEncrypted() const;
    // The connection's TLS configuration with its session, for a second connection to resume.
    QSslConfiguration TlsSession() const;
    // SHA-256 of the peer's certificate in lower-case hex; empty before a TLS handshake.
    QString PeerFingerprint() const;

signals:
    void ConnectionRequest(int index, qintptr requestID);
    // A connection that Connect() started is up.
    void Connected(int index);
    void DataArrival(int index, qint64 bytesTotal);
    void SendComplete(int index);
    void PeerClosed(int index);
    void Encrypted(int index);
    void Error(int index, int number, const QString& description);

private:
    enum class Sent { All, Some, Failed };
    enum class Received { Data, Nothing, End, Failed };

    // A connection (or an attempt at one) is in use: not closed, not listening.
    bool InConnection() const { return state_ != sckClosed && state_ != sckListening; }
    void StartConnection(const QHostAddress& address);
    void OnReadable();
    void OnWritable();
    void AcceptRequests();
    // Reads what has arrived into received_. Events that a failure raises are posted when the
    // caller is not an event handler of this socket.
    Received Receive(bool posted);
    Sent Write(const QByteArray& data, const QByteArray& more = {});
    // Hands what waits in unsent_ to the network: 0 once all of it has gone, EAGAIN while the
    // network takes no more, otherwise the system's error number.
    int Flush();
    void WriteFailed(int osError, bool posted);
    void PeerHasClosed(bool posted);
    void Fail(int osError, bool posted);
    void PostEvent(std::function<void()> event);
    void OnTlsData();
    void OnTlsWritten();
    void OnTlsError();
    // Stops watching the descriptor and closes it (with its TLS session, if any).
    void ReleaseDescriptor();
    void CloseTls();

    int index_;
    int state_ = sckClosed;
    int fd_ = -1; // the listening or connection descriptor
    quint32 localPort_ = 0;
    QHostAddress bindAddress_{QHostAddress::AnyIPv4};
    QString remoteHost_;
    quint32 remotePort_ = 0;
    int lookupID_ = -1;
    quint64 serial_ = 0;  // changes with every connection taken up or closed
    QByteArray received_; // read when the notifier fired, not yet taken by GetData
    QByteArray unsent_;   // what the network has not taken yet, from unsentFrom_ on
    qsizetype unsentFrom_ = 0;
    bool reportSent_ = false; // SendComplete is due once unsent_ has gone
    // The connection's own address (dotted text) and port, and the peer's address, asked for
    // once per connection.
    mutable std::optional<std::pair<QString, quint16>> localEnd_;
    mutable std::optional<QString> peerAddress_;
    QSslSocket* tls_ = nullptr; // child; holds fd_ once a connection goes on in TLS
    QStringList trustedFingerprints_;
    QString tlsRefusal_; // why the peer's certificate was refused
    QSocketNotifier* readNotifier_;  // child
    QSocketNotifier* writeNotifier_; // child
};

} // namespace ov
