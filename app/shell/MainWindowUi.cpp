#include "MainWindowUi.h"

#include "MessageWindow.h"
#include "OptionsWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace ovshell {

namespace {

// The look of the plain controls on the dark skin.
const char* const kControlStyle = R"(
QLabel { color: #c9d1d9; background: transparent; }
QLineEdit, QTextEdit, QComboBox {
    background: #11151b; color: #e6edf3; border: 1px solid #3a4350; border-radius: 3px;
    padding: 1px 4px; selection-background-color: #e8892b;
}
QLineEdit:focus, QTextEdit:focus, QComboBox:focus { border-color: #e8892b; }
QLineEdit[readOnly="true"] { color: #9fb3c8; }
QComboBox QAbstractItemView { background: #11151b; color: #e6edf3;
    selection-background-color: #e8892b; }
QSlider::groove:horizontal { height: 4px; background: #2b323c; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #e8892b; border-radius: 2px; }
QSlider::handle:horizontal { width: 10px; margin: -5px 0; border-radius: 5px;
    background: #e6edf3; }
QPushButton#btnSwitchMainPanel, QPushButton#btnSwitchStatusPanel {
    color: #e8892b; background: #232a33; border: 1px solid #3a4350; border-radius: 3px;
    font-size: 11px; padding: 0 4px; }
QPushButton#btnSwitchMainPanel:hover, QPushButton#btnSwitchStatusPanel:hover {
    background: #2e3743; }
)";

template <typename W> W* named(W* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, QRect geometry) {
    return named(new QLineEdit(parent), name, geometry);
}

QLineEdit* passwordField(QWidget* parent, const char* name, QRect geometry) {
    QLineEdit* field = lineEdit(parent, name, geometry);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* label(QWidget* parent, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

ImageButton* imageButton(QWidget* parent, const char* name, QPoint at) {
    auto* button = new ImageButton(QString::fromLatin1(name), QString::fromLatin1(name), parent);
    button->move(at);
    return button;
}

QPushButton* panelSwitch(QWidget* parent, const char* name, const QString& tip, QRect geometry) {
    auto* button = named(new QPushButton(QStringLiteral("\u21c4"), parent), name, geometry);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MainWindowUi BuildMainWindowUi(QWidget& form) {
    form.setStyleSheet(QString::fromLatin1(kControlStyle));

    MainWindowUi ui{};
    ui.skin = CreateMainSkin(form);
    const MainSkin& s = ui.skin;

    // Broadcast panel: the picture sits in the sunken well at the top.
    QWidget* broadcast = s.pnlBroadcast;
    ui.cmboBroadcastTo = named(new QComboBox(broadcast), "cmboBroadcastTo", {14, 160, 160, 22});
    ui.txtVidCaption = lineEdit(broadcast, "txtVidCaption", {14, 188, 130, 22});
    ui.txtVidCaption->setPlaceholderText(QStringLiteral("Caption"));
    ui.btnCaptionColor = named(new QPushButton(broadcast), "btnCaptionColor", {150, 188, 24, 22});
    ui.btnCaptionColor->setToolTip(QStringLiteral("Caption colour"));
    ui.btnCaptionColor->setFocusPolicy(Qt::NoFocus);
    ui.btnSendVideo = imageButton(broadcast, "btnSendVideo", {14, 220});
    ui.btnStopVideo = imageButton(broadcast, "btnStopVideo", {14, 220});
    ui.btnPauseVideo = imageButton(broadcast, "btnPauseVideo", {96, 220});

    // Server status.
    ui.lblHTTPServerStatus =
        named(new QLabel(s.pnlHTTPServerStats), "lblHTTPServerStatus", {10, 28, 172, 114});
    ui.lblHTTPServerStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui.lblHTTPServerStatus->setWordWrap(true);
    ui.lblHTTPServerStatus->setStyleSheet(QStringLiteral("font-size: 10px;"));

    // Community pages, below their panels' headings.
    ui.watchersView =
        named(new QWebEngineView(s.pnlWhosWatching), "WebBrowser2", {6, 26, 176, 113});
    ui.communityView = named(new QWebEngineView(s.pnlFreeMain), "WebBrowser1", {8, 28, 396, 249});
    for (QWebEngineView* page : {ui.watchersView, ui.communityView}) {
        page->page()->setBackgroundColor(QColor(0x1d, 0x23, 0x2b));
        page->hide();
    }

    // Video settings.
    QWidget* video = s.pnlVideoSettings;
    ui.cmboSource = named(new QComboBox(video), "cmboSource", {10, 32, 240, 22});
    ui.cmboSource->setToolTip(QStringLiteral("Select Video Source"));
    ui.lblVersion = named(new QLabel(video), "lblVersion", {330, 35, 72, 16});
    ui.lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(video, QStringLiteral("Rate"), {10, 60, 34, 22});
    ui.scrBroadcastRate =
        named(new QSlider(Qt::Horizontal, video), "scrBroadcastRate", {46, 60, 150, 22});
    ui.scrBroadcastRate->setRange(0, 120);
    ui.scrBroadcastRate->setPageStep(2);
    ui.txtBroadcastRate = lineEdit(video, "txtBroadcastRate", {202, 60, 44, 22});
    label(video, QStringLiteral("sec"), {250, 60, 26, 22});
    label(video, QStringLiteral("Time-lapse"), {292, 60, 70, 22});
    ui.txtTimeLapseFrames = lineEdit(video, "txtTimeLapseFrames", {362, 60, 40, 22});
    ui.txtTimeLapseFrames->setText(QStringLiteral("1"));
    ui.lowQualityButton = imageButton(video, "btnVidQualityHigh", {10, 88});
    ui.highQualityButton = imageButton(video, "btnVidQualityLow", {10, 88});
    ui.btnVideoFormat = imageButton(video, "btnVideoFormat", {108, 88});
    ui.btnVideoProperties = imageButton(video, "btnVideoProperties", {206, 88});
    ui.hidePreviewButton = imageButton(video, "btnPreviewOn", {304, 88});
    ui.showPreviewButton = imageButton(video, "btnPreviewOff", {304, 88});

    // Web server panel.
    QWidget* server = s.pnlProMain;
    ui.btnStartServer = imageButton(server, "btnStartServer", {12, 34});
    ui.btnStopServer = imageButton(server, "btnStopServer", {12, 34});
    ui.txtServerURL = lineEdit(server, "txtServerURL", {112, 35, 288, 22});
    ui.txtServerURL->setReadOnly(true);
    ui.txtServerURL->setPlaceholderText(QStringLiteral("Not serving"));
    label(server, QStringLiteral("Viewer password"), {12, 66, 110, 22});
    ui.txtViewPassword = passwordField(server, "txtViewPassword", {124, 66, 130, 22});
    label(server, QStringLiteral("Admin password"), {12, 94, 110, 22});
    ui.txtAdminPassword = passwordField(server, "txtAdminPassword", {124, 94, 130, 22});
    QLabel* adminHint =
        label(server, QStringLiteral("Empty: this computer only"), {258, 94, 140, 22});
    // Small, and wrapped where a wider font would not fit the panel.
    adminHint->setStyleSheet(QStringLiteral("font-size: 10px;"));
    adminHint->setWordWrap(true);
    adminHint->setToolTip(
        QStringLiteral("Without an administrator password, only this computer may "
                       "open the administration page and use the remote control."));
    label(server, QStringLiteral("Welcome message (HTML may be used)"), {12, 122, 388, 18});
    ui.txtWebCamWelcomeMessage =
        named(new QTextEdit(server), "txtWebCamWelcomeMessage", {12, 142, 388, 100});
    ui.txtWebCamWelcomeMessage->setAcceptRichText(true);
    ui.viewPageButton = imageButton(server, "Image2", {12, 250});
    ui.emailInviteButton = imageButton(server, "Image3", {132, 250});

    ui.btnSwitchMainPanel = panelSwitch(
        &form, "btnSwitchMainPanel",
        QStringLiteral("Switch between the web server and the community page"), {570, 34, 24, 20});
    ui.btnSwitchStatusPanel = panelSwitch(
        &form, "btnSwitchStatusPanel",
        QStringLiteral("Switch between the server status and who's watching"), {158, 289, 24, 20});

    ui.optionsWindow = new OptionsWindow(&form);
    ui.messageWindow = new MessageWindow(&form);
    return ui;
}

} // namespace ovshell
