#include "publishing/FtpPush.h"

#include "net/AsyncSocket.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTime>

#include <utility>

namespace ov {

namespace {

// Drawn data ports that are taken by another program are drawn again, a few times.
constexpr int kPortDraws = 8;

// The first line of a reply, for the failure text.
QString FirstLine(const QByteArray& reply) {
    const qsizetype end = reply.indexOf('\n');
    return QString::fromLatin1(reply.left(end < 0 ? reply.size() : end)).trimmed();
}

// The length of the picture, 0 when it is missing or cannot be opened.
qint64 PictureLength(const QString& path) {
    if (!QFileInfo::exists(path))
        return 0;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.size() : 0;
}

} // namespace

FtpPush::FtpPush(std::function<FtpTarget()> target, std::function<QString()> picturePath,
                 std::chrono::milliseconds stepLimit, QObject* parent)
    : QObject(parent), target_(std::move(target)), picturePath_(std::move(picturePath)),
      stepLimit_(stepLimit), ftp1_(new AsyncSocket(1, this)), ftp2_(new AsyncSocket(2, this)),
      tlsConfiguration_(QSslConfiguration::defaultConfiguration()) {
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this,
            [this] { Fail(tr("the server did not answer in time")); });

    connect(ftp1_, &AsyncSocket::DataArrival, this, &FtpPush::OnControlData);
    // A peer's close is reported from within the socket's own error signal; the sockets are
    // closed only once that has returned, and only if nothing has closed them meanwhile.
    connect(
        ftp1_, &AsyncSocket::PeerClosed, this,
        [this] {
            if (ftp1_->State() == AsyncSocket::sckClosing)
                Fail(tr("the server closed the connection"));
        },
        Qt::QueuedConnection);
    connect(ftp1_, &AsyncSocket::Error, this, [this](int, int number, const QString& description) {
        OnSocketError(*ftp1_, number, description);
    });
    // Once the control connection is in TLS, the login goes on in it.
    connect(ftp1_, &AsyncSocket::Encrypted, this,
            [this] { SendCommand(FtpLoginAction(script_)); });

    connect(ftp2_, &AsyncSocket::ConnectionRequest, this,
            [this](int, qintptr requestID) { OnDataRequest(requestID); });
    connect(ftp2_, &AsyncSocket::Connected, this, &FtpPush::OnDataConnected);
    connect(ftp2_, &AsyncSocket::SendComplete, this, &FtpPush::OnDataSent);
    connect(
        ftp2_, &AsyncSocket::PeerClosed, this,
        [this] {
            if (ftp2_->State() == AsyncSocket::sckClosing)
                Fail(tr("the server closed the data connection"));
        },
        Qt::QueuedConnection);
    connect(ftp2_, &AsyncSocket::Error, this, [this](int, int number, const QString& description) {
        OnSocketError(*ftp2_, number, description);
    });
    connect(ftp2_, &AsyncSocket::Encrypted, this, [this] {
        NextStep();
        if (dataReady_)
            FTPSendNextData();
    });
    // Sessions are kept, so that the data connection can resume the control connection's.
    tlsConfiguration_.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
}

FtpPush::~FtpPush() {
    CloseAll();
}

void FtpPush::SetTlsConfiguration(const QSslConfiguration& configuration) {
    tlsConfiguration_ = configuration;
    tlsConfiguration_.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
}

bool FtpPush::Busy() const {
    return ftp1_->State() != AsyncSocket::sckClosed || ftp2_->State() != AsyncSocket::sckClosed;
}

void FtpPush::StartUpload() {
    const QString path = picturePath_();
    if (Busy() || PictureLength(path) == 0)
        return;

    FtpTarget target = target_();
    if (target.fileName.trimmed().isEmpty()) {
        target.fileName = kDefaultFileName;
        emit DefaultFileNameUsed(target.fileName);
    }
    script_ = FtpScript{target.login, target.password, QString(),
                        target.fileName.trimmed() + QStringLiteral(".jpg"), target.passive,
                        target.encrypt};
    pressTarget_ = target;

    CloseAll();
    uploadFile_.setFileName(path);
    emit StatusText(QString());
    ftp1_->SetRemoteHost(target.host.trimmed());
    ftp1_->SetRemotePort(target.port);
    ftp1_->Connect();
    NextStep();
}

void FtpPush::OnControlData() {
    const QByteArray data = ftp1_->GetData();
    if (data.isEmpty()) {
        if (ftp1_->State() != AsyncSocket::sckConnected)
            Fail(tr("the server closed the connection"));
        return;
    }
    // Each whole reply drives the dialogue once, in order, until one of them ends the upload.
    for (const QByteArray& reply : replies_.Take(data)) {
        OnReply(reply);
        if (!Busy())
            return;
    }
    if (replies_.Failed())
        Fail(tr("the server's reply is too long"));
}

void FtpPush::OnReply(const QByteArray& reply) {
    if (!connected_) {
        // The server speaks first: its greeting shows the control connection is up, and with it
        // the local address the server will accept in PORT.
        connected_ = true;
        if (!uploadFile_.open(QIODevice::ReadOnly)) {
            Fail(tr("the picture cannot be read"));
            return;
        }
        fileLength_ = uploadFile_.size();
        if (!script_.passive && !ListenForData())
            return;
    }

    const FtpAction action = NextFtpAction(reply, step_, script_);
    switch (action.kind) {
    case FtpAction::Send:
        SendCommand(action);
        break;
    case FtpAction::ConnectData:
        step_ = action.nextStep;
        ConnectData(action.dataPort);
        ftp1_->SendData(action.line.toLatin1() + "\r\n");
        NextStep();
        break;
    case FtpAction::StartTls:
        StartTls(*ftp1_, tlsConfiguration_);
        NextStep();
        break;
    case FtpAction::StartData:
        dataReady_ = true;
        NextStep();
        if (DataReady())
            FTPSendNextData();
        break;
    case FtpAction::Complete:
        // A server that ends the transfer before the whole picture was sent has not got it.
        if (dataFinished_)
            Complete();
        else
            Fail(tr("the server ended the transfer early"));
        break;
    case FtpAction::Fail:
        Fail(FirstLine(reply));
        break;
    case FtpAction::Ignore:
        break;
    }
}

bool FtpPush::ListenForData() {
    const QHostAddress address(ftp1_->LocalIP());
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        Fail(tr("active mode needs an IPv4 connection"));
        return false;
    }
    ftp2_->SetBindAddress(address);
    for (int draw = 0; draw < kPortDraws; ++draw) {
        const int p1 = 5 + static_cast<int>(QRandomGenerator::global()->bounded(12));
        const int p2 = 1 + static_cast<int>(QRandomGenerator::global()->bounded(254));
        const int dataPort = p1 * 256 + p2;
        ftp2_->SetLocalPort(static_cast<quint32>(dataPort));
        const auto error = ftp2_->Listen();
        if (!error) {
            script_.portLine = FtpPortLine(address.toString(), dataPort);
            return true;
        }
        if (error->number != AsyncSocket::kAddressInUse) {
            Fail(error->description);
            return false;
        }
    }
    Fail(tr("no free data port"));
    return false;
}

void FtpPush::ConnectData(int port) {
    ftp2_->SetRemoteHost(ftp1_->RemoteHostIP());
    ftp2_->SetRemotePort(static_cast<quint32>(port));
    ftp2_->Connect();
}

void FtpPush::SendCommand(const FtpAction& action) {
    step_ = action.nextStep;
    ftp1_->SendData(action.line.toLatin1() + "\r\n");
    NextStep();
}

void FtpPush::StartTls(AsyncSocket& socket, const QSslConfiguration& configuration) {
    socket.StartTls({pressTarget_.host.trimmed(), configuration, pressTarget_.trustedFingerprints});
}

void FtpPush::OnSocketError(const AsyncSocket& socket, int number, const QString& description) {
    if (number != AsyncSocket::kCertificateRefused) {
        Fail(description);
        return;
    }
    const QString fingerprint = socket.PeerFingerprint();
    Fail(description);
    emit CertificateRefused(pressTarget_.host.trimmed(), fingerprint);
}

bool FtpPush::DataReady() const {
    return ftp2_->State() == AsyncSocket::sckConnected && (!script_.encrypt || ftp2_->IsEncrypted());
}

void FtpPush::OnDataConnected() {
    NextStep();
    // The data connection of FTPS starts in TLS, the program as the client, resuming the
    // control connection's session (servers may ask for that, to know it is the same client).
    if (script_.encrypt)
        StartTls(*ftp2_, ftp1_->TlsSession());
    else if (dataReady_)
        FTPSendNextData();
}

void FtpPush::OnDataRequest(qintptr requestID) {
    ftp2_->Close();
    if (!ftp2_->Accept(requestID)) {
        Fail(tr("the data connection could not be taken"));
        return;
    }
    // The picture goes only to the server that was asked to store it.
    if (ftp2_->RemoteHostIP() != ftp1_->RemoteHostIP()) {
        Fail(tr("a data connection came from another host"));
        return;
    }
    OnDataConnected();
}

void FtpPush::FTPSendNextData() {
    if (!uploadFile_.isOpen() || !DataReady())
        return;
    // A chunk as long as the rest is still a whole chunk; the file ends with the first short
    // chunk, an empty one when the length is a multiple of the chunk size.
    const qint64 left = fileLength_ - uploadFile_.pos();
    const qint64 n = left > kChunkSize ? kChunkSize : left;
    const QByteArray chunk = uploadFile_.read(n);
    if (chunk.size() != n) {
        Fail(tr("the picture cannot be read"));
        return;
    }
    if (n < kChunkSize) {
        uploadFile_.close();
        fileEnded_ = true;
    }
    if (chunk.isEmpty()) {
        // An empty send raises no send complete.
        CloseDataConnection();
        return;
    }
    ftp2_->SendData(chunk);
    sending_ = chunk.size();
    NextStep();
}

void FtpPush::OnDataSent() {
    sent_ += std::exchange(sending_, 0);
    ShowProgress();
    if (!fileEnded_)
        FTPSendNextData();
    else
        CloseDataConnection();
}

void FtpPush::CloseDataConnection() {
    // Closing the data connection ends the file for the server, which then answers 226.
    ftp2_->Close();
    fileEnded_ = false;
    dataFinished_ = true;
    NextStep();
}

void FtpPush::Complete() {
    const QString outcome = tr("%1/%1 bytes sent as %2 at %3")
                                .arg(fileLength_)
                                .arg(script_.remoteName, QTime::currentTime().toString(u"HH:mm:ss"));
    CloseAll();
    emit StatusText(outcome);
    emit Finished(true);
}

void FtpPush::Fail(const QString& reason) {
    CloseAll();
    emit StatusText(tr("FTP upload failed: %1").arg(reason));
    emit Finished(false);
}

void FtpPush::Shutdown() {
    CloseAll();
}

void FtpPush::CloseAll() {
    stepTimer_.stop();
    ftp1_->Close();
    ftp2_->Close();
    uploadFile_.close();
    step_ = ftpAwaitGreeting;
    replies_.Clear();
    connected_ = false;
    dataReady_ = false;
    fileEnded_ = false;
    dataFinished_ = false;
    sending_ = 0;
    sent_ = 0;
}

void FtpPush::NextStep() {
    stepTimer_.start(stepLimit_);
}

void FtpPush::ShowProgress() {
    emit StatusText(tr("%1/%2 bytes").arg(sent_).arg(fileLength_));
}

} // namespace ov
