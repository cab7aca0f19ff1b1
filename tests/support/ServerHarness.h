#pragma once

// A web server as the window would wire it, on 127.0.0.1 with a web root in a temporary folder,
// with stand-ins for the window (its values, changed by the remote control as its controls
// would be) and the message window, and helpers that drive real clients while the event loop
// runs.

#include "broadcast/Actions.h"
#include "server/ServerHost.h"
#include "server/WebServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace ovtest {

// A response's bytes as the client receives them: its header, then its content.
inline QByteArray Joined(const ov::Response& response) {
    return response.head + response.body;
}

// The window as the server sees it. The broadcast actions the remote control runs are recorded
// by name ("quality 25", "stop", "slider 5"...); the controls it sets are values here.
class WindowStandIn : public ov::ServerHost {
public:
    ov::PageSnapshot Snapshot() const override { return values; }
    void Apply(const ov::RemoteCommands& commands) override;

    ov::PageSnapshot values; // what the window's controls and state hold
    bool dateStamp = false;  // the date stamp check box
    int sourceIndex = 0;     // the capture source chosen
    QStringList calls;
};

class RecordingMessages : public ov::MessageSink {
public:
    void ShowMsgWindow(const QString& title, const QString& text) override {
        titles << title;
        texts << text;
    }
    QStringList titles;
    QStringList texts;
};

struct ProcessResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
// Runs a program to its end while the event loop keeps serving.
ProcessResult RunProcess(const QString& program, const QStringList& arguments,
                         int timeout_ms = 30000);

// Connects to the server (from `from` when given), sends the pieces with a pause between them,
// and returns everything received until the server closes the connection.
QByteArray RawExchange(quint16 port, const QList<QByteArray>& pieces, int pause_ms = 0,
                       const QHostAddress& from = QHostAddress());

// The body of an HTTP response, after the blank line.
QByteArray BodyOf(const QByteArray& response);
// The header of an HTTP response, up to and including the blank line.
QByteArray HeaderOf(const QByteArray& response);

class ServerHarness {
public:
    ServerHarness();
    ~ServerHarness();

    // Starts the server on a free port of 127.0.0.1; true when it runs.
    bool Start();
    QString Url(const QString& path) const;
    QString WebRoot() const { return dir.filePath(QStringLiteral("WebRoot")); }
    QString WebRootFile(const QString& name) const { return WebRoot() + QLatin1Char('/') + name; }
    // Runs curl with the given arguments (silent, HTTP/1.0) and returns what it printed.
    QByteArray Curl(const QStringList& arguments);

    QTemporaryDir dir;
    WindowStandIn host;
    RecordingMessages messages;
    QTimer serverStatusTimer;
    QTimer viewerSweepTimer;
    QDateTime now; // the server's clock
    std::unique_ptr<ov::WebServer> server;
    quint16 port = 0;
    // What the server last told the window.
    ov::ServerState shownState;
    QString statusText;
};

} // namespace ovtest
