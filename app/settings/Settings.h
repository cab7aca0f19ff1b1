#pragma once

// The program's settings: what the settings file keeps between runs, as typed values. The
// window shows and edits them; the other parts receive the values they need. The file's form
// (keys, order, line ends, the welcome message's side file) lives in SettingsFile.h.

#include <QString>

#include <optional>

namespace ov {

// A check box as stored: 0 unchecked, 1 checked, 2 greyed.
enum class CheckState { Unchecked = 0, Checked = 1, Greyed = 2 };

// The picture quality chosen last. It is stored as the word of the toggle that the choice
// shows: "Hi" after switching to the low quality (25), "Low" after switching to the high one
// (85); nothing before the first choice.
enum class QualityChoice { None, Low, High };

struct Settings {
    // The main window's place on the screen in pixels, once known.
    std::optional<int> windowTop;
    std::optional<int> windowLeft;

    // Broadcast panel.
    int broadcastTo = -1;   // position in the destination list: 0 own page, 1 community page
    QString caption;        // drawn on every picture
    QString welcomeMessage; // plain text that the pages show as HTML

    // Video settings.
    int source = -1; // position in the capture source list; -1 none chosen
    // Seconds between pictures, as the rate slider set them last; unset until then.
    std::optional<double> broadcastRate_s;
    // How many pictures the time-lapse keeps (1 to 9; a fraction counts its whole part).
    double timeLapseFrames = 1;
    QualityChoice quality = QualityChoice::None;
    // Whether the live preview was hidden; unset until it is first shown or hidden.
    std::optional<bool> previewHidden;

    // Caption colour: the colour string drawn with ("RRGGBB"; empty for white) and the colour
    // dialog's number of the same colour (unset until chosen).
    QString captionColor;
    std::optional<int> captionColorNumber;

    // Web server.
    QString serverUrl; // the address the server was last reached under
    QString viewPassword;
    QString adminPassword;
    QString httpServerPort = QStringLiteral("80"); // as typed; checked when the server starts

    // Options.
    CheckState autoStartServerAtLoad = CheckState::Unchecked;
    CheckState dateTimeStamp = CheckState::Unchecked;
    CheckState autoStartBroadcast = CheckState::Unchecked;
    CheckState autoStartServerWithBroadcast = CheckState::Unchecked;
    QString communityHost; // host or host:port; empty for the program's own site
    // Whether the broadcast stops after ten minutes without keyboard or mouse use.
    CheckState idleStop = CheckState::Checked;

    // FTP push, as typed; checked when an upload starts.
    QString ftpHost;
    QString ftpPort;
    QString ftpLogin;
    QString ftpPassword;
    QString ftpFileName;
    // The program opens the data connection (passive mode), as a router needs. A settings file
    // from before the choice existed keeps active mode (see DecodeSettings).
    CheckState ftpPassive = CheckState::Checked;
    CheckState ftpEncrypt = CheckState::Unchecked; // FTPS (explicit TLS)
    // Certificates trusted although they do not verify: "host=sha256hex;host=sha256hex".
    QString ftpTrustedCertificates;

    bool operator==(const Settings&) const = default;
};

inline bool IsChecked(CheckState state) {
    return state == CheckState::Checked;
}

} // namespace ov
