#include "ServerBinding.h"

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"
#include "server/WebServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace ov {

ServerBinding::ServerBinding(const ServerWindowControls& controls, const AppState& state,
                             BroadcastActions& broadcast, std::function<QSize()> pictureSize)
    : controls_(controls), state_(state), broadcast_(broadcast),
      pictureSize_(std::move(pictureSize)) {}

PageSnapshot ServerBinding::Snapshot() const {
    const ServerWindowControls& c = controls_;
    PageSnapshot s;
    s.passwords = {c.txtViewPassword->text(), c.txtAdminPassword->text()};
    s.caption = c.txtVidCaption->text();
    s.welcomeMessage = c.txtWebCamWelcomeMessage->toPlainText();
    s.timeLapseFrames = c.txtTimeLapseFrames->text();
    s.broadcastInterval_ms = state_.BroadcastInterval;
    s.pictureBaseName = state_.WCImageBaseName;
    s.appletFrames = state_.AppletFrames;
    s.sourceOptions = state_.HTTPWebCamList;
    s.sourceCount = c.cmboSource->count();
    s.footer = state_.HTMLCopyright;
    s.pictureSize = pictureSize_();
    return s;
}

void ServerBinding::Apply(const RemoteCommands& commands) {
    using Kind = RemoteCommand::Kind;
    const ServerWindowControls& c = controls_;
    for (const RemoteCommand& command : commands) {
        switch (command.kind) {
        case Kind::LowQuality:
            broadcast_.UseLowQuality();
            break;
        case Kind::HighQuality:
            broadcast_.UseHighQuality();
            break;
        case Kind::StopBroadcast:
            broadcast_.StopBroadcast();
            break;
        case Kind::StartBroadcast:
            broadcast_.StartBroadcast();
            break;
        case Kind::PauseBroadcast:
            broadcast_.PauseBroadcast();
            break;
        case Kind::DateStampOn:
        case Kind::DateStampOff:
            c.chkDateTimeStamp->setChecked(command.kind == Kind::DateStampOn);
            break;
        case Kind::SetCaption:
            c.txtVidCaption->setText(command.text);
            break;
        case Kind::SetRate:
            // The slider's change rule sets the broadcast interval.
            broadcast_.SetRateSlider(command.number);
            break;
        case Kind::SetViewerPassword:
            c.txtViewPassword->setText(command.text);
            break;
        case Kind::SelectSource:
            c.cmboSource->setCurrentIndex(command.number);
            break;
        case Kind::SetWelcomeMessage:
            c.txtWebCamWelcomeMessage->setPlainText(command.text);
            break;
        }
    }
}

QString ServerBinding::PortText() const {
    return controls_.txtHTTPServerPort->text();
}

void ServerBinding::ShowState(const ServerState& server) {
    const ServerWindowControls& c = controls_;
    // Written when it changes only, so that a growing pool leaves a selection in it alone; a
    // stop leaves the last address.
    if (server.running && c.txtServerURL->text() != server.url)
        c.txtServerURL->setText(server.url);
    c.txtHTTPServerPort->setEnabled(!server.running);
    c.btnStopServer->setEnabled(server.running);
    c.btnStopServer->setVisible(server.running);
    c.btnStartServer->setEnabled(!server.running);
    c.btnStartServer->setVisible(!server.running);
}

void ServerBinding::ShowStatus(const QString& text) {
    controls_.lblHTTPServerStatus->setText(text);
}

} // namespace ov
