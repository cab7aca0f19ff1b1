#pragma once

// The web server's side of the main window: the values each request is answered from, the
// remote control carried out on the window's controls and broadcast actions, and the server's
// state and status shown in the window.
//
// Usage by the main window:
//
//     binding = std::make_unique<ov::ServerBinding>(ov::ServerWindowControls{...}, state,
//                                                   broadcastActions, pictureSize);
//     server = new ov::WebServer({*binding, ...}, this);
//     connect(server, &ov::WebServer::StateChanged, ...binding->ShowState...);
//     connect(server, &ov::WebServer::StatusTextChanged, ...binding->ShowStatus...);
//     server->StartServer(binding->PortText());
//
// Every pointer and reference must outlive the binding.

#include "server/ServerHost.h"

#include <QSize>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QWidget;

namespace ov {

struct AppState;
class BroadcastActions;
struct ServerState;

// The controls of the main window that the server's requests read or change, and those that
// show the server.
struct ServerWindowControls {
    QLineEdit* txtHTTPServerPort;       // the port to listen on; disabled while serving
    QLineEdit* txtServerURL;            // the address, written at each start
    QLineEdit* txtViewPassword;         // read; set by the remote control
    QLineEdit* txtAdminPassword;        // read
    QLineEdit* txtVidCaption;           // read; set by the remote control
    QLineEdit* txtTimeLapseFrames;      // read
    QCheckBox* chkDateTimeStamp;        // set by the remote control
    QComboBox* cmboSource;              // counted; selected by the remote control
    QTextEdit* txtWebCamWelcomeMessage; // plain text read; set by the remote control
    QLabel* lblHTTPServerStatus;        // the status text
    QWidget* btnStartServer;            // shown and enabled while stopped
    QWidget* btnStopServer;             // shown and enabled while serving
};

class ServerBinding final : public ServerHost {
public:
    ServerBinding(const ServerWindowControls& controls, const AppState& state,
                  BroadcastActions& broadcast, std::function<QSize()> pictureSize);

    PageSnapshot Snapshot() const override;
    void Apply(const RemoteCommands& commands) override;

    QString PortText() const;
    void ShowState(const ServerState& server);
    void ShowStatus(const QString& text);

private:
    ServerWindowControls controls_;
    const AppState& state_;
    BroadcastActions& broadcast_;
    std::function<QSize()> pictureSize_;
};

} // namespace ov
