// The TLS side of the socket component: a connection handed to a QSslSocket, whose events are
// passed on as the component's own.

#include "net/AsyncSocket.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSocketNotifier>
#include <QSslSocket>

#include <sys/socket.h>

#include <utility>

namespace ov {

void AsyncSocket::StartTls(const TlsOptions& options) {
    if (tls_ || fd_ < 0 || state_ != sckConnected)
        return;
    // The QSslSocket watches the descriptor from now on.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    tls_ = new QSslSocket(this);
    trustedFingerprints_ = options.trustedFingerprints;
    tlsRefusal_.clear();
    connect(tls_, &QSslSocket::encrypted, this, [this] { emit Encrypted(index_); });
    connect(tls_, &QSslSocket::readyRead, this, &AsyncSocket::OnTlsData);
    connect(tls_, &QSslSocket::encryptedBytesWritten, this, &AsyncSocket::OnTlsWritten);
    connect(tls_, &QSslSocket::errorOccurred, this, &AsyncSocket::OnTlsError);
    connect(tls_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        if (trustedFingerprints_.contains(PeerFingerprint())) {
            tls_->ignoreSslErrors();
            return;
        }
        QStringList reasons;
        for (const QSslError& error : errors)
            reasons << error.errorString();
        tlsRefusal_ = tr("the certificate of %1 cannot be trusted: %2")
                          .arg(tls_->peerVerifyName(), reasons.join(QStringLiteral("; ")));
    });
    tls_->setSslConfiguration(options.configuration);
    tls_->setPeerVerifyName(options.peerName);
    if (!tls_->setSocketDescriptor(fd_, QAbstractSocket::ConnectedState)) {
        OnTlsError();
        return;
    }
    tls_->startClientEncryption();
}

bool AsyncSocket::IsEncrypted() const {
    return tls_ && tls_->isEncrypted();
}

QSslConfiguration AsyncSocket::TlsSession() const {
    return tls_ ? tls_->sslConfiguration() : QSslConfiguration();
}

QString AsyncSocket::PeerFingerprint() const {
    if (!tls_ || tls_->peerCertificate().isNull())
        return {};
    return QString::fromLatin1(tls_->peerCertificate().digest(QCryptographicHash::Sha256).toHex());
}

void AsyncSocket::OnTlsData() {
    received_ += tls_->readAll();
    if (!received_.isEmpty())
        emit DataArrival(index_, received_.size());
}

void AsyncSocket::OnTlsWritten() {
    if (reportSent_ && tls_->bytesToWrite() == 0 && tls_->encryptedBytesToWrite() == 0) {
        reportSent_ = false;
        emit SendComplete(index_);
    }
}

void AsyncSocket::OnTlsError() {
    const quint64 serial = serial_;
    if (tls_->error() == QAbstractSocket::RemoteHostClosedError && tlsRefusal_.isEmpty() &&
        tls_->isEncrypted()) {
        // As on a plain connection: an arrival without data, then the close event.
        state_ = sckClosing;
        emit DataArrival(index_, 0);
        if (serial == serial_ && state_ == sckClosing)
            emit PeerClosed(index_);
        return;
    }
    state_ = sckError;
    // Copied: a handler that closes the socket clears what it came from.
    const bool refused = !tlsRefusal_.isEmpty();
    const QString description = refused ? tlsRefusal_ : tls_->errorString();
    emit Error(index_, refused ? kCertificateRefused : kTlsFailed, description);
}

void AsyncSocket::CloseTls() {
    // Closed from within its own events too: it goes once they have returned. An encrypted
    // connection is closed with TLS's own close, once what was sent has gone.
    QSslSocket* tls = std::exchange(tls_, nullptr);
    tls->disconnect(this);
    if (tls->isEncrypted() && tls->state() == QAbstractSocket::ConnectedState) {
        // What the peer sent and nobody read (session tickets of TLS 1.3, say) would make the
        // system reset the connection instead of closing it, and the peer could lose the end
        // of what it was sent; nothing more is read from it now.
        char scrap[4096];
        while (::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
        }
        connect(tls, &QSslSocket::disconnected, tls, &QObject::deleteLater);
        tls->disconnectFromHost();
    } else {
        tls->abort();
        tls->deleteLater();
    }
    tlsRefusal_.clear();
    trustedFingerprints_.clear();
}

} // namespace ov
