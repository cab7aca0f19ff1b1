#pragma once

// The FTP push: one press of the "Connect" button copies the current picture once to a remote
// FTP server. FTP1 is the control connection. In active mode FTP2 listens on a drawn port of the
// control connection's own address and takes the connection the server opens to it; in passive
// mode FTP2 connects to the port the server names (EPSV, else PASV), on the address of the
// control connection: never on an address the server names, which could be any host.
// Encrypted (FTPS, explicit TLS), the control connection turns to TLS after AUTH TLS and the data
// connection starts in TLS, resuming the control connection's session; certificates are
// verified against the TLS configuration's CA certificates (the system's by default).
//
// Everything is driven by socket events and one timer; nothing waits on the user-interface
// thread. Every step (the connection, each reply, the server's data connection, each chunk) must
// come within the step limit; on a limit, a socket error, a closed connection or a refusal both
// sockets and the file are closed and the status text says why, so the next press starts afresh.

#include "publishing/FtpDialogue.h"

#include <QFile>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace ov {

class AsyncSocket;

// Where the picture goes, as the "FTP Config" group says at the moment of a press.
struct FtpTarget {
    QString host;
    quint32 port = 0;
    QString login;    // sent as it is
    QString password; // sent as it is
    QString fileName; // the remote name without ".jpg"; a blank one gives kDefaultFileName
    bool passive = false; // the program opens the data connection (through a router)
    bool encrypt = false; // FTPS: AUTH TLS, and both connections in TLS
    QStringList trustedFingerprints{}; // certificates taken for the host without verifying
};

class FtpPush : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStepLimit{30000};
    static constexpr int kChunkSize = 2920;
    static constexpr QLatin1StringView kDefaultFileName{"WebCamImage-01"};

    // target and picturePath give the server and the picture to send at the moment of a press.
    FtpPush(std::function<FtpTarget()> target, std::function<QString()> picturePath,
            std::chrono::milliseconds stepLimit = kStepLimit, QObject* parent = nullptr);
    ~FtpPush() override;

    // The "Connect" button: starts an upload; does nothing while one is under way or when the
    // picture is missing or empty.
    void StartUpload();
    // Reads the next chunk of the picture and sends it on the data connection.
    void FTPSendNextData();
    // Closes both sockets and the file (at program exit).
    void Shutdown();
    // The TLS settings the connections start from (the CA certificates among them).
    void SetTlsConfiguration(const QSslConfiguration& configuration);

    bool Busy() const;
    std::chrono::milliseconds StepLimit() const { return stepLimit_; }
    const AsyncSocket& ControlSocket() const { return *ftp1_; }
    const AsyncSocket& DataSocket() const { return *ftp2_; }

signals:
    // The upload has ended: complete, or failed with the reason given in the status text.
    void Finished(bool complete);
    // For the upload's label: empty at a press, then the progress ("sent/length bytes"), then
    // the outcome, which stays until the next press: the length, the remote name and the time
    // ("5000/5000 bytes sent as porch.jpg at 14:02:31"), or "FTP upload failed: " and the reason.
    void StatusText(const QString& text);
    // A blank remote name was replaced by the default name, which the field should show.
    void DefaultFileNameUsed(const QString& fileName);
    // The upload failed on the host's certificate, which has this SHA-256 fingerprint; the user
    // may choose to trust it.
    void CertificateRefused(const QString& host, const QString& fingerprint);

private:
    void OnControlData();
    void OnReply(const QByteArray& reply);
    void SendCommand(const FtpAction& action);
    void StartTls(AsyncSocket& socket, const QSslConfiguration& configuration);
    void OnSocketError(const AsyncSocket& socket, int number, const QString& description);
    bool DataReady() const;
    void OnDataRequest(qintptr requestID);
    void ConnectData(int port);
    void OnDataConnected();
    void OnDataSent();
    bool ListenForData();
    void StartData();
    void CloseDataConnection();
    void Complete();
    void Fail(const QString& reason);
    void CloseAll();
    void NextStep();
    void ShowProgress();

    std::function<FtpTarget()> target_;
    std::function<QString()> picturePath_;
    std::chrono::milliseconds stepLimit_;
    AsyncSocket* ftp1_; // child
    AsyncSocket* ftp2_; // child
    QTimer stepTimer_;
    QFile uploadFile_;
    FtpScript script_;
    FtpTarget pressTarget_;
    QSslConfiguration tlsConfiguration_;
    qint64 fileLength_ = 0;
    int step_ = ftpAwaitGreeting;
    FtpReplyReader replies_;
    bool connected_ = false;    // the control connection has answered
    bool dataReady_ = false;    // the server has said 150
    bool fileEnded_ = false;    // the last chunk has been read and handed over
    qint64 sending_ = 0;        // the chunk on its way
    qint64 sent_ = 0;           // the chunks the network has taken
    bool dataFinished_ = false; // the data connection has been closed after the last chunk
};

} // namespace ov
