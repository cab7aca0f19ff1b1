#pragma once

// The web server's side of the main window: the values each request is answered from, the
// remote control carried out on the window's controls and broadcast actions, and the server's
// state and status shown in the window.
//
// Usage by the main window:
//
//     binding = std::make_unique<ov::ServerBinding>(ov::ServerWindowControls{...},
//                                                   ov::ServerBinding::Sources{...},
//                                                   broadcastActions);
//     server = new ov::WebServer({*binding, ...}, this);
//     connect(server, &ov::WebServer::StateChanged, ...binding->ShowState...);
//     connect(server, &ov::WebServer::StatusTextChanged, ...binding->ShowStatus...);
//     server->StartServer(binding->PortText());
//
// Every pointer and reference must outlive the binding.

#include "server/ServerHost.h"
#include "settings/Settings.h"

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

class BroadcastActions;
struct BroadcastState;
struct PictureFiles;
struct ServerState;

// The parts of the served pages that the window makes: the picture block (remade at each
// broadcast start), the footer, and the capture sources as options with their number.
struct PageParts {
    QString appletFrames;
    QString footer;
    QString sourceOptions;
    int sourceCount = 0;
};

// The controls of the main window that the server's requests read or change, and those that
// show the server.
struct ServerWindowControls {
    QLineEdit* txtHTTPServerPort;       // the port to listen on; disabled while serving
    QLineEdit* txtServerURL;            // the address, written at each start
    QLineEdit* txtViewPassword;         // set by the remote control
    QLineEdit* txtVidCaption;           // set by the remote control
    QCheckBox* chkDateTimeStamp;        // set by the remote control
    QComboBox* cmboSource;              // selected by the remote control
    QTextEdit* txtWebCamWelcomeMessage; // set by the remote control, as plain text
    QLabel* lblHTTPServerStatus;        // the status text
    QWidget* btnStartServer;            // shown and enabled while stopped
    QWidget* btnStopServer;             // shown and enabled while serving
};

class ServerBinding final : public ServerHost {
public:
    // What the snapshot is made of; each outlives the binding.
    struct Sources {
        const Settings& settings;
        const BroadcastState& broadcast;
        const PictureFiles& pictures;
        const PageParts& pageParts;
        std::function<QSize()> pictureSize; // of the pictures written
    };

    // The remote control changes the window's controls (whose edits update the settings) and
    // runs the broadcast actions.
    ServerBinding(const ServerWindowControls& controls, Sources sources,
                  BroadcastActions& broadcast);

    PageSnapshot Snapshot() const override;
    void Apply(const RemoteCommands& commands) override;

    QString PortText() const;
    void ShowState(const ServerState& server);
    void ShowStatus(const QString& text);

private:
    ServerWindowControls controls_;
    Sources sources_;
    BroadcastActions& broadcast_;
    // The time-lapse count as the pages show it, written out again only when it changes: the
    // server asks for a snapshot on every request.
    mutable double shownFrames_ = -1;
    mutable QString shownFramesText_;
};

} // namespace ov
