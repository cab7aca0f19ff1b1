#pragma once

// The broadcast buttons: start, stop, pause, the picture quality pair, the rate slider and the
// time-lapse count. The web server's remote control and the idle monitor run the same actions.

#include "OvAPI/OvAPI.h"
#include "broadcast/Actions.h"

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QTimer;

namespace ov {

struct AppState;
class FramePipeline;

constexpr int kQualityHigh = 85;
constexpr int kQualityLow = 25;

struct BroadcastControlWidgets {
    QComboBox* cmboSource = nullptr;
    QAbstractButton* btnStopVideo = nullptr;
    QAbstractButton* btnVidQualityHigh = nullptr; // shown while the quality is 85
    QAbstractButton* btnVidQualityLow = nullptr;  // shown while the quality is 25
    QLineEdit* txtVidQuality = nullptr;
    QSlider* scrBroadcastRate = nullptr;
    QLineEdit* txtTimeLapseFrames = nullptr;
};

struct BroadcastTimers {
    QTimer* Timer1 = nullptr;
    QTimer* tmrWhosWatching = nullptr;
};

// What other parts attach to a start and a stop.
struct BroadcastHooks {
    std::function<void()> rebuildAppletFrames; // the web pages' picture block
    std::function<void()> startServerIfAsked;  // auto start of the web server
    std::function<void()> whosWatchingTick;    // the community watchers page
    std::function<void()> startIdleWatch;
    std::function<void()> stopIdleWatch;
};

class BroadcastControls : public BroadcastActions {
public:
    BroadcastControls(AppState& state, FramePipeline& pipeline, ComPtr<IOvGraphicX> frameGraphic,
                      MessageSink& messages, BroadcastControlWidgets widgets,
                      BroadcastTimers timers);

    void SetHooks(BroadcastHooks hooks) { hooks_ = std::move(hooks); }

    void StartBroadcast() override;
    void StopBroadcast() override;
    void PauseBroadcast() override;
    void QualityLow() override;
    void QualityHigh() override;
    void SetRateSlider(int halfSeconds) override;

    // The time-lapse count after Enter or leaving the field: digits only, 1 to 9.
    void CheckTimeLapse();

private:
    void StopOrPause(bool pause);

    AppState& state_;
    FramePipeline& pipeline_;
    ComPtr<IOvGraphicX> graphic_;
    MessageSink& messages_;
    BroadcastControlWidgets w_;
    BroadcastTimers timers_;
    BroadcastHooks hooks_;
};

} // namespace ov
