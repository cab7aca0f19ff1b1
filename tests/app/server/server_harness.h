#pragma once

// A web server as the window would wire it, on 127.0.0.1 with a web root in a temporary folder,
// with recording stand-ins for the broadcast actions and the message window, and helpers that
// drive real clients while the event loop runs.

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "server/ServerControls.h"
#include "server/WebServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ovtest {

class RecordingActions : public ov::BroadcastActions {
public:
    void StartBroadcast() override { calls << "start"; }
    void StopBroadcast() override { calls << "stop"; }
    void PauseBroadcast() override { calls << "pause"; }
    void UseLowQuality() override { calls << "quality 25"; }
    void UseHighQuality() override { calls << "quality 85"; }
    void SetRateSlider(int halfSeconds) override {
        calls << QStringLiteral("slider %1").arg(halfSeconds);
    }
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

// Runs the event loop until `done` holds or `timeout_ms` passes; says whether it held.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 10000);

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

QByteArray ReadFile(const QString& path);
bool WriteFile(const QString& path, const QByteArray& content);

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
    ov::AppState state;
    RecordingActions actions;
    RecordingMessages messages;
    QWidget window;
    ov::ServerControls controls;
    QTimer tmrServerStatus;
    QTimer tmrTimeOutWebCamViewers;
    QDateTime now; // the server's clock
    std::unique_ptr<ov::WebServer> server;
    quint16 port = 0;
};

} // namespace ovtest
