#pragma once

// One tick of the broadcast, in named steps: grab a frame into the frame bitmap, load it into
// the picture object, scale it, stamp the state banner, the caption and the date on it, move
// the time-lapse pictures along, and save the newest picture (which the window then shows).

#include "OvAPI/OvAPI.h"
#include "broadcast/FrameScale.h"
#include "broadcast/PictureFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QTimer;

namespace ov {

struct BroadcastState;
class CaptureService;

// What the window's controls say about the pictures, asked for at every tick.
struct FrameSettings {
    QString caption;      // empty: no caption
    QString captionColor; // RRGGBB
    bool dateStamp = false;
    int timeLapseCount = 1; // 1 to 9 pictures kept
};

enum class FrameStep { Grab, Load, Scale, Overlays, Rotate, Save };
constexpr int kFrameStepCount = 6;
const char* FrameStepName(FrameStep step);

class FramePipeline {
public:
    using Clock = std::function<QDateTime()>;
    using ShowPicture = std::function<void(IPictureDisp*)>;
    using Settings = std::function<FrameSettings()>;
    // Called before (done false) and after (done true) each step a tick runs.
    using StepObserver = std::function<void(FrameStep step, bool done)>;

    // frameGraphic may be empty when the imaging library could not be loaded: ticks then only
    // grab and keep the broadcast state. frameTimer is stopped by the tick after a stop or pause.
    FramePipeline(const PictureFiles& files, ComPtr<IOvGraphicX> frameGraphic,
                  CaptureService& capture, const BroadcastState& broadcast, QTimer* frameTimer,
                  Settings settings);

    // The window shows each new picture; the community upload runs at the end of each tick and
    // a tick neither grabs nor stores while its transfer is still running.
    void SetShowPicture(ShowPicture show) { showPicture_ = std::move(show); }
    // Told the newest picture's path when saving it fails after the last save worked (once per
    // run of failures).
    void SetSaveFailed(std::function<void(const QString& path)> failed) {
        saveFailed_ = std::move(failed);
    }
    // Told each picture saved, with the bytes the imaging library wrote into the file (through
    // IOvSavedJpeg, so the file is not read back); not told when the save fails or the library
    // gives no bytes.
    using PictureSaved = std::function<void(const QString& path, const QByteArray& bytes)>;
    void SetPictureSaved(PictureSaved saved) { pictureSaved_ = std::move(saved); }
    void SetCommunityUpload(std::function<bool()> busy, std::function<void()> upload);
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    void SetStepObserver(StepObserver observer) { observer_ = std::move(observer); }

    // The frame timer's handler; also run once when a broadcast starts.
    void Tick();

    // The steps, in the order a tick runs them.
    void Grab();
    void Load();
    void Scale();
    void DrawOverlays(const FrameSettings& settings);
    void Rotate(int timeLapseCount);
    void Save();

    // The size of the last scaled picture.
    PictureSize pictureSize() const { return picture_; }

private:
    struct Overlay;
    template <class Step> void Run(FrameStep step, Step&& run);
    void DrawOffAirPicture(IOvTextX* text);
    void DrawOverlay(IOvTextX* text, const Overlay& overlay);
    void ReportSavedPicture();

    const PictureFiles& files_;
    ComPtr<IOvGraphicX> graphic_;
    CaptureService& capture_;
    const BroadcastState& broadcast_;
    QTimer* frameTimer_;
    Settings settings_;
    ShowPicture showPicture_;
    std::function<void(const QString& path)> saveFailed_;
    bool saveFailing_ = false;
    PictureSaved pictureSaved_;
    std::function<bool()> uploadBusy_;
    std::function<void()> upload_;
    Clock clock_;
    StepObserver observer_;
    PictureSize picture_{0, 0};
};

// The date and time stamp: the system's short date and long time, one blank between them.
QString DateTimeStampText(const QDateTime& when);

} // namespace ov
