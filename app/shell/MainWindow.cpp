/*
 * Builds and runs the frameless main window of a webcam broadcaster: the constructor creates the
 * skinned controls, the timers, the capture service and the imaging objects, then wires
 * broadcasting, the web server, sharing and FTP, and the community site, in that order, because
 * each step uses objects the previous ones made. Load runs at the end of the constructor to size
 * the window, prepare the web root and pair the controls; Activate runs once, after the first
 * show, to restore the stored settings and start what they ask for. The settings object is shared
 * state: SettingsBinding updates it from every control edit, the lambdas handed to the other parts
 * read it at call time, and Unload saves it on close after tearing the parts down.
 */
#include "MainWindow.h"

#include "CaptionColor.h"
#include "CaptureActions.h"
#include "LocalUser.h"
#include "MessageWindow.h"
#include "OptionsWindow.h"
#include "OvAPI/WidgetHost.h"
#include "PreviewWindow.h"
#include "ProgramFolder.h"
#include "SettingsBinding.h"
#include "WebPageView.h"
#include "broadcast/BroadcastControls.h"
#include "broadcast/BroadcastRate.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/IdleMonitor.h"
#include "broadcast/InputWatch.h"
#include "broadcast/TextFilters.h"
#include "capture/CaptureService.h"
#include "capture/DeviceIo.h"
#include "net/HttpTransfer.h"
#include "publishing/CommunityPages.h"
#include "publishing/CommunityUpload.h"
#include "publishing/FtpPush.h"
#include "publishing/FtpTrust.h"
#include "publishing/SharingActions.h"
#include "server/PageTemplates.h"
#include "server/WebRootPages.h"
#include "server/WebServer.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace ovshell {

namespace {

// The window's fixed size in twips; Load turns it into pixels with TwipsToPixels and fixes the
// window at that size.
constexpr TwipSize kWindowSize{9000, 6450};

// The community site's host until the user names another; a reserved name that never resolves
// to anyone else's machine.
constexpr const char* kDefaultCommunityHost = "community.orvanta.example";

// The web root folder, in the program folder.
constexpr const char* kWebRootFolder = "WebRoot";

// White in two forms: as the colour number the caption colour button keeps, and as the caption
// text captionColor() falls back to when no colour is stored.
constexpr DialogColor kWhite = 16777215;
const QString kWhiteCaption = QStringLiteral("FFFFFF");

// Each timer is a child of the window, so it is deleted with it; it is named and given its
// interval but not started, which is left to the caller.
QTimer* makeTimer(QObject* parent, const char* name, int interval_ms) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval_ms);
    return timer;
}

// The caption colour button shows the colour as its back colour and keeps the number.
void SetButtonColor(QPushButton* button, DialogColor c) {
    // The number is kept as a dynamic property so ButtonColor can read it back; the style sheet
    // only paints it.
    button->setProperty("colorNumber", c);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #3a4350;"
                                         " border-radius: 3px; }")
                              .arg(QColorFromDialogColor(c).name()));
}

// A button that was never given a colour has no such property, and toInt on the empty value gives
// 0.
DialogColor ButtonColor(const QPushButton* button) {
    return button->property("colorNumber").toInt();
}

} // namespace

// The picture files live in the WebRoot folder inside the program folder; the loader opens the
// imaging library at the path given, and the window takes ownership of the device I/O.
MainWindow::MainWindow(const QString& programFolder, const QString& imagingLibrary,
                       std::unique_ptr<ov::DeviceIo> deviceIo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), programFolder_(programFolder),
      pictureFiles_(ov::PictureFiles::InFolder(programFolder + QLatin1Char('/') +
                                               QLatin1String(kWebRootFolder))),
      loader_(imagingLibrary.toStdString()), deviceIo_(std::move(deviceIo)) {
    setObjectName(QStringLiteral("Form1"));
    // The controls must exist before the binding, which reads them and follows their edits.
    ui_ = BuildMainWindowUi(*this);
    // From here on the settings follow every edit of their controls.
    settingsBinding_ = std::make_unique<SettingsBinding>(settings_, ui_, this);

    // The frame timer runs from creation until the end of start-up; the others start when
    // needed.
    timers_.frameTimer = makeTimer(this, "Timer1", 250);
    // The frame timer ticks during start-up; ShowStopped, the step near the end of Load, stops it
    // again.
    timers_.frameTimer->start();
    timers_.idleCheckTimer = makeTimer(this, "tmrPeriod", 1000);
    timers_.inputSampleTimer = makeTimer(this, "tmrStateMonitor", 1000);
    timers_.serverStatusTimer = makeTimer(this, "tmrServerStatus", 1000);
    // The viewer sweep timer runs for the window's whole life; the web server is handed it in
    // WireServer.
    timers_.viewerSweepTimer = makeTimer(this, "tmrTimeOutWebCamViewers", 3000);
    timers_.viewerSweepTimer->start();
    timers_.watchersTimer = makeTimer(this, "tmrWhosWatching", 15000);

    const MainSkin& skin = ui_.skin;
    connect(skin.btnQuit, &QAbstractButton::clicked, this, &QWidget::close);
    connect(skin.btnMinimize, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(skin.btnOptions, &QAbstractButton::clicked, ui_.optionsWindow,
            &OptionsWindow::ShowOptionsWindow);
    connect(ui_.btnCaptionColor, &QAbstractButton::released, this, &MainWindow::ChooseCaptionColor);
    // Each switch button flips one pair of panels; see SwitchPanels.
    connect(ui_.btnSwitchMainPanel, &QAbstractButton::clicked, this,
            [this] { SwitchPanels(ui_.skin.pnlProMain, ui_.skin.pnlFreeMain); });
    connect(ui_.btnSwitchStatusPanel, &QAbstractButton::clicked, this,
            [this] { SwitchPanels(ui_.skin.pnlHTTPServerStats, ui_.skin.pnlWhosWatching); });

    // The skinned title bar drags the window; other buttons than the left one do nothing.
    auto dragOnLeftButton = [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            DragWindow();
    };
    for (SkinPicture* piece :
         {skin.imgTitleBarLeft, skin.imgTitleBarStretch, skin.imgTitleBarRight})
        connect(piece, &SkinPicture::mouseDown, this, dragOnLeftButton);
    connect(skin.BarCaption, &CaptionLabel::mouseDown, this, dragOnLeftButton);

    // Typed text stays white on the dark panel.
    auto keepWhite = [this] { ui_.txtWebCamWelcomeMessage->setTextColor(QColor(Qt::white)); };
    // Both signals are needed: text typed at a moved cursor would otherwise take the format found
    // there.
    connect(ui_.txtWebCamWelcomeMessage, &QTextEdit::textChanged, this, keepWhite);
    connect(ui_.txtWebCamWelcomeMessage, &QTextEdit::cursorPositionChanged, this, keepWhite);
    // Called once so the first text typed is white as well.
    keepWhite();

    capture_ = std::make_unique<ov::CaptureService>(*deviceIo_);
    // Device errors can come before Load creates the capture actions; until then only the message,
    // if any, is shown.
    capture_->SetErrorCallback([this](int number, const QString& reason) {
        if (captureActions_)
            captureActions_->ReportDeviceTrouble(reason);
        // CaptureErrorMessage gives no message for some error numbers, and those show nothing.
        if (const auto message = ov::CaptureErrorMessage(number))
            ShowMsgWindow(message->title, message->text);
    });
    // Order matters: the frame graphic is passed to the broadcast controls and the pipeline, the
    // broadcast controls to the server binding, and the pipeline is given the community upload in
    // WireCommunity.
    CreateFrameGraphic();
    CreateImageControl();
    WireBroadcast();
    WireServer();
    WireSharing();
    WireCommunity();

    // Runs last, once every part it touches exists.
    Load();
}

MainWindow::~MainWindow() = default;

// broadcast_ is set in WireBroadcast during construction, so this and the two accessors below are
// usable once the constructor has returned.
ov::BroadcastActions& MainWindow::broadcast() {
    return *broadcast_;
}

const ov::BroadcastState& MainWindow::broadcastState() const {
    return broadcast_->state();
}

const ov::CommunityState& MainWindow::communityState() const {
    return community_->state();
}

void MainWindow::CreateFrameGraphic() {
    // On failure frameGraphic_ stays null; PictureSize and PreparePictureObject check for that and
    // do nothing.
    if (FAILED(loader_.create(CLSID_OvGraphicX, frameGraphic_)))
        qWarning("The imaging library is missing (%s): no pictures will be made.",
                 loader_.lastError().c_str());
}

void MainWindow::CreateImageControl() {
    // Without the view, ShowPicture returns at once and frames are not shown in the window.
    if (FAILED(loader_.create(CLSID_OvImageX, pictureView_))) {
        qWarning("The picture view is missing (%s).", loader_.lastError().c_str());
        return;
    }
    // Every picture scaled to fit 160 x 120 with its shape kept, from the top-left corner, in
    // the well of the broadcast panel; the frames fill it, so no background of its own.
    pictureView_->put_HelpType(htKeyword);
    pictureView_->put_Color(0);
    pictureView_->put_StretchExpand(VARIANT_TRUE);
    pictureView_->put_StretchShrink(VARIANT_TRUE);
    pictureView_->put_Transparent(VARIANT_TRUE);
    // A view that does not offer the host interface is never placed in the panel; when it does,
    // its bounds are in pixels from the panel's top-left corner.
    if (ComPtr<IOvWidgetHost> host = pictureView_.query<IOvWidgetHost>()) {
        host->SetParentWidget(static_cast<QWidget*>(ui_.skin.pnlBroadcast));
        host->SetBounds(14, 32, 160, 120);
    }
}

void MainWindow::ShowPicture(IPictureDisp* picture) {
    if (!pictureView_)
        return;
    // The picture object's own picture is handed over, shared and not copied.
    VARIANT value;
    // VariantInit clears the value before its type and dispatch pointer are set, so only those two
    // fields carry data.
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = picture;
    DispatchPut(pictureView_.get(), OvImageXDispId::Picture, value);
}

// Gives 0 x 0 when there is no frame graphic or it has no destination rectangle; the server
// binding calls it through a lambda, so each call reads the size of the latest frame.
QSize MainWindow::PictureSize() const {
    std::int32_t width = 0, height = 0;
    ComPtr<IOvRectX> dest;
    if (frameGraphic_ && SUCCEEDED(frameGraphic_->get_DestRect(dest.put())) && dest) {
        dest->get_Width(&width);
        dest->get_Height(&height);
    }
    return {width, height};
}

void MainWindow::WireServer() {
    const auto& options = ui_.optionsWindow->controls();
    // The binding pairs the server with the window's and the options window's controls; its
    // sources are read live, including the page parts that Load and the broadcast hooks fill in
    // later.
    serverBinding_ = std::make_unique<ov::ServerBinding>(
        ov::ServerWindowControls{options.txtHTTPServerPort, ui_.txtServerURL, ui_.txtViewPassword,
                                 ui_.txtVidCaption, options.chkDateTimeStamp, ui_.cmboSource,
                                 ui_.txtWebCamWelcomeMessage, ui_.lblHTTPServerStatus,
                                 ui_.btnStartServer, ui_.btnStopServer},
        ov::ServerBinding::Sources{settings_, broadcast_->state(), pictureFiles_, pageParts_,
                                   [this] { return PictureSize(); }},
        *broadcast_);
    // The server is a child of the window, so Qt deletes it with the window.
    server_ =
        new ov::WebServer({*serverBinding_, *this, programFolder_ + QStringLiteral("/WebRoot"),
                           timers_.serverStatusTimer, timers_.viewerSweepTimer},
                          this);
    // The binding is owned by a member of the window, so the reference the lambdas capture stays
    // valid for as long as the server sends signals.
    ov::ServerBinding& binding = *serverBinding_;
    connect(server_, &ov::WebServer::StateChanged, this,
            [&binding](const ov::ServerState& server) { binding.ShowState(server); });
    // With nobody at the screen the log tells where to watch, once each time the server starts.
    connect(server_, &ov::WebServer::StateChanged, this,
            [this, listening = false](const ov::ServerState& server) mutable {
                if (server.running && !listening && !HasLocalUser()) {
                    for (const QString& url : server_->ListeningUrls())
                        std::fprintf(stderr, "%s\n", qPrintable(url));
                    std::fflush(stderr);
                }
                listening = server.running;
            });
    connect(server_, &ov::WebServer::StatusTextChanged, this,
            [&binding](const QString& text) { binding.ShowStatus(text); });
    // The port text is read at the moment of the click, not when the connection is made.
    connect(ui_.btnStartServer, &QAbstractButton::clicked, server_,
            [this] { server_->StartServer(serverBinding_->PortText()); });
    connect(ui_.btnStopServer, &QAbstractButton::clicked, server_, &ov::WebServer::StopServer);
}

void MainWindow::WireSharing() {
    opener_ = std::make_unique<ov::DesktopUrlOpener>();
    // The sources are lambdas, so the running state, address and password are read at each action.
    sharing_ = std::make_unique<ov::SharingActions>(
        ov::SharingActions::Sources{
            [this] { return server_->State().running; }, [this] { return settings_.serverUrl; },
            [this] { return settings_.viewPassword; }, *this, pictureFiles_.folder},
        *opener_);
    ov::SharingActions& sharing = *sharing_;
    connect(ui_.viewPageButton, &QAbstractButton::clicked, this,
            [&sharing] { sharing.ViewPage(); });
    connect(ui_.emailInviteButton, &QAbstractButton::clicked, this,
            [&sharing] { sharing.EmailInvitation(); });
    connect(ui_.skin.btnHelp, &QAbstractButton::clicked, this, [&sharing] { sharing.OpenHelp(); });

    // The FTP push of the newest picture, on the options window's "Connect" button.
    const auto& o = ui_.optionsWindow->controls();
    // The target is built afresh for every upload from the settings as they stand; a port that is
    // not a number gives toUInt's 0.
    ftpPush_ = new ov::FtpPush(
        [this] {
            const ov::Settings& s = settings_;
            ov::FtpTarget target{s.ftpHost, s.ftpPort.trimmed().toUInt(), s.ftpLogin,
                                 s.ftpPassword, s.ftpFileName};
            target.passive = ov::IsChecked(s.ftpPassive);
            target.encrypt = ov::IsChecked(s.ftpEncrypt);
            target.trustedFingerprints =
                ov::TrustedFingerprints(s.ftpTrustedCertificates, s.ftpHost);
            return target;
        },
        [this] { return pictureFiles_.PicturePath(1); }, ov::FtpPush::kStepLimit, this);
    connect(o.btnFTPConnect, &QPushButton::clicked, ftpPush_, &ov::FtpPush::StartUpload);
    // A refused certificate may be trusted for its host from then on; the offer lasts until the
    // next press.
    QPushButton* trust = o.btnFTPTrust;
    // The refused host and fingerprint are shared by the two lambdas below, so the trust button
    // stores what the latest refusal reported.
    auto refused = std::make_shared<std::pair<QString, QString>>(); // host, fingerprint
    connect(ftpPush_, &ov::FtpPush::CertificateRefused, this,
            [this, trust, refused](const QString& host, const QString& fingerprint) {
                *refused = {host, fingerprint};
                trust->show();
            });
    connect(trust, &QPushButton::clicked, this, [this, trust, refused] {
        // The fingerprint is added to the stored list for that host, which is what
        // TrustedFingerprints reads on the next upload.
        settings_.ftpTrustedCertificates = ov::WithTrustedFingerprint(
            settings_.ftpTrustedCertificates, refused->first, refused->second);
        trust->hide();
    });
    // This second connection to the same click hides any earlier offer before a new upload can
    // raise another.
    connect(o.btnFTPConnect, &QPushButton::clicked, trust, &QWidget::hide);
    connect(ftpPush_, &ov::FtpPush::StatusText, ui_.optionsWindow, &OptionsWindow::ShowFTPOutcome);
    // The file name the push fell back to is written into the field, and from there the settings
    // binding picks it up.
    connect(ftpPush_, &ov::FtpPush::DefaultFileNameUsed, o.txtFTPFileName, &QLineEdit::setText);
}

void MainWindow::WireCommunity() {
    communityPage_ = new WebPageView(ui_.communityView, this);
    watchersPage_ = new WebPageView(ui_.watchersView, this);
    // The destination index is read each time it is needed: 0 is the user's own page and 1 the
    // community page, in the order ShowFirstPanels adds them.
    community_ = new ov::CommunityPages(
        *communityPage_, *watchersPage_, [this] { return ui_.cmboBroadcastTo->currentIndex(); },
        ov::ProgramVersion{kVersionMajor, kVersionMinor, kVersionRevision}, this);
    connect(community_, &ov::CommunityPages::SignedIn, this, &MainWindow::ShowSignedIn);
    // The watchers timer itself is started and stopped by the broadcast controls, which were given
    // it in WireBroadcast.
    connect(timers_.watchersTimer, &QTimer::timeout, community_,
            &ov::CommunityPages::RefreshWatchers);

    // Each frame tick ends by posting its picture; no frame is grabbed while a post is busy.
    communityTransfer_ = new ov::HttpTransfer(ov::HttpTransfer::kTimeLimit, this);
    // The upload uses the frame timer and the community pages' state, so it must follow both.
    upload_ = new ov::CommunityUpload(*community_, pictureFiles_, *communityTransfer_,
                                      timers_.frameTimer, this);
    pipeline_->SetCommunityUpload([this] { return communityTransfer_->StillExecuting(); },
                                  [this] { upload_->UploadToCommunity(); });
    // A new host takes effect at once: its log-in and watchers pages are opened.
    connect(ui_.optionsWindow->controls().txtCommunityHost, &QLineEdit::editingFinished, this,
            [this] {
                // Host text that ApplyCommunityHost refuses, or the same host again, leaves the
                // host unchanged, and the pages are then not reopened.
                const QString before = community_->state().host;
                ApplyCommunityHost();
                if (community_->state().host != before) {
                    community_->OpenCommunityLogin();
                    community_->OpenWatchers();
                }
            });
}

// Called when the community site reports a sign-in: the send and pause buttons appear, the stop
// button is hidden, and the folder name is added to the caption.
void MainWindow::ShowSignedIn(const QString& vendorFolder) {
    ui_.btnSendVideo->show();
    ui_.btnPauseVideo->show();
    ui_.btnStopVideo->hide();
    ui_.skin.BarCaption->setText(ui_.skin.BarCaption->text() + QStringLiteral("    Logged in: ") +
                                 vendorFolder);
    // The window title follows the caption so both read the same.
    setWindowTitle(ui_.skin.BarCaption->text());
}

void MainWindow::ApplyCommunityHost() {
    // Empty names the program's own site; text that is no host name changes nothing.
    const QString text = settings_.communityHost.trimmed();
    if (text.isEmpty() || ov::IsCommunityHost(text)) {
        // Empty text selects the default host, so clearing the field goes back to it.
        community_->SetHost(text.isEmpty() ? QString::fromLatin1(kDefaultCommunityHost) : text);
        return;
    }
    // The message names the host still in use, read after the refusal.
    ShowMsgWindow(QStringLiteral("Community site"),
                  QStringLiteral("\"%1\" is not a host name (such as community.example or "
                                 "192.168.1.5:8080). The community site stays at %2.")
                      .arg(text, community_->state().host));
}

void MainWindow::WireBroadcast() {
    // The broadcast controls own the broadcast state; the pipeline, the idle monitor, the server
    // binding and the capture actions all read that same state.
    broadcast_ = std::make_unique<ov::BroadcastControls>(
        frameGraphic_, *this, ov::BroadcastTimers{timers_.frameTimer, timers_.watchersTimer});
    // The pipeline reads its caption, colour, time stamp and time-lapse count through
    // FrameSettingsNow on every tick.
    pipeline_ = std::make_unique<ov::FramePipeline>(pictureFiles_, frameGraphic_, *capture_,
                                                    broadcast_->state(), timers_.frameTimer,
                                                    [this] { return FrameSettingsNow(); });
    pipeline_->SetShowPicture([this](IPictureDisp* picture) { ShowPicture(picture); });
    // The server keeps each new picture as saved, so the next request for it reads no file.
    pipeline_->SetPictureSaved([this](const QString& path, const QByteArray& bytes) {
        // server_ is created later, in WireServer; the lambda reads the member when it runs, and
        // ticks come from the event loop only after the constructor has finished.
        server_->PictureSaved(path, bytes);
    });
    // A picture the imaging library could not save is reported when something stops the write.
    pipeline_->SetSaveFailed([this](const QString& path) {
        // An empty cause means no reason was found, and nothing is shown.
        const QString cause = ov::WhyNotWritable(path);
        if (!cause.isEmpty())
            ShowFailure(QStringLiteral("Picture Not Saved"),
                        QStringLiteral("Cannot write the picture %1: %2").arg(path, cause));
    });
    // When the local user cannot be watched there is no idle monitor; the hooks and the check box
    // below then leave the idle watch alone.
    input_ = WatchLocalUser();
    if (input_) {
        idle_ = std::make_unique<ov::IdleMonitor>(timers_.inputSampleTimer, timers_.idleCheckTimer,
                                                  *input_, broadcast_->state(), *broadcast_, *this,
                                                  &ov::IdleMonitor::LocalTimeOfDay, this);
        // For tests only: a threshold in seconds short enough to see it pass.
        if (const int threshold_s = qEnvironmentVariableIntValue("OV_TEST_IDLE_THRESHOLD_S"))
            idle_->SetThreshold_s(threshold_s);
        // Unchecking the box ends the watch at once; checking it watches a running broadcast.
        connect(ui_.optionsWindow->controls().chkIdleStop, &QCheckBox::toggled, this, [this](bool on) {
            if (on && broadcast_->state().broadcasting())
                idle_->Start();
            else
                idle_->Stop();
        });
    }
    ov::BroadcastHooks hooks;
    // True only when there are sources and none is selected; with an empty list it is false.
    hooks.noSourceChosen = [this] {
        return ui_.cmboSource->count() > 0 && ui_.cmboSource->currentIndex() < 0;
    };
    hooks.stopCheckingAnswers = [this] { community_->StopCheckingAnswers(); };
    hooks.startIdleWatch = [this] {
        if (idle_ && ov::IsChecked(settings_.idleStop))
            idle_->Start();
    };
    hooks.stopIdleWatch = [this] {
        if (idle_)
            idle_->Stop();
    };
    hooks.whosWatchingTick = [this] { community_->RefreshWatchers(); };
    // The applet frames are rebuilt with true here, where PrepareWebRoot built them with false.
    hooks.rebuildAppletFrames = [this] {
        pageParts_.appletFrames = ov::BuildAppletFrames(pictureFiles_.baseName, true);
    };
    // Starts the server only when the option is set and it is not running already, so a running
    // server is never restarted.
    hooks.startServerIfAsked = [this] {
        if (ov::IsChecked(settings_.autoStartServerWithBroadcast) && !server_->State().running)
            server_->StartServer(serverBinding_->PortText());
    };
    // Lets the broadcast controls ask for a frame at once rather than wait for the next timer
    // tick.
    hooks.freshPicture = [this] { pipeline_->Tick(); };
    broadcast_->SetHooks(std::move(hooks));

    connect(timers_.frameTimer, &QTimer::timeout, this, [this] { pipeline_->Tick(); });
    ov::BroadcastControls& b = *broadcast_;
    connect(ui_.btnSendVideo, &QAbstractButton::clicked, this, [&b] { b.StartBroadcast(); });
    connect(ui_.btnStopVideo, &QAbstractButton::clicked, this, [&b] { b.StopBroadcast(); });
    connect(ui_.btnPauseVideo, &QAbstractButton::clicked, this, [&b] { b.PauseBroadcast(); });
    connect(ui_.lowQualityButton, &QAbstractButton::clicked, this, [&b] { b.UseLowQuality(); });
    connect(ui_.highQualityButton, &QAbstractButton::clicked, this, [&b] { b.UseHighQuality(); });
    // The slider counts half-seconds; ShowBroadcastRate sets it back with its signals blocked, so
    // this handler does not run again.
    connect(ui_.scrBroadcastRate, &QSlider::valueChanged, this,
            [&b](int halfSeconds) { b.SetRateSlider(halfSeconds); });
    // The field is rewritten with the checked text once editing ends, so only that form reaches
    // the settings.
    connect(ui_.txtTimeLapseFrames, &QLineEdit::editingFinished, this, [this] {
        ui_.txtTimeLapseFrames->setText(ov::CheckedTimeLapseText(ui_.txtTimeLapseFrames->text()));
    });
    connect(&b, &ov::BroadcastControls::StopButtonShown, ui_.btnStopVideo, &QWidget::setVisible);
    connect(&b, &ov::BroadcastControls::QualityChanged, this, &MainWindow::ShowQuality);
    connect(&b, &ov::BroadcastControls::RateChanged, this, &MainWindow::ShowBroadcastRate);
}

ov::FrameSettings MainWindow::FrameSettingsNow() const {
    // A snapshot of the settings for one frame, with the caption colour falling back to white.
    return {settings_.caption, captionColor(), ov::IsChecked(settings_.dateTimeStamp),
            ov::TimeLapseCount(settings_.timeLapseFrames)};
}

QString MainWindow::captionColor() const {
    return settings_.captionColor.isEmpty() ? kWhiteCaption : settings_.captionColor;
}

void MainWindow::ShowQuality(ov::PictureQuality quality) {
    // The button shown is the one that switches away: with Low quality the high-quality button
    // shows and the low one hides.
    const bool low = quality == ov::PictureQuality::Low;
    ui_.lowQualityButton->setVisible(!low);
    ui_.highQualityButton->setVisible(low);
    settings_.quality = low ? ov::QualityChoice::Low : ov::QualityChoice::High;
}

void MainWindow::ShowBroadcastRate(int halfSeconds, const ov::BroadcastRate& rate) {
    {
        // Without the blocker, setValue would emit valueChanged, call SetRateSlider and send
        // RateChanged back here.
        const QSignalBlocker quiet(ui_.scrBroadcastRate);
        ui_.scrBroadcastRate->setValue(halfSeconds);
    }
    // Stored in seconds: an interval of 500 ms is kept as 0.5.
    settings_.broadcastRate_s = rate.interval_ms / 1000.0;
    ui_.txtBroadcastRate->setText(rate.text);
    // Repainted at once rather than on the next event pass.
    ui_.txtBroadcastRate->repaint();
}

void MainWindow::Load() {
    setFixedSize(TwipsToPixels(kWindowSize.width), TwipsToPixels(kWindowSize.height));
    // The skin is placed before anything is shown on it.
    LayoutSkin();
    PrepareWebRoot();
    ShowFirstPanels();
    // One picture a second until the settings say otherwise.
    broadcast_->SetRateSlider(2);
    WireCaptureControls();
    ShowTitleAndVersion();
    ShowStopped();
    PairToggleButtons();
    PreparePictureObject();
}

void MainWindow::PrepareWebRoot() {
    // The default host is set before any settings are read; Activate applies the stored host
    // later.
    community_->SetHost(QString::fromLatin1(kDefaultCommunityHost));
    QDir(programFolder_).mkpath(QLatin1String(kWebRootFolder));
    // The pages the server hands out; a page the user changed is never overwritten.
    const QStringList unwritten = ov::InstallWebRootPages(pictureFiles_.folder);
    if (!unwritten.isEmpty()) {
        // The cause is looked up for the first file that failed and reported for the whole list;
        // when none is found the message says the write failed.
        const QString cause =
            ov::WhyNotWritable(pictureFiles_.folder + QLatin1Char('/') + unwritten.constFirst());
        ShowFailure(QStringLiteral("Web Root"),
                    QStringLiteral("Cannot write %1 into %2: %3")
                        .arg(unwritten.join(QStringLiteral(", ")),
                             QDir::cleanPath(pictureFiles_.folder),
                             cause.isEmpty() ? QStringLiteral("the write failed") : cause));
    }
    // The footer and the applet frames are page parts the server binding reads when it builds
    // pages.
    pageParts_.footer = ov::BuildHTMLCopyright(QStringLiteral("https://orvanta.example/"));
    pageParts_.appletFrames = ov::BuildAppletFrames(pictureFiles_.baseName, false);
}

void MainWindow::ShowFirstPanels() {
    // Each pair of panels shares a place, with a switch in its heading; the web server and its
    // status come first.
    for (QWidget* w : {ui_.skin.pnlHTTPServerStats, ui_.skin.pnlProMain, ui_.skin.pnlWhosWatching,
                       ui_.skin.pnlFreeMain})
        w->setVisible(true);
    ui_.skin.pnlFreeMain->hide();
    ui_.skin.pnlWhosWatching->hide();
    ui_.cmboBroadcastTo->addItems(
        {QStringLiteral("Your WebCam Page"), QStringLiteral("CommunityCam Page")});
}

void MainWindow::WireCaptureControls() {
    // The capture sources, and the first one connected with its preview beside the window.
    preview_ = new ov::PreviewWindow(*capture_, this);
    captureActions_ = std::make_unique<ov::CaptureActions>(
        *capture_, *preview_, *broadcast_, broadcast_->state(),
        ov::CaptureControls{ui_.cmboSource, ui_.hidePreviewButton, ui_.showPreviewButton,
                            [this](bool hidden) { settings_.previewHidden = hidden; },
                            ui_.sourceHint},
        this);
    // The source list is read once here: its names and count go into the page parts before the
    // first source is connected.
    captureActions_->EnumerateDrivers();
    pageParts_.sourceOptions = ov::WebCamListHtml(captureActions_->SourceNames());
    pageParts_.sourceCount = static_cast<int>(captureActions_->SourceNames().size());
    captureActions_->ConnectFirstDriver();
    ov::CaptureActions& capture = *captureActions_;
    // The capture actions are owned by a member, so the captured reference outlives these
    // connections.
    connect(ui_.cmboSource, &QComboBox::currentIndexChanged, this,
            [&capture] { capture.SelectSource(); });
    connect(ui_.hidePreviewButton, &QAbstractButton::clicked, this,
            [&capture] { capture.HidePreview(); });
    connect(ui_.showPreviewButton, &QAbstractButton::clicked, this,
            [&capture] { capture.ShowPreview(); });
    connect(ui_.btnVideoFormat, &QAbstractButton::clicked, this,
            [&capture] { capture.VideoFormat(); });
    connect(ui_.btnVideoProperties, &QAbstractButton::clicked, this,
            [&capture] { capture.VideoSource(); });
}

void MainWindow::ShowTitleAndVersion() {
    programTitle_ = QString::fromLatin1(kProgramTitle);
    const QString version =
        QStringLiteral("v%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    // For example, major 2, minor 1 and revision 7 give "v2.1.7" after the title.
    ui_.skin.BarCaption->setText(programTitle_ + QStringLiteral("  ") + version);
    // Where the settings and pictures are kept: the program's own folder, --home, or the user's.
    ui_.skin.BarCaption->setToolTip(QStringLiteral("Settings and web root: ") +
                                    QDir::toNativeSeparators(programFolder_));
    setWindowTitle(ui_.skin.BarCaption->text());
}

void MainWindow::ShowStopped() {
    // The broadcast state starts stopped; the frame timer, which ran during start-up, stops.
    community_->StopCheckingAnswers();
    // ShowStopped runs at the end of Load, so the timer ticked only while the window was being set
    // up.
    timers_.frameTimer->stop();
    // The caption colour button starts white; Activate replaces this with the stored colour, if
    // any.
    SetButtonColor(ui_.btnCaptionColor, kWhite);
}

void MainWindow::PairToggleButtons() {
    // Each toggle pair shares one spot and shows one button.
    ui_.btnStopVideo->move(ui_.btnSendVideo->pos());
    ui_.btnStopVideo->hide();
    ui_.showPreviewButton->move(ui_.hidePreviewButton->pos());
    ui_.showPreviewButton->hide();
    ui_.highQualityButton->move(ui_.lowQualityButton->pos());
    ui_.highQualityButton->hide();
    ui_.btnStopServer->move(ui_.btnStartServer->pos());
    ui_.btnStopServer->hide();
}

void MainWindow::PreparePictureObject() {
    // The picture object writes the newest picture as a JPEG of quality 85.
    if (!frameGraphic_)
        return;
    // The Bstr takes ownership of the string made from the bitmap path, so it is freed when name
    // goes out of scope.
    Bstr name = Bstr::attach(BstrFromLatin1(pictureFiles_.BitmapPath().toLatin1().toStdString()));
    frameGraphic_->put_Filename(name.get());
    frameGraphic_->put_SaveType(ovitJpeg);
    frameGraphic_->put_CompressionQuality(ov::kQualityHigh);
}

void MainWindow::LayoutSkin() {
    ApplySkinLayout(ui_.skin, *this);
}

void MainWindow::SwitchPanels(QWidget* a, QWidget* b) {
    // Two panels share one place and one of them shows. (Showing and hiding keeps the controls
    // in their creation order, which the settings file follows; raising would reorder them.)
    const bool showA = a->isHidden();
    a->setVisible(showA);
    b->setVisible(!showA);
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The zero delay runs Activate after the show has been handled; the flag keeps later shows,
    // such as after a minimise, from running it again.
    if (!activated_)
        QTimer::singleShot(0, this, &MainWindow::Activate);
}

void MainWindow::Activate() {
    // Guards a second queued call as well as the check in showEvent.
    if (activated_)
        return;
    activated_ = true;
    // Settings come first because every step after it reads them; AutoStart comes last, after the
    // destination, the community site and the stored quality and rate are in place.
    RestoreSettings();
    RestoreCaptionColor();
    RestorePreviewAndQuality();
    RestoreBroadcastRate();
    ChooseBroadcastDestination();
    OpenCommunitySite();
    AutoStart();
    // The message window stays in front of the panels; the server status is shown.
    ui_.messageWindow->raise();
    // Asks the server to report its status, which the binding then shows.
    server_->UpdateServerStatus();
}

void MainWindow::RestoreSettings() {
    // The current settings are passed as the defaults for what the file does not hold; the window
    // keeps its position when none is stored.
    settings_ = ov::ReadSettings(ov::SettingsFiles{programFolder_, programTitle_}, settings_);
    move(settings_.windowLeft.value_or(x()), settings_.windowTop.value_or(y()));
    // Fills the controls from the settings just read.
    settingsBinding_->Show();
    // The server's address is only shown while it serves.
    ui_.txtServerURL->clear();
    // The whole welcome message in white.
    QTextCursor cursor(ui_.txtWebCamWelcomeMessage->document());
    cursor.select(QTextCursor::Document);
    QTextCharFormat white;
    white.setForeground(QColor(Qt::white));
    cursor.mergeCharFormat(white);
}

void MainWindow::RestoreCaptionColor() {
    SetButtonColor(ui_.btnCaptionColor, settings_.captionColorNumber.value_or(kWhite));
}

void MainWindow::RestorePreviewAndQuality() {
    // The preview as it was left; off when never set.
    if (settings_.previewHidden == false)
        captureActions_->ShowPreview();
    else
        captureActions_->HidePreview();
    // With no stored quality, neither call is made and the quality stays as it was.
    if (settings_.quality == ov::QualityChoice::Low)
        broadcast_->UseLowQuality();
    else if (settings_.quality == ov::QualityChoice::High)
        broadcast_->UseHighQuality();
}

void MainWindow::RestoreBroadcastRate() {
    // The stored rate sets the slider in whole seconds, halves going to the even neighbour; the
    // slider's rule then sets the rate. A rate the slider cannot take leaves it as it is.
    if (!settings_.broadcastRate_s)
        return;
    // For example 2.5 s rounds to 2 and sets the slider to 4, while 3.5 s rounds to 4 and sets it
    // to 8.
    if (const auto seconds = ov::ToInt16RoundHalfEven(*settings_.broadcastRate_s))
        ui_.scrBroadcastRate->setValue(*seconds * 2);
}

void MainWindow::ChooseBroadcastDestination() {
    // Selects the user's own page when nothing is selected yet.
    if (ui_.cmboBroadcastTo->count() > 0 && ui_.cmboBroadcastTo->currentIndex() < 0)
        ui_.cmboBroadcastTo->setCurrentIndex(0);
}

void MainWindow::OpenCommunitySite() {
    // At the host set in the options: its log-in page, then who is watching.
    ApplyCommunityHost();
    community_->OpenCommunityLogin();
    community_->OpenWatchers();
}

void MainWindow::AutoStart() {
    // The broadcast starts before the server so that the server option's running check sees the
    // hook's result.
    if (ov::IsChecked(settings_.autoStartBroadcast))
        broadcast_->StartBroadcast();
    if (ov::IsChecked(settings_.autoStartServerAtLoad) && !server_->State().running)
        server_->StartServer(serverBinding_->PortText());
}

void MainWindow::moveEvent(QMoveEvent* event) {
    // Only a shown preview is moved; a hidden one is left where it is.
    QWidget::moveEvent(event);
    // The live preview stays beside the window wherever it is dragged.
    if (captureActions_ && !captureActions_->PreviewHidden())
        captureActions_->FollowMainWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Unload does the whole teardown; the close is always accepted.
    Unload();
    event->accept();
}

void MainWindow::Unload() {
    // The flag keeps a second close from tearing down again.
    if (unloaded_)
        return;
    unloaded_ = true;
    // Every step runs whatever the previous ones did.
    ui_.messageWindow->txtMsgWindow()->clear();
    // The frame timer stops first, so no tick grabs or posts a picture while the parts are being
    // stopped.
    timers_.frameTimer->stop();
    community_->StopCheckingAnswers();
    community_->Stop();
    communityTransfer_->Cancel();
    ftpPush_->Shutdown();
    DeletePictureFiles();
    server_->CloseAllSockets();
    // The capture callbacks are removed before the frame graphic is released, so no callback
    // reaches it afterwards.
    capture_->RemoveCallbacks();
    frameGraphic_ = nullptr;
    // Saved last, with the window position just before it.
    SaveSettings();
}

void MainWindow::SaveSettings() {
    // The position is stored in the fields RestoreSettings reads on the next start.
    settings_.windowTop = y();
    settings_.windowLeft = x();
    try {
        ov::WriteSettings(ov::SettingsFiles{programFolder_, programTitle_}, settings_);
    } catch (const std::exception& e) {
        // The settings file written before stays as it was.
        ShowFailure(QStringLiteral("Settings Not Saved"),
                    QStringLiteral("The settings were not saved: ") +
                        QString::fromLocal8Bit(e.what()));
    }
}

void MainWindow::DeletePictureFiles() {
    // The bitmap and the numbered pictures 1 to 9 are removed; QFile::remove returns false for a
    // file that does not exist, and that is ignored.
    QFile::remove(pictureFiles_.BitmapPath());
    for (int n = 1; n <= 9; ++n)
        QFile::remove(pictureFiles_.PicturePath(n));
}

void MainWindow::ShowMsgWindow(const QString& title, const QString& text) {
    ui_.messageWindow->ShowMsgWindow(title, text);
}

void MainWindow::ShowFailure(const QString& title, const QString& text) {
    ui_.messageWindow->ShowFailure(title, text);
}

void MainWindow::ChooseCaptionColor() {
    const QColor chosen =
        QColorDialog::getColor(QColorFromDialogColor(ButtonColor(ui_.btnCaptionColor)), this,
                               QStringLiteral("Caption Colour"));
    // A cancelled dialog gives black.
    ApplyCaptionColor(DialogColorFromQColor(chosen));
}

void MainWindow::ApplyCaptionColor(DialogColor c) {
    // The button and the colour number are updated before the complaints are shown; the caption
    // text is stored after them.
    const CaptionColorTexts texts = CaptionColorFromDialog(c);
    settings_.captionColorNumber = c;
    SetButtonColor(ui_.btnCaptionColor, c);
    for (const QString& complaint : texts.complaints)
        QMessageBox::warning(this, programTitle_, complaint);
    settings_.captionColor = texts.captionColor;
}

void MainWindow::DragWindow() {
    // windowHandle is null until the native window exists; then no move starts.
    if (QWindow* window = windowHandle())
        window->startSystemMove();
    // The preview is moved to follow the window as soon as the drag has begun.
    if (!captureActions_->PreviewHidden())
        captureActions_->FollowMainWindow();
}

} // namespace ovshell
