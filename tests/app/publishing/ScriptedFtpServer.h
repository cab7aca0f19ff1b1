#pragma once

// A scripted FTP server on 127.0.0.1 for the tests: it sends its replies in the pieces a case
// gives, each piece written on its own after a pause so that the client reads it separately,
// and stores the one file the client uploads. Commands without a scripted reply get an
// ordinary one; PORT and EPSV/PASV open the data connection as a real server does, except that
// PASV names another address (127.0.0.2) than the one it listens on.

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace ovtest {

class ScriptedFtpServer {
public:
    using Pieces = QList<QByteArray>;

    // atConnect: sent when the client connects. onCommand: the pieces sent for a command verb
    // instead of its ordinary reply; an empty list sends nothing (the reply went out earlier).
    ScriptedFtpServer(Pieces atConnect, QMap<QByteArray, Pieces> onCommand)
        : atConnect_(std::move(atConnect)), onCommand_(std::move(onCommand)) {
        control_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&control_, &QTcpServer::newConnection, [this] {
            client_ = control_.nextPendingConnection();
            Send(atConnect_);
            QObject::connect(client_, &QTcpSocket::readyRead, [this] {
                while (client_->canReadLine())
                    OnCommand(client_->readLine().trimmed());
            });
        });
    }

    quint16 Port() const { return control_.serverPort(); }
    QStringList commands; // as received
    QByteArray stored;    // what came over the data connection

private:
    void OnCommand(const QByteArray& line) {
        commands << QString::fromLatin1(line);
        const QByteArray verb = line.left(4).trimmed();
        if (verb == "PORT") {
            const QList<QByteArray> n = line.mid(5).split(',');
            activePort_ = static_cast<quint16>(n.value(4).toInt() * 256 + n.value(5).toInt());
        } else if (verb == "EPSV" || verb == "PASV") {
            passive_.listen(QHostAddress::LocalHost, 0);
            QObject::connect(&passive_, &QTcpServer::newConnection,
                             [this] { TakeData(passive_.nextPendingConnection()); });
        }
        if (onCommand_.contains(verb)) {
            Send(onCommand_.value(verb));
        } else {
            Send({OrdinaryReply(verb)});
        }
        if (verb == "STOR" && activePort_ != 0) {
            auto* data = new QTcpSocket(client_);
            data->connectToHost(QHostAddress::LocalHost, activePort_);
            TakeData(data);
        }
    }

    QByteArray OrdinaryReply(const QByteArray& verb) const {
        if (verb == "USER")
            return "331 password please\r\n";
        if (verb == "PASS")
            return "230 logged in\r\n";
        if (verb == "EPSV")
            return "229 Entering Extended Passive Mode (|||" +
                   QByteArray::number(passive_.serverPort()) + "|)\r\n";
        if (verb == "PASV")
            return "227 Entering Passive Mode (127,0,0,2," +
                   QByteArray::number(passive_.serverPort() / 256) + "," +
                   QByteArray::number(passive_.serverPort() % 256) + ")\r\n";
        if (verb == "STOR")
            return "150 go ahead\r\n";
        return "200 ok\r\n";
    }

    void TakeData(QTcpSocket* data) {
        QObject::connect(data, &QTcpSocket::readyRead, [this, data] { stored += data->readAll(); });
        QObject::connect(data, &QTcpSocket::disconnected, [this, data] {
            stored += data->readAll();
            Send({"226 stored\r\n"});
        });
    }

    // Writes the pieces one by one, each once the one before has left and a pause has passed.
    void Send(Pieces pieces) {
        queue_ += pieces;
        if (!sending_)
            SendNext();
    }
    void SendNext() {
        sending_ = !queue_.isEmpty();
        if (!sending_ || !client_)
            return;
        client_->write(queue_.takeFirst());
        client_->flush();
        QTimer::singleShot(30, client_, [this] { SendNext(); });
    }

    QTcpServer control_;
    QTcpServer passive_;
    QTcpSocket* client_ = nullptr; // child of control_
    quint16 activePort_ = 0;
    Pieces atConnect_;
    QMap<QByteArray, Pieces> onCommand_;
    Pieces queue_;
    bool sending_ = false;
};

} // namespace ovtest
