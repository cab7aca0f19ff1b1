#pragma once

// Real FTP servers for the upload tests, each started by the test as a child process on
// 127.0.0.1 and stopped with it: pyftpdlib (python3-pyftpdlib) and vsftpd, which runs as the
// user who starts it, with a configuration file made here. Among Debian's FTP server packages
// only one can be installed at a time; vsftpd is the one scripts/setup.sh installs.

#include "EventLoop.h"
#include "TestFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace ovtest {

// A file of `size` random bytes at `path`; the bytes written.
inline QByteArray WriteRandomFile(const QString& path, int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return WriteAll(path, bytes) ? bytes : QByteArray("<not written>");
}

// A child process that is ended with the object.
class ServerProcess {
public:
    ~ServerProcess() { Stop(); }
    void Stop() {
        if (!process_)
            return;
        process_->terminate();
        if (!process_->waitForFinished(5000))
            process_->kill();
        process_->waitForFinished();
        process_.reset();
    }
    quint16 Port() const { return port_; }

protected:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

// pyftpdlib serving one folder to kUser, and read-only to "reader" with the same password.
class FtpServer : public ServerProcess {
public:
    static inline const QString kUser = QStringLiteral("webcam");
    static inline const QString kPassword = QStringLiteral("s3cret pass");

    explicit FtpServer(const QString& folder) : folder_(folder) {}

    // The port it listens on, 0 when it did not start.
    quint16 Start() {
        process_ = std::make_unique<QProcess>();
        process_->setStandardErrorFile(QProcess::nullDevice());
        process_->start(QStringLiteral(OV_SYSTEM_PYTHON),
                        {QStringLiteral(OV_FTP_SERVER_SCRIPT), folder_, kUser, kPassword});
        if (!process_->waitForStarted() || !process_->waitForReadyRead(20000))
            return 0;
        port_ = static_cast<quint16>(process_->readLine().trimmed().toUInt());
        return port_;
    }

private:
    QString folder_;
};

// A test CA and a certificate it signed for 127.0.0.1, made with openssl in a folder of their
// own.
class TestCertificates {
public:
    bool Make() {
        if (!dir_.isValid())
            return false;
        QFile ext(dir_.filePath("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        return Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                    "ca.pem", "-days", "2", "-subj", "/CN=Test CA"}) &&
               Run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                    "server.csr", "-subj", "/CN=127.0.0.1"}) &&
               Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile",
                    "ext.cnf"});
    }
    QString CaFile() const { return dir_.filePath("ca.pem"); }
    QString CertificateFile() const { return dir_.filePath("server.pem"); }
    QString KeyFile() const { return dir_.filePath("server.key"); }

private:
    bool Run(const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir_.path());
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }
    QTemporaryDir dir_;
};

// vsftpd serving one writable folder to anonymous logins (user "anonymous", any password but
// kRefusedPassword, which it answers with 530), in active and passive mode; with a certificate
// and key, FTPS only.
class Vsftpd : public ServerProcess {
public:
    static inline const QString kUser = QStringLiteral("anonymous");
    static inline const QString kRefusedPassword = QStringLiteral("wrong");

    struct Tls {
        QString certificateFile;
        QString keyFile;
    };

    explicit Vsftpd(const QString& folder) : folder_(folder) {}

    // FTPS only, with the certificate the test CA signed.
    quint16 StartWithTls(const TestCertificates& certificates) {
        return Start(Tls{certificates.CertificateFile(), certificates.KeyFile()});
    }

    // The port it listens on, 0 when it did not start.
    quint16 Start(const std::optional<Tls>& tls = std::nullopt) {
        if (!work_.isValid())
            return 0;
        QFile banned(work_.filePath("banned"));
        banned.open(QIODevice::WriteOnly);
        banned.write(kRefusedPassword.toLatin1() + "\n");
        banned.close();
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QByteArray config = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                            "background=NO\nrun_as_launching_user=YES\n"
                            "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                            "anon_upload_enable=YES\nanon_umask=022\nno_anon_password=NO\n"
                            "deny_email_enable=YES\nconnect_from_port_20=NO\n"
                            "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                            "xferlog_enable=NO\npasv_enable=YES\nport_enable=YES\n";
        config += "listen_port=" + QByteArray::number(port) + "\n";
        config += "anon_root=" + folder_.toLocal8Bit() + "\n";
        config += "banned_email_file=" + work_.filePath("banned").toLocal8Bit() + "\n";
        config += "secure_chroot_dir=" + work_.path().toLocal8Bit() + "\n";
        if (tls) {
            config += "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                      "force_anon_data_ssl=YES\nssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\n"
                      "ssl_ciphers=HIGH\n";
            config += "rsa_cert_file=" + tls->certificateFile.toLocal8Bit() + "\n";
            config += "rsa_private_key_file=" + tls->keyFile.toLocal8Bit() + "\n";
        }
        QFile file(work_.filePath("vsftpd.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(config);
        file.close();

        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(QStringLiteral("/usr/sbin/vsftpd"), {file.fileName()});
        if (!process_->waitForStarted())
            return 0;
        // Ready once it answers.
        const QDeadlineTimer bound(std::chrono::seconds(10));
        while (!bound.hasExpired() && process_->state() == QProcess::Running) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(500) && socket.waitForReadyRead(2000)) {
                port_ = port;
                return port_;
            }
            process_->waitForFinished(50);
        }
        return 0;
    }

private:
    QString folder_;
    QTemporaryDir work_;
};

} // namespace ovtest
