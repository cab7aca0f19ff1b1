#pragma once

// The controls of the main window. Each keeps the object name its skin picture and its setting
// are known by (the settings file's key is "Form1." + that name); members without such a name
// are named by what they do.

#include "MainSkin.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTextEdit;
class QWebEngineView;
class QWidget;

namespace ovshell {

class MessageWindow;
class OptionsWindow;

struct MainWindowUi {
    MainSkin skin;

    // Broadcast panel.
    QComboBox* cmboBroadcastTo;
    QLineEdit* txtVidCaption;
    QPushButton* btnCaptionColor;
    ImageButton* btnSendVideo;
    ImageButton* btnStopVideo;
    ImageButton* btnPauseVideo;
    QLabel* sourceHint; // over the picture well: what to do first, or the source's trouble

    // Server status panel (shares its place with the watchers panel).
    QLabel* lblHTTPServerStatus;

    // The community site's pages: who is watching (in the watchers panel) and the log-in page
    // (in the community panel). Hidden until a page has loaded.
    QWebEngineView* watchersView;  // "WebBrowser2"
    QWebEngineView* communityView; // "WebBrowser1"

    // Video settings panel.
    QComboBox* cmboSource;
    QSlider* scrBroadcastRate;
    QLineEdit* txtBroadcastRate;
    QLineEdit* txtTimeLapseFrames;
    ImageButton* lowQualityButton;  // "btnVidQualityHigh": shown at quality 85, switches to 25
    ImageButton* highQualityButton; // "btnVidQualityLow": shown at quality 25, switches to 85
    ImageButton* btnVideoFormat;
    ImageButton* btnVideoProperties;
    ImageButton* hidePreviewButton; // "btnPreviewOn": shown while the preview is on
    ImageButton* showPreviewButton; // "btnPreviewOff": shown while it is off

    // Web server panel (shares its place with the community panel).
    ImageButton* btnStartServer;
    ImageButton* btnStopServer;
    QLineEdit* txtServerURL;
    QLineEdit* txtViewPassword;
    QLineEdit* txtAdminPassword;
    QTextEdit* txtWebCamWelcomeMessage;
    ImageButton* viewPageButton;    // "Image2"
    ImageButton* emailInviteButton; // "Image3"

    // Each pair of panels that share a place has a switch in its heading.
    QPushButton* btnSwitchMainPanel;
    QPushButton* btnSwitchStatusPanel;

    // In-window dialogs.
    OptionsWindow* optionsWindow;
    MessageWindow* messageWindow;
};

// Creates every control as a child of form, placed inside its panel.
MainWindowUi BuildMainWindowUi(QWidget& form);

} // namespace ovshell
