#pragma once

// One tick of the broadcast: grab a frame into the frame bitmap, load and scale it in the
// picture object, stamp the state banner, the caption and the date on it, move the time-lapse
// pictures along, save the newest picture and show it in the window.

#include "OvAPI/OvAPI.h"
#include "broadcast/FrameScale.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QTimer;

namespace ov {

struct AppState;
class CaptureService;

struct FramePipelineControls {
    QLineEdit* txtVidCaption = nullptr;
    QCheckBox* chkDateTimeStamp = nullptr;
    QLineEdit* txtTimeLapseFrames = nullptr;
};

class FramePipeline {
public:
    using Clock = std::function<QDateTime()>;
    using ShowPicture = std::function<void(IPictureDisp*)>;

    // frameGraphic may be empty when the imaging library could not be loaded: ticks then only
    // keep the broadcast state.
    FramePipeline(AppState& state, ComPtr<IOvGraphicX> frameGraphic, CaptureService& capture,
                  FramePipelineControls controls, QTimer* Timer1);

    // The window shows each new picture; the community upload runs at the end of each tick and
    // a tick neither grabs nor stores while its transfer is still running.
    void SetShowPicture(ShowPicture show) { showPicture_ = std::move(show); }
    void SetCommunityUpload(std::function<bool()> busy, std::function<void()> upload);
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // The handler of Timer1; also run once when a broadcast starts.
    void Tick();

    // The size of the last scaled picture.
    PictureSize pictureSize() const { return picture_; }

private:
    struct Overlay;
    void GrabAndScaleFrame();
    void DrawOffAirPicture();
    void DrawOverlay(IOvTextX* text, const Overlay& overlay);
    void StoreFrame();
    int timeLapseCount() const;

    AppState& state_;
    ComPtr<IOvGraphicX> graphic_;
    CaptureService& capture_;
    FramePipelineControls controls_;
    QTimer* Timer1_;
    ShowPicture showPicture_;
    std::function<bool()> uploadBusy_;
    std::function<void()> upload_;
    Clock clock_;
    PictureSize picture_{0, 0};
};

// The date and time stamp: the system's short date and long time, one blank between them.
QString DateTimeStampText(const QDateTime& when);

} // namespace ov
