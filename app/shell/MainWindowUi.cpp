/*
 * Builds every control of the main window in one pass and returns pointers to them in a
 * MainWindowUi. It applies the dark style sheet to the form, has CreateMainSkin make the panels,
 * then creates each control as a child of its panel at a fixed pixel rectangle. The small helpers
 * below set the object name, position and tooltip, so each control carries the name its skin
 * picture and settings key use. The controls are owned by their Qt parents, and the struct only
 * points at them, so the pointers live as long as the form. Each pair of toggle buttons is placed
 * on the same spot, and the code that uses the struct decides which of the two is visible.
 */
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
QComboBox { combobox-popup: 0; }
QComboBoxPrivateContainer { background: #11151b; border: 1px solid #3a4350; }
QComboBox QAbstractItemView { background: #11151b; color: #e6edf3; border: none; outline: 0;
    selection-background-color: #e8892b; selection-color: #11151b; }
QComboBox QAbstractItemView::item { padding: 2px 4px; }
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

// Gives the widget its object name, read from a Latin-1 C string, and its rectangle, then returns
// the same pointer with its own type so the result can be stored straight into a typed member.
template <typename W> W* named(W* widget, const char* name, QRect geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

// A named line edit placed in its parent.
QLineEdit* lineEdit(QWidget* parent, const char* name, QRect geometry) {
    return named(new QLineEdit(parent), name, geometry);
}

// Same as lineEdit, but typed characters are masked.
QLineEdit* passwordField(QWidget* parent, const char* name, QRect geometry) {
    QLineEdit* field = lineEdit(parent, name, geometry);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// A static caption with no object name, so nothing in the struct points at it.
QLabel* label(QWidget* parent, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

// Only the position is set here, not the size; the name is passed as both of the first two
// constructor arguments.
ImageButton* imageButton(QWidget* parent, const char* name, QPoint at, const QString& tip) {
    auto* button = new ImageButton(QString::fromLatin1(name), QString::fromLatin1(name), parent);
    button->move(at);
    button->setToolTip(tip);
    return button;
}

// A small button showing a two-way arrow glyph, styled by the #btnSwitch selectors in
// kControlStyle. NoFocus keeps a click on it from pulling keyboard focus away from a field being
// edited.
QPushButton* panelSwitch(QWidget* parent, const char* name, const QString& tip, QRect geometry) {
    auto* button = named(new QPushButton(QStringLiteral("\u21c4"), parent), name, geometry);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

MainWindowUi BuildMainWindowUi(QWidget& form) {
    // Set on the form before any child exists, so every control created below picks up these
    // rules.
    form.setStyleSheet(QString::fromLatin1(kControlStyle));

    MainWindowUi ui{};
    // The panels must exist first because they are the parents of the controls below; s refers
    // into ui.skin, which is returned along with ui.
    ui.skin = CreateMainSkin(form);
    const MainSkin& s = ui.skin;

    // Broadcast panel: the picture sits in the sunken well at the top.
    QWidget* broadcast = s.pnlBroadcast;
    // Created empty; its entries are added elsewhere.
    ui.cmboBroadcastTo = named(new QComboBox(broadcast), "cmboBroadcastTo", {14, 160, 160, 22});
    ui.txtVidCaption = lineEdit(broadcast, "txtVidCaption", {14, 188, 130, 22});
    ui.txtVidCaption->setPlaceholderText(QStringLiteral("Caption"));
    // A text-less swatch button; NoFocus for the same reason as the panel switches.
    ui.btnCaptionColor = named(new QPushButton(broadcast), "btnCaptionColor", {150, 188, 24, 22});
    ui.btnCaptionColor->setToolTip(QStringLiteral("Caption colour"));
    ui.btnCaptionColor->setFocusPolicy(Qt::NoFocus);
    ui.cmboBroadcastTo->setToolTip(QStringLiteral(
        "Where the pictures go. Your WebCam Page: this computer's own web server shows them to "
        "the people you give its address to (see Web Server). CommunityCam Page: they are posted "
        "to the community site."));
    // Send and Stop share the point (14, 220), so only one of them should be shown at a time.
    ui.btnSendVideo = imageButton(broadcast, "btnSendVideo", {14, 220},
                                  QStringLiteral("Start broadcasting pictures"));
    ui.btnStopVideo =
        imageButton(broadcast, "btnStopVideo", {14, 220}, QStringLiteral("Stop broadcasting"));
    ui.btnPauseVideo = imageButton(broadcast, "btnPauseVideo", {96, 220},
                                   QStringLiteral("Pause: viewers see the last picture"));
    // Over the picture well while there is nothing to show in it: what to do first, or why
    // the video source gives no pictures.
    ui.sourceHint = new QLabel(broadcast);
    // Covers the picture well; it starts with no text.
    ui.sourceHint->setGeometry(18, 36, 152, 112);
    ui.sourceHint->setAlignment(Qt::AlignCenter);
    ui.sourceHint->setWordWrap(true);
    ui.sourceHint->setStyleSheet(QStringLiteral("color: #9fb3c8; font-size: 11px;"));

    // Server status.
    ui.lblHTTPServerStatus =
        named(new QLabel(s.pnlHTTPServerStats), "lblHTTPServerStatus", {10, 28, 172, 114});
    ui.lblHTTPServerStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui.lblHTTPServerStatus->setWordWrap(true);
    ui.lblHTTPServerStatus->setStyleSheet(QStringLiteral("font-size: 10px;"));

    // Community pages, below their panels' headings.
    ui.watchersView =
        named(new QWebEngineView(s.pnlWhosWatching), "WebBrowser2", {6, 26, 176, 113});
    // Both page views share the same setup: a background in the skin's dark colour so an unloaded
    // page is not drawn white, and hidden at first.
    ui.communityView = named(new QWebEngineView(s.pnlFreeMain), "WebBrowser1", {8, 28, 396, 249});
    for (QWebEngineView* page : {ui.watchersView, ui.communityView}) {
        page->page()->setBackgroundColor(QColor(0x1d, 0x23, 0x2b));
        page->hide();
    }

    // Video settings.
    QWidget* video = s.pnlVideoSettings;
    // The placeholder text shows while no source is selected.
    ui.cmboSource = named(new PlaceholderComboBox(video), "cmboSource", {10, 32, 392, 22});
    ui.cmboSource->setPlaceholderText(QStringLiteral("Select Video Source"));
    ui.cmboSource->setToolTip(QStringLiteral("The camera (or the test pattern) to broadcast"));
    label(video, QStringLiteral("Rate"), {10, 60, 34, 22});
    ui.scrBroadcastRate =
        named(new QSlider(Qt::Horizontal, video), "scrBroadcastRate", {46, 60, 150, 22});
    // Values 0 to 120, moving 2 per page step; nothing in this function links the slider to
    // txtBroadcastRate.
    ui.scrBroadcastRate->setRange(0, 120);
    ui.scrBroadcastRate->setPageStep(2);
    // The rate in force, for reading only: the slider sets it.
    ui.txtBroadcastRate = lineEdit(video, "txtBroadcastRate", {202, 60, 44, 22});
    // Read-only and unreachable by Tab, so the value can only change through the slider.
    ui.txtBroadcastRate->setReadOnly(true);
    ui.txtBroadcastRate->setFocusPolicy(Qt::NoFocus);
    ui.txtBroadcastRate->setToolTip(
        QStringLiteral("Seconds between pictures; move the slider to change it"));
    ui.scrBroadcastRate->setToolTip(QStringLiteral("Seconds between pictures"));
    label(video, QStringLiteral("sec"), {250, 60, 26, 22});
    label(video, QStringLiteral("Time-lapse"), {292, 60, 70, 22});
    ui.txtTimeLapseFrames = lineEdit(video, "txtTimeLapseFrames", {362, 60, 40, 22});
    // Starts at "1"; the field is free text with no validator.
    ui.txtTimeLapseFrames->setText(QStringLiteral("1"));
    // The picture named btnVidQualityHigh belongs to the low-quality member, and the reverse for
    // the next one; the header explains the pairing. Both sit at (10, 88).
    ui.lowQualityButton =
        imageButton(video, "btnVidQualityHigh", {10, 88},
                    QStringLiteral("High quality pictures: click for smaller, faster ones"));
    ui.highQualityButton =
        imageButton(video, "btnVidQualityLow", {10, 88},
                    QStringLiteral("Low quality pictures: click for sharper, larger ones"));
    ui.btnVideoFormat = imageButton(video, "btnVideoFormat", {108, 88},
                                    QStringLiteral("The video source's picture size and format"));
    ui.btnVideoProperties =
        imageButton(video, "btnVideoProperties", {206, 88},
                    QStringLiteral("The video source's settings: brightness, contrast..."));
    // The preview pair shares (304, 88).
    ui.hidePreviewButton = imageButton(video, "btnPreviewOn", {304, 88},
                                       QStringLiteral("Hide the live preview window"));
    ui.showPreviewButton = imageButton(video, "btnPreviewOff", {304, 88},
                                       QStringLiteral("Show the live preview window"));

    // Web server panel.
    QWidget* server = s.pnlProMain;
    // Start and Stop share (12, 34), like the other toggle pairs.
    ui.btnStartServer =
        imageButton(server, "btnStartServer", {12, 34},
                    QStringLiteral("Start the web server that shows Your WebCam Page"));
    ui.btnStopServer =
        imageButton(server, "btnStopServer", {12, 34}, QStringLiteral("Stop the web server"));
    ui.txtServerURL = lineEdit(server, "txtServerURL", {112, 35, 288, 22});
    // Read-only; "Not serving" shows while it holds no address.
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
    // Wrapping lets the hint take a second line inside its 140-pixel width.
    adminHint->setWordWrap(true);
    adminHint->setToolTip(
        QStringLiteral("Without an administrator password, only this computer may "
                       "open the administration page and use the remote control."));
    label(server, QStringLiteral("Welcome message (HTML may be used)"), {12, 122, 388, 18});
    ui.txtWebCamWelcomeMessage =
        named(new QTextEdit(server), "txtWebCamWelcomeMessage", {12, 142, 388, 100});
    // Pasted rich text is kept as formatting rather than turned into plain text.
    ui.txtWebCamWelcomeMessage->setAcceptRichText(true);
    ui.viewPageButton = imageButton(server, "Image2", {12, 250},
                                    QStringLiteral("Open Your WebCam Page in the browser"));
    ui.emailInviteButton =
        imageButton(server, "Image3", {132, 250},
                    QStringLiteral("Write an e-mail that invites a friend to Your WebCam Page"));

    // Parented to the form rather than to either panel of the pair, so hiding one of the two
    // panels never hides its switch; the geometry is in form coordinates.
    ui.btnSwitchMainPanel = panelSwitch(
        &form, "btnSwitchMainPanel",
        QStringLiteral("Switch between the web server and the community page"), {570, 34, 24, 20});
    ui.btnSwitchStatusPanel = panelSwitch(
        &form, "btnSwitchStatusPanel",
        QStringLiteral("Switch between the server status and who's watching"), {158, 289, 24, 20});

    // Both dialogs hide themselves in their constructors, so they stay unseen until called.
    ui.optionsWindow = new OptionsWindow(&form);
    ui.messageWindow = new MessageWindow(&form);
    // Returned by value; the pointers inside stay valid while the form is alive.
    return ui;
}

} // namespace ovshell
