#pragma once

// The main window ("Form1" to the settings file, which prefixes its keys with that name). It
// creates the controls, holds the settings they show, owns one object per part and runs the
// start-up, first-activation and shutdown sequences in their order.

#include "MainWindowUi.h"
#include "OvAPI/Loader.h"
#include "ServerBinding.h"
#include "broadcast/Actions.h"
#include "broadcast/BroadcastRate.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/PictureFiles.h"
#include "settings/Settings.h"

#include <QString>
#include <QWidget>

#include <memory>

class QTimer;

namespace ov {
class BroadcastControls;
class CaptureActions;
class CaptureService;
class CommunityPages;
struct CommunityState;
class CommunityUpload;
class DeviceIo;
class FramePipeline;
struct FrameSettings;
class FtpPush;
class HttpTransfer;
class IdleMonitor;
class InputWatch;
class PreviewWindow;
class SharingActions;
class UrlOpener;
class WebServer;
} // namespace ov

namespace ovshell {

class SettingsBinding;
class WebPageView;

// The periodic timers of the window; their object names are those of the old form.
struct MainWindowTimers {
    QTimer* frameTimer;        // a picture each tick ("Timer1")
    QTimer* idleCheckTimer;    // idle time-out check ("tmrPeriod")
    QTimer* inputSampleTimer;  // keyboard and mouse sampling ("tmrStateMonitor")
    QTimer* serverStatusTimer; // server status text ("tmrServerStatus")
    QTimer* viewerSweepTimer;  // viewer time-out sweep ("tmrTimeOutWebCamViewers")
    QTimer* watchersTimer;     // community watchers page ("tmrWhosWatching")
};

constexpr const char* kProgramTitle = "Orvanta WebCam";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 2;
constexpr int kVersionRevision = 53;

class MainWindow : public QWidget, public ov::MessageSink {
    Q_OBJECT
public:
    // programFolder holds the settings file and the web root folder; imagingLibrary is the
    // imaging library to load when the class registry names none; capture devices are reached
    // through deviceIo.
    MainWindow(const QString& programFolder, const QString& imagingLibrary,
               std::unique_ptr<ov::DeviceIo> deviceIo, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The settings as the controls show them; saved at shutdown.
    const ov::Settings& settings() const { return settings_; }
    const ov::BroadcastState& broadcastState() const;
    const ov::CommunityState& communityState() const;
    const ov::PictureFiles& pictureFiles() const { return pictureFiles_; }
    const ov::PageParts& pageParts() const { return pageParts_; }
    // The colour the caption is drawn in, RRGGBB: the one chosen last, else white.
    QString captionColor() const;
    const MainWindowUi& ui() const { return ui_; }
    const MainWindowTimers& timers() const { return timers_; }
    QString programTitle() const { return programTitle_; }
    QString programFolder() const { return programFolder_; }

    // The parts, for the parts that run their actions.
    ov::BroadcastActions& broadcast();
    ov::FramePipeline& pipeline() { return *pipeline_; }
    ov::CaptureService& capture() { return *capture_; }
    ov::PreviewWindow* preview() const { return preview_; }
    ov::WebServer& server() { return *server_; }
    IOvGraphicX* frameGraphic() const { return frameGraphic_.get(); }
    // The picture view of the broadcast panel (from the imaging library), when it loaded.
    IOvImageX* imageControl() const { return pictureView_.get(); }

    // The message window of the shell; every part reports problems to the user through it.
    void ShowMsgWindow(const QString& title, const QString& text) override;
    void ShowFailure(const QString& title, const QString& text) override;

    // The caption colour chosen in the colour dialog (0x00BBGGRR), as the dialog's OK applies it.
    void ApplyCaptionColor(std::int32_t dialogColor);

    // The sequences; Activate runs once (the first time the window is shown), Unload once.
    void Activate();
    void Unload();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The start-up steps, in their order.
    void Load();
    void LayoutSkin();
    void PrepareWebRoot();
    void ShowFirstPanels();
    void WireCaptureControls();
    void ShowTitleAndVersion();
    void ShowStopped();
    void PairToggleButtons();
    void PreparePictureObject();

    // The first activation's steps, in their order.
    void RestoreSettings();
    void RestoreCaptionColor();
    void RestorePreviewAndQuality();
    void RestoreBroadcastRate();
    void ChooseBroadcastDestination();
    void OpenCommunitySite();
    void AutoStart();

    void SaveSettings();

    void SwitchPanels(QWidget* a, QWidget* b);
    void ShowBroadcastRate(int halfSeconds, const ov::BroadcastRate& rate);
    void ShowQuality(ov::PictureQuality quality);
    void ShowSignedIn(const QString& vendorFolder);
    ov::FrameSettings FrameSettingsNow() const;
    void ChooseCaptionColor();
    void DragWindow();
    void DeletePictureFiles();
    void CreateFrameGraphic();
    void CreateImageControl();
    void ShowPicture(IPictureDisp* picture);
    void WireBroadcast();
    void WireServer();
    void WireSharing();
    void WireCommunity();
    void ApplyCommunityHost();
    QSize PictureSize() const;

    QString programFolder_;
    QString programTitle_;
    ov::Settings settings_;
    const ov::PictureFiles pictureFiles_;
    ov::PageParts pageParts_;
    MainWindowUi ui_{};

    MainWindowTimers timers_{};

    // The imaging library stays loaded while any of its objects is alive.
    ovapi::ClassLoader loader_;
    ComPtr<IOvGraphicX> frameGraphic_;
    ComPtr<IOvImageX> pictureView_;
    std::unique_ptr<ov::DeviceIo> deviceIo_;
    std::unique_ptr<ov::CaptureService> capture_;
    ov::PreviewWindow* preview_ = nullptr;
    std::unique_ptr<ov::FramePipeline> pipeline_;
    std::unique_ptr<ov::BroadcastControls> broadcast_;
    std::unique_ptr<ov::CaptureActions> captureActions_;
    std::unique_ptr<ov::InputWatch> input_; // null: nothing to watch, the idle stop is off
    std::unique_ptr<ov::IdleMonitor> idle_; // null with input_
    std::unique_ptr<SettingsBinding> settingsBinding_;
    std::unique_ptr<ov::ServerBinding> serverBinding_;
    ov::WebServer* server_ = nullptr;
    std::unique_ptr<ov::UrlOpener> opener_;
    std::unique_ptr<ov::SharingActions> sharing_;
    ov::FtpPush* ftpPush_ = nullptr;
    WebPageView* communityPage_ = nullptr;
    WebPageView* watchersPage_ = nullptr;
    ov::CommunityPages* community_ = nullptr;
    ov::HttpTransfer* communityTransfer_ = nullptr;
    ov::CommunityUpload* upload_ = nullptr;

    bool activated_ = false;
    bool unloaded_ = false;
};

} // namespace ovshell
