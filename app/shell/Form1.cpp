#include "Form1.h"

#include "CaptionColor.h"
#include "ConfigINI.h"
#include "MessageWindow.h"
#include "OptionsWindow.h"
#include "OvAPI/WidgetHost.h"
#include "broadcast/BroadcastControls.h"
#include "broadcast/BroadcastRate.h"
#include "CaptureActions.h"
#include "capture/CaptureService.h"
#include "capture/DeviceIo.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/IdleMonitor.h"
#include "broadcast/InputActivity.h"
#include "PreviewWindow.h"
#include "ServerBinding.h"
#include "publishing/CommunityPages.h"
#include "publishing/CommunityUpload.h"
#include "publishing/FtpPush.h"
#include "net/HttpTransfer.h"
#include "publishing/SharingActions.h"
#include "server/PageTemplates.h"
#include "server/WebRootPages.h"
#include "server/WebServer.h"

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

namespace ovshell {

namespace {

constexpr TwipSize kWindowSize{9000, 6450};

// The community site's host until the user names another; a reserved name that never resolves
// to anyone else's machine.
constexpr const char* kDefaultCommunityHost = "community.orvanta.example";

constexpr DialogColor kWhite = 16777215;

QTimer* makeTimer(QObject* parent, const char* name, int interval_ms) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(interval_ms);
    return timer;
}

// The caption colour button shows the colour as its back colour and keeps the number.
void SetButtonColor(QPushButton* button, DialogColor c) {
    button->setProperty("colorNumber", c);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid #3a4350;"
                                         " border-radius: 3px; }")
                              .arg(QColorFromDialogColor(c).name()));
}

DialogColor ButtonColor(const QPushButton* button) {
    return button->property("colorNumber").toInt();
}

} // namespace

Form1::Form1(const QString& programFolder, const QString& imagingLibrary,
             std::unique_ptr<ov::DeviceIo> deviceIo, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), programFolder_(programFolder),
      loader_(imagingLibrary.toStdString()), deviceIo_(std::move(deviceIo)) {
    setObjectName(QStringLiteral("Form1"));
    ui_ = BuildForm1Ui(*this);

    // Timer1 runs from creation until the end of start-up; the others start when needed.
    timers_.Timer1 = makeTimer(this, "Timer1", 250);
    timers_.Timer1->start();
    timers_.tmrPeriod = makeTimer(this, "tmrPeriod", 1000);
    timers_.tmrStateMonitor = makeTimer(this, "tmrStateMonitor", 1000);
    timers_.tmrServerStatus = makeTimer(this, "tmrServerStatus", 1000);
    timers_.tmrTimeOutWebCamViewers = makeTimer(this, "tmrTimeOutWebCamViewers", 3000);
    timers_.tmrTimeOutWebCamViewers->start();
    timers_.tmrWhosWatching = makeTimer(this, "tmrWhosWatching", 15000);

    const MainSkin& skin = ui_.skin;
    connect(ui_.scrBroadcastRate, &QSlider::valueChanged, this, &Form1::ApplyBroadcastRate);
    connect(skin.btnQuit, &QAbstractButton::clicked, this, &QWidget::close);
    connect(skin.btnMinimize, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(skin.btnOptions, &QAbstractButton::clicked, ui_.pnlOptions,
            &OptionsWindow::ShowOptionsWindow);
    connect(ui_.btnCaptionColor, &QAbstractButton::released, this, &Form1::ChooseCaptionColor);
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
    connect(ui_.txtWebCamWelcomeMessage, &QTextEdit::textChanged, this, keepWhite);
    connect(ui_.txtWebCamWelcomeMessage, &QTextEdit::cursorPositionChanged, this, keepWhite);
    keepWhite();

    capture_ = std::make_unique<ov::CaptureService>(*deviceIo_);
    capture_->SetErrorCallback(
        [this](int number, const QString&) {
            if (const auto message = ov::CaptureErrorMessage(number))
                ShowMsgWindow(message->title, message->text);
        });
    CreateFrameGraphic();
    CreateImageControl();
    WireBroadcast();
    WireServer();
    WireSharing();
    WireCommunity();

    Load();
}

Form1::~Form1() = default;

ov::BroadcastActions& Form1::broadcast() {
    return *broadcast_;
}

void Form1::CreateFrameGraphic() {
    if (FAILED(loader_.create(CLSID_OvGraphicX, FrameGraphic_)))
        qWarning("The imaging library is missing (%s): no pictures will be made.",
                 loader_.lastError().c_str());
}

void Form1::CreateImageControl() {
    if (FAILED(loader_.create(CLSID_OvImageX, OvImageX_))) {
        qWarning("The picture view is missing (%s).", loader_.lastError().c_str());
        return;
    }
    // Every picture scaled to fit 160 x 120 with its shape kept, from the top-left corner, in
    // the well of the broadcast panel; the frames fill it, so no background of its own.
    OvImageX_->put_HelpType(htKeyword);
    OvImageX_->put_Color(0);
    OvImageX_->put_StretchExpand(VARIANT_TRUE);
    OvImageX_->put_StretchShrink(VARIANT_TRUE);
    OvImageX_->put_Transparent(VARIANT_TRUE);
    if (ComPtr<IOvWidgetHost> host = OvImageX_.query<IOvWidgetHost>()) {
        host->SetParentWidget(static_cast<QWidget*>(ui_.skin.pnlBroadcast));
        host->SetBounds(14, 32, 160, 120);
    }
}

void Form1::ShowPicture(IPictureDisp* picture) {
    if (!OvImageX_)
        return;
    // The picture object's own picture is handed over, shared and not copied.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = picture;
    DispatchPut(OvImageX_.get(), OvImageXDispId::Picture, value);
}

QSize Form1::PictureSize() const {
    std::int32_t width = 0, height = 0;
    ComPtr<IOvRectX> dest;
    if (FrameGraphic_ && SUCCEEDED(FrameGraphic_->get_DestRect(dest.put())) && dest) {
        dest->get_Width(&width);
        dest->get_Height(&height);
    }
    return {width, height};
}

void Form1::WireServer() {
    const auto& options = ui_.pnlOptions->controls();
    serverBinding_ = std::make_unique<ov::ServerBinding>(
        ov::ServerWindowControls{options.txtHTTPServerPort, ui_.txtServerURL, ui_.txtViewPassword,
                                 ui_.txtAdminPassword, ui_.txtVidCaption, ui_.txtTimeLapseFrames,
                                 options.chkDateTimeStamp, ui_.cmboSource,
                                 ui_.txtWebCamWelcomeMessage, ui_.lblHTTPServerStatus,
                                 ui_.btnStartServer, ui_.btnStopServer},
        state_, *broadcast_, [this] { return PictureSize(); });
    server_ =
        new ov::WebServer({*serverBinding_, *this, programFolder_ + QStringLiteral("/WebRoot"),
                           timers_.tmrServerStatus, timers_.tmrTimeOutWebCamViewers},
                          this);
    ov::ServerBinding& binding = *serverBinding_;
    connect(server_, &ov::WebServer::StateChanged, this,
            [&binding](const ov::ServerState& server) { binding.ShowState(server); });
    connect(server_, &ov::WebServer::StatusTextChanged, this,
            [&binding](const QString& text) { binding.ShowStatus(text); });
    connect(ui_.btnStartServer, &QAbstractButton::clicked, server_,
            [this] { server_->StartServer(serverBinding_->PortText()); });
    connect(ui_.btnStopServer, &QAbstractButton::clicked, server_, &ov::WebServer::StopServer);
}

void Form1::WireSharing() {
    opener_ = std::make_unique<ov::DesktopUrlOpener>();
    sharing_ = std::make_unique<ov::SharingActions>(
        ov::SharingActions::Views{[this] { return server_->State().running; }, *this,
                                  ui_.txtServerURL, ui_.txtViewPassword,
                                  programFolder_ + QStringLiteral("/WebRoot")},
        *opener_);
    ov::SharingActions& sharing = *sharing_;
    connect(ui_.Image2, &QAbstractButton::clicked, this, [&sharing] { sharing.ViewPage(); });
    connect(ui_.Image3, &QAbstractButton::clicked, this, [&sharing] { sharing.EmailInvitation(); });
    connect(ui_.skin.btnHelp, &QAbstractButton::clicked, this, [&sharing] { sharing.OpenHelp(); });

    // The FTP push of the newest picture, on the options window's "Connect" button.
    const auto& o = ui_.pnlOptions->controls();
    ftpPush_ = new ov::FtpPush(
        ov::FtpControls{o.txtRemoteFTPHost, o.txtRemoteFTPPort, o.txtFTPLogin, o.txtFTPPassword,
                        o.txtFTPFileName, o.btnFTPConnect, o.lblFTPUpload},
        [this] { return ov::FtpPush::PicturePath(state_.SaveFramePath, state_.WCImageBaseName); },
        ov::FtpPush::kStepLimit, this);
}

void Form1::WireCommunity() {
    community_ = new ov::CommunityPages(
        state_,
        ov::CommunityViews{ui_.WebBrowser1, ui_.WebBrowser2, ui_.btnSendVideo, ui_.btnPauseVideo,
                           ui_.btnStopVideo, ui_.skin.BarCaption, this, ui_.cmboBroadcastTo},
        ov::ProgramVersion{kVersionMajor, kVersionMinor, kVersionRevision}, this);
    connect(timers_.tmrWhosWatching, &QTimer::timeout, community_,
            &ov::CommunityPages::tmrWhosWatching_Timer);

    // Each frame tick ends by posting its picture; no frame is grabbed while a post is busy.
    Inet1_ = new ov::HttpTransfer(ov::HttpTransfer::kTimeLimit, this);
    upload_ = new ov::CommunityUpload(state_, *Inet1_, *ui_.cmboBroadcastTo, timers_.Timer1, this);
    pipeline_->SetCommunityUpload([this] { return Inet1_->StillExecuting(); },
                                  [this] { upload_->UploadToCommunity(); });
    // A new host takes effect at once: its log-in and watchers pages are opened.
    connect(ui_.pnlOptions->controls().txtCommunityHost, &QLineEdit::editingFinished, this,
            [this] {
                const QString before = state_.WebRootURL;
                ApplyCommunityHost();
                if (state_.WebRootURL != before) {
                    community_->OpenCommunityLogin();
                    community_->OpenWatchers();
                }
            });
}

void Form1::ApplyCommunityHost() {
    // Empty names the program's own site; text that is no host name changes nothing.
    const QString text = ui_.pnlOptions->controls().txtCommunityHost->text().trimmed();
    if (text.isEmpty() || ov::IsCommunityHost(text)) {
        state_.WebRootURL = text.isEmpty() ? QString::fromLatin1(kDefaultCommunityHost) : text;
        return;
    }
    ShowMsgWindow(QStringLiteral("Community site"),
                  QStringLiteral("\"%1\" is not a host name (such as community.example or "
                                 "192.168.1.5:8080). The community site stays at %2.")
                      .arg(text, state_.WebRootURL));
}

void Form1::WireBroadcast() {
    const auto& options = ui_.pnlOptions->controls();
    pipeline_ = std::make_unique<ov::FramePipeline>(
        state_, FrameGraphic_, *capture_,
        ov::FramePipelineControls{ui_.txtVidCaption, options.chkDateTimeStamp,
                                  ui_.txtTimeLapseFrames},
        timers_.Timer1);
    broadcast_ = std::make_unique<ov::BroadcastControls>(
        state_, *pipeline_, FrameGraphic_, *this,
        ov::BroadcastControlWidgets{ui_.cmboSource, ui_.btnStopVideo, ui_.btnVidQualityHigh,
                                    ui_.btnVidQualityLow, ui_.txtVidQuality, ui_.scrBroadcastRate,
                                    ui_.txtTimeLapseFrames},
        ov::BroadcastTimers{timers_.Timer1, timers_.tmrWhosWatching});
    pipeline_->SetShowPicture([this](IPictureDisp* picture) { ShowPicture(picture); });
    input_ = ov::CreateInputActivity();
    idle_ = std::make_unique<ov::IdleMonitor>(timers_.tmrStateMonitor, timers_.tmrPeriod, *input_,
                                              state_, *broadcast_, *this,
                                              &ov::IdleMonitor::LocalTimeOfDay, this);
    ov::BroadcastHooks hooks;
    hooks.startIdleWatch = [this] { idle_->Start(); };
    hooks.stopIdleWatch = [this] { idle_->Stop(); };
    hooks.whosWatchingTick = [this] { community_->tmrWhosWatching_Timer(); };
    hooks.rebuildAppletFrames = [this] {
        state_.AppletFrames = ov::BuildAppletFrames(state_.WCImageBaseName, true);
    };
    hooks.startServerIfAsked = [this] {
        if (ui_.pnlOptions->controls().chkAutoStartHTTPServer->isChecked() &&
            !server_->State().running)
            server_->StartServer(serverBinding_->PortText());
    };
    broadcast_->SetHooks(std::move(hooks));

    connect(timers_.Timer1, &QTimer::timeout, this, [this] { pipeline_->Tick(); });
    ov::BroadcastControls& b = *broadcast_;
    connect(ui_.btnSendVideo, &QAbstractButton::clicked, this, [&b] { b.StartBroadcast(); });
    connect(ui_.btnStopVideo, &QAbstractButton::clicked, this, [&b] { b.StopBroadcast(); });
    connect(ui_.btnPauseVideo, &QAbstractButton::clicked, this, [&b] { b.PauseBroadcast(); });
    connect(ui_.btnVidQualityHigh, &QAbstractButton::clicked, this, [&b] { b.QualityLow(); });
    connect(ui_.btnVidQualityLow, &QAbstractButton::clicked, this, [&b] { b.QualityHigh(); });
    connect(ui_.txtTimeLapseFrames, &QLineEdit::editingFinished, this,
            [&b] { b.CheckTimeLapse(); });
}

void Form1::Load() {
    // 1. Size and skin.
    setFixedSize(TwipsToPixels(kWindowSize.width), TwipsToPixels(kWindowSize.height));
    LayoutSkin();

    // 2, 3. Community host and the web root folder.
    state_.WebRootURL = QString::fromLatin1(kDefaultCommunityHost);
    state_.WebFolder = QStringLiteral("WebRoot");
    QDir(programFolder_).mkpath(state_.WebFolder);
    // The pages the server hands out; a page the user changed is never overwritten.
    for (const QString& page :
         ov::InstallWebRootPages(programFolder_ + QLatin1Char('/') + state_.WebFolder))
        qWarning("The page %s could not be written into the web root folder.", qPrintable(page));

    // 4. Footer of the served pages.
    state_.HTMLCopyright = ov::BuildHTMLCopyright(QStringLiteral("https://orvanta.example/"));

    // 5. Feature panels, and the broadcast destinations. Each pair of panels shares a place,
    // with a switch in its heading; the web server and its status come first.
    for (QWidget* w : {ui_.skin.pnlHTTPServerStats, ui_.skin.pnlProMain, ui_.skin.pnlWhosWatching,
                       ui_.skin.pnlFreeMain})
        w->setVisible(true);
    ui_.skin.pnlFreeMain->hide();
    ui_.skin.pnlWhosWatching->hide();
    state_.WCImageBaseName = QStringLiteral("DedAzaZerImage");
    ui_.cmboBroadcastTo->addItems(
        {QStringLiteral("Your WebCam Page"), QStringLiteral("CommunityCam Page")});

    // 6. Picture file names.
    state_.SaveFrameName = state_.WCImageBaseName + QStringLiteral("1.bmp");
    state_.SaveFramePath = programFolder_ + QLatin1Char('/') + state_.WebFolder + QLatin1Char('/');

    // 7. The picture block of the served pages.
    state_.AppletFrames = ov::BuildAppletFrames(state_.WCImageBaseName, false);

    // 8. Rate: one picture a second.
    {
        const QSignalBlocker quiet(ui_.scrBroadcastRate);
        ui_.scrBroadcastRate->setValue(2);
    }
    ApplyBroadcastRate(ui_.scrBroadcastRate->value());

    // 10, 11. The capture sources, and the first one connected with its preview beside the
    // window.
    preview_ = new ov::PreviewWindow(*capture_, this);
    captureActions_ = std::make_unique<ov::CaptureActions>(
        state_, *capture_, *preview_, *broadcast_,
        ov::CaptureControls{ui_.cmboSource, ui_.btnPreviewOn, ui_.btnPreviewOff,
                            ui_.txtPreviewOnOff},
        this);
    captureActions_->EnumerateDrivers();
    captureActions_->ConnectFirstDriver();
    ov::CaptureActions& capture = *captureActions_;
    connect(ui_.cmboSource, &QComboBox::currentIndexChanged, this,
            [&capture] { capture.SelectSource(); });
    connect(ui_.btnPreviewOn, &QAbstractButton::clicked, this,
            [&capture] { capture.PreviewOff(); });
    connect(ui_.btnPreviewOff, &QAbstractButton::clicked, this,
            [&capture] { capture.PreviewOn(); });
    connect(ui_.btnVideoFormat, &QAbstractButton::clicked, this,
            [&capture] { capture.VideoFormat(); });
    connect(ui_.btnVideoProperties, &QAbstractButton::clicked, this,
            [&capture] { capture.VideoSource(); });

    // 9, 12. Title, caption bar and version.
    programTitle_ = QString::fromLatin1(kProgramTitle);
    const QString version =
        QStringLiteral("v%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
    ui_.skin.BarCaption->setText(programTitle_ + QStringLiteral("  ") + version);
    setWindowTitle(ui_.skin.BarCaption->text());
    ui_.lblVersion->setText(version);

    // 13. Stopped, preview on, white captions.
    state_.CheckHTTPResults = false;
    timers_.Timer1->stop();
    state_.StopSendingVideo = true;
    state_.HidePreview = false;
    state_.CaptionColor = QStringLiteral("FFFFFF");
    SetButtonColor(ui_.btnCaptionColor, kWhite);

    // 14. Each toggle pair shares one spot and shows one button.
    ui_.btnStopVideo->move(ui_.btnSendVideo->pos());
    ui_.btnStopVideo->hide();
    ui_.btnPreviewOff->move(ui_.btnPreviewOn->pos());
    ui_.btnPreviewOff->hide();
    ui_.btnVidQualityLow->move(ui_.btnVidQualityHigh->pos());
    ui_.btnVidQualityLow->hide();
    ui_.btnStopServer->move(ui_.btnStartServer->pos());
    ui_.btnStopServer->hide();

    // 15. The picture object writes the newest picture as a JPEG of quality 85.
    if (FrameGraphic_) {
        Bstr name = Bstr::attach(
            BstrFromLatin1((state_.SaveFramePath + state_.SaveFrameName).toLatin1().toStdString()));
        FrameGraphic_->put_Filename(name.get());
        FrameGraphic_->put_SaveType(ovitJpeg);
        FrameGraphic_->put_CompressionQuality(ov::kQualityHigh);
    }
}

void Form1::LayoutSkin() {
    ApplySkinLayout(ui_.skin, *this);
}

void Form1::SwitchPanels(QWidget* a, QWidget* b) {
    // Two panels share one place and one of them shows. (Showing and hiding keeps the controls
    // in their creation order, which the settings file follows; raising would reorder them.)
    const bool showA = a->isHidden();
    a->setVisible(showA);
    b->setVisible(!showA);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!activated_)
        QTimer::singleShot(0, this, &Form1::Activate);
}

void Form1::Activate() {
    if (activated_)
        return;
    activated_ = true;

    // 1, 2. Settings, and a server address that is only filled while serving.
    LoadFormSettings({this}, SettingsFiles{programFolder_, programTitle_});
    ui_.txtServerURL->clear();

    // 3. Caption colour.
    const QString colour = ui_.txtCaptionColor->text();
    state_.CaptionColor = colour.isEmpty() ? QStringLiteral("FFFFFF") : colour;
    bool isNumber = false;
    const int back = ui_.txtCaptionColor2->text().toInt(&isNumber);
    SetButtonColor(ui_.btnCaptionColor, isNumber ? back : kWhite);

    // 4. At least one time-lapse picture.
    if (ui_.txtTimeLapseFrames->text().isEmpty())
        ui_.txtTimeLapseFrames->setText(QStringLiteral("1"));

    // 5. The whole welcome message in white.
    {
        QTextCursor cursor(ui_.txtWebCamWelcomeMessage->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat white;
        white.setForeground(QColor(Qt::white));
        cursor.mergeCharFormat(white);
    }

    // 6. The preview as it was left; off when never set.
    if (ui_.txtPreviewOnOff->text() == QLatin1String("False"))
        captureActions_->PreviewOn();
    else
        captureActions_->PreviewOff();

    // 7. The picture quality as it was left.
    if (ui_.txtVidQuality->text() == QLatin1String("Hi"))
        broadcast_->QualityLow();
    else if (ui_.txtVidQuality->text() == QLatin1String("Low"))
        broadcast_->QualityHigh();

    // 8. The stored rate sets the slider, whose rule writes the text again. A text that is no
    // number leaves the rate as it is.
    if (!ui_.txtBroadcastRate->text().isEmpty()) {
        if (const auto seconds = ov::ToInt16RoundHalfEven(ui_.txtBroadcastRate->text()))
            ui_.scrBroadcastRate->setValue(*seconds * 2);
    }

    // 9. A broadcast destination is always chosen.
    if (ui_.cmboBroadcastTo->count() > 0 && ui_.cmboBroadcastTo->currentIndex() < 0)
        ui_.cmboBroadcastTo->setCurrentIndex(0);

    // 10. The community site (at the host set in the options): its log-in page, then who is
    // watching.
    ApplyCommunityHost();
    community_->OpenCommunityLogin();
    community_->OpenWatchers();

    // 11. Auto start.
    const auto& options = ui_.pnlOptions->controls();
    if (options.chkAutoStartBroadcast->isChecked())
        broadcast_->StartBroadcast();
    if (options.chkAutoStartHTTPServerPrgLoad->isChecked() && !server_->State().running)
        server_->StartServer(serverBinding_->PortText());

    // 12. The message window stays in front of the panels; the server status is shown.
    ui_.pnlMsgWindow->raise();
    server_->UpdateServerStatus();
}

void Form1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The live preview stays beside the window wherever it is dragged.
    if (captureActions_ && !state_.HidePreview)
        captureActions_->FollowMainWindow();
}

void Form1::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void Form1::Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    // Every step runs whatever the previous ones did.
    ui_.pnlMsgWindow->txtMsgWindow()->clear();
    timers_.Timer1->stop();
    state_.CheckHTTPResults = false;
    community_->Stop();
    Inet1_->Cancel();
    ftpPush_->Shutdown();
    DeletePictureFiles();
    server_->CloseAllSockets();
    capture_->RemoveCallbacks();
    FrameGraphic_ = nullptr;
    try {
        SaveFormSettings({this}, SettingsFiles{programFolder_, programTitle_});
    } catch (const std::exception& e) {
        qWarning("The settings were not saved: %s", e.what());
    }
}

void Form1::DeletePictureFiles() {
    QFile::remove(state_.SaveFramePath + state_.SaveFrameName);
    for (int n = 1; n <= 9; ++n)
        QFile::remove(state_.SaveFramePath + state_.WCImageBaseName + QString::number(n) +
                      QStringLiteral(".jpg"));
}

void Form1::ApplyBroadcastRate(int sliderValue) {
    const ov::BroadcastRate rate = ov::RateFromSlider(sliderValue);
    state_.BroadcastInterval = rate.interval_ms;
    timers_.Timer1->setInterval(rate.timerInterval_ms);
    ui_.txtBroadcastRate->setText(rate.text);
    ui_.txtBroadcastRate->repaint();
}

void Form1::ShowMsgWindow(const QString& title, const QString& text) {
    ui_.pnlMsgWindow->ShowMsgWindow(title, text);
}

void Form1::ChooseCaptionColor() {
    const QColor chosen =
        QColorDialog::getColor(QColorFromDialogColor(ButtonColor(ui_.btnCaptionColor)), this,
                               QStringLiteral("Caption Colour"));
    // A cancelled dialog gives black.
    const DialogColor c = DialogColorFromQColor(chosen);
    const CaptionColorTexts texts = CaptionColorFromDialog(c);
    ui_.txtCaptionColor2->setText(texts.colorNumber);
    SetButtonColor(ui_.btnCaptionColor, c);
    for (const QString& complaint : texts.complaints)
        QMessageBox::warning(this, programTitle_, complaint);
    state_.CaptionColor = texts.captionColor;
    ui_.txtCaptionColor->setText(texts.captionColor);
}

void Form1::DragWindow() {
    if (QWindow* window = windowHandle())
        window->startSystemMove();
    if (!state_.HidePreview)
        captureActions_->FollowMainWindow();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace ovshell
