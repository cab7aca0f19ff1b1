#pragma once

// The controls of the main window that the web server reads or writes. The window owns them;
// the server only holds these pointers, so it never needs to know the window itself.

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QWidget;

namespace ov {

struct ServerControls {
    QLineEdit* txtHTTPServerPort = nullptr;       // read at start; disabled while serving
    QLineEdit* txtServerURL = nullptr;            // written at start
    QLineEdit* txtViewPassword = nullptr;         // read; set by the remote control
    QLineEdit* txtAdminPassword = nullptr;        // read
    QLineEdit* txtVidCaption = nullptr;           // read; set by the remote control
    QLineEdit* txtTimeLapseFrames = nullptr;      // read
    QCheckBox* chkDateTimeStamp = nullptr;        // set by the remote control
    QComboBox* cmboSource = nullptr;              // selected by the remote control
    QTextEdit* txtWebCamWelcomeMessage = nullptr; // plain text read; set by the remote control
    QLabel* lblHTTPServerStatus = nullptr;        // written
    QWidget* btnStartServer = nullptr;            // shown and enabled while stopped
    QWidget* btnStopServer = nullptr;             // shown and enabled while serving
};

} // namespace ov
