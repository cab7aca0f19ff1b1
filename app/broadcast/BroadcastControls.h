#pragma once

// The broadcast actions behind the start, stop and pause buttons, the picture quality pair and
// the rate slider. The web server's remote control and the idle monitor run the same actions.
// The controls own the broadcast state; the window shows its changes from their signals.

#include "OvAPI/OvAPI.h"
#include "broadcast/Actions.h"
#include "broadcast/BroadcastRate.h"
#include "broadcast/BroadcastState.h"

#include <QObject>

#include <functional>

class QTimer;

namespace ov {

// What other parts attach to a start and a stop.
struct BroadcastHooks {
    std::function<bool()> noSourceChosen;      // sources are listed but none is chosen
    std::function<void()> rebuildAppletFrames; // the web pages' picture block
    std::function<void()> stopCheckingAnswers; // of the community site
    std::function<void()> startServerIfAsked;  // auto start of the web server
    std::function<void()> whosWatchingTick;    // the community watchers page
    std::function<void()> startIdleWatch;
    std::function<void()> stopIdleWatch;
    std::function<void()> freshPicture; // one frame tick
};

struct BroadcastTimers {
    QTimer* frameTimer = nullptr;
    QTimer* whosWatchingTimer = nullptr;
};

class BroadcastControls : public QObject, public BroadcastActions {
    Q_OBJECT
public:
    BroadcastControls(ComPtr<IOvGraphicX> frameGraphic, MessageSink& messages,
                      BroadcastTimers timers, QObject* parent = nullptr);

    const BroadcastState& state() const { return state_; }
    void SetHooks(BroadcastHooks hooks) { hooks_ = std::move(hooks); }

    void StartBroadcast() override;
    void StopBroadcast() override;
    void PauseBroadcast() override;
    void UseLowQuality() override;
    void UseHighQuality() override;
    // Sets the rate (the slider's half seconds, 0 to 120): the interval and the frame timer's.
    void SetRateSlider(int halfSeconds) override;

signals:
    // The stop button shows while a broadcast runs (and the start button's place is taken).
    void StopButtonShown(bool shown);
    void QualityChanged(ov::PictureQuality quality);
    void RateChanged(int halfSeconds, const ov::BroadcastRate& rate);

private:
    void StopOrPause(BroadcastMode mode);
    void UseQuality(PictureQuality quality);

    ComPtr<IOvGraphicX> graphic_;
    MessageSink& messages_;
    BroadcastTimers timers_;
    BroadcastHooks hooks_;
    BroadcastState state_;
};

} // namespace ov
