/*
 * Answers the web server from the window's state and carries its remote commands out. Snapshot
 * gathers settings, the broadcast interval, the picture base name, the page parts and the picture
 * size into one PageSnapshot on each call. Apply turns commands into broadcast actions or control
 * edits, whose change signals then reach the settings. ShowState and ShowStatus reflect the server
 * in the window's controls.
 */
#include "ServerBinding.h"

#include "broadcast/Actions.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/PictureFiles.h"
#include "server/WebServer.h"
#include "settings/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace ov {

ServerBinding::ServerBinding(const ServerWindowControls& controls, Sources sources,
                             BroadcastActions& broadcast)
    : controls_(controls), sources_(std::move(sources)), broadcast_(broadcast) {}

PageSnapshot ServerBinding::Snapshot() const {
    const Settings& settings = sources_.settings;
    const PageParts& parts = sources_.pageParts;
    PageSnapshot s;
    s.passwords = {settings.viewPassword, settings.adminPassword};
    s.caption = settings.caption;
    s.welcomeMessage = settings.welcomeMessage;
    // Example: counts 5, 5, 8 over three requests format the text twice, the second request
    // reusing the cached text.
    if (settings.timeLapseFrames != shownFrames_) {
        shownFrames_ = settings.timeLapseFrames;
        shownFramesText_ = SettingNumberText(settings.timeLapseFrames);
    }
    s.timeLapseFrames = shownFramesText_;
    s.broadcastInterval_ms = sources_.broadcast.interval_ms;
    s.pictureBaseName = sources_.pictures.baseName;
    s.appletFrames = parts.appletFrames;
    s.sourceOptions = parts.sourceOptions;
    s.sourceCount = parts.sourceCount;
    s.footer = parts.footer;
    s.pictureSize = sources_.pictureSize();
    return s;
}

void ServerBinding::Apply(const RemoteCommands& commands) {
    using Kind = RemoteCommand::Kind;
    const ServerWindowControls& c = controls_;
    // Commands run one after another in the order given, so of two commands on the same control
    // the later one is what stays.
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
            // Both commands share one case: the box is checked exactly when the command is
            // DateStampOn.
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
    return sources_.settings.httpServerPort;
}

void ServerBinding::ShowState(const ServerState& server) {
    const ServerWindowControls& c = controls_;
    // Written when it changes only, so that a growing pool leaves a selection in it alone; a
    // stop leaves the last address.
    if (server.running && c.txtServerURL->text() != server.url)
        c.txtServerURL->setText(server.url);
    // The port can be edited only while stopped, and exactly one of the two buttons is shown and
    // usable at any time.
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
