/*
 * Implements the broadcast actions on the shared broadcast state, which these controls own. A
 * start runs the attached hooks around setting the mode and starting the two timers. Stop and
 * pause share one path that changes only the mode, the stop button and the watchers timer. Quality
 * and rate changes update the picture object or the frame timer, then signal the window so it can
 * show the new value.
 */
#include "broadcast/BroadcastControls.h"

#include <QTimer>

#include <algorithm>

namespace ov {

namespace {

// An unset hook is skipped, so the controls work before SetHooks is called or with only some hooks
// attached.
void Run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

BroadcastControls::BroadcastControls(ComPtr<IOvGraphicX> frameGraphic, MessageSink& messages,
                                     BroadcastTimers timers, QObject* parent)
    : QObject(parent), graphic_(std::move(frameGraphic)), messages_(messages), timers_(timers) {}

void BroadcastControls::StartBroadcast() {
    Run(hooks_.rebuildAppletFrames);
    // The picture frames are rebuilt before this check. When no source is chosen, the start ends
    // after the message: the mode stays as it was and no timer is started.
    if (hooks_.noSourceChosen && hooks_.noSourceChosen()) {
        messages_.ShowMsgWindow(
            QStringLiteral("Cannot Send Video Because:"),
            QStringLiteral("You have not selected a Video Source yet. Under the heading Video "
                           "Settings there is a drop down box labeled Select Video Source. Select "
                           "the video device from the Video Source drop down list you wish to use "
                           "as your WebCam"));
        return;
    }
    Run(hooks_.stopCheckingAnswers);
    emit StopButtonShown(true);
    // The mode is set before the timers start and before the fresh picture is taken. A frame tick
    // that saw a mode other than Broadcasting would stop the frame timer at once.
    state_.mode = BroadcastMode::Broadcasting;
    timers_.frameTimer->start();
    Run(hooks_.startServerIfAsked);
    timers_.whosWatchingTimer->start();
    Run(hooks_.whosWatchingTick);
    Run(hooks_.startIdleWatch);
    // A fresh picture at once, without waiting for the first interval.
    Run(hooks_.freshPicture);
}

void BroadcastControls::StopBroadcast() {
    StopOrPause(BroadcastMode::Stopped);
}

void BroadcastControls::PauseBroadcast() {
    StopOrPause(BroadcastMode::Paused);
}

// Stop and pause differ only in the mode they leave. The frame timer is left running on purpose:
// the next tick draws the banner for that mode.
void BroadcastControls::StopOrPause(BroadcastMode mode) {
    // The frame timer keeps running: its next tick stores the off-air or paused picture and
    // stops it.
    state_.mode = mode;
    Run(hooks_.stopCheckingAnswers);
    emit StopButtonShown(false);
    timers_.whosWatchingTimer->stop();
    Run(hooks_.stopIdleWatch);
}

void BroadcastControls::UseLowQuality() {
    UseQuality(PictureQuality::Low);
}

void BroadcastControls::UseHighQuality() {
    UseQuality(PictureQuality::High);
}

void BroadcastControls::UseQuality(PictureQuality quality) {
    // Without a picture object only the state and the signal change. For example, Low gives a
    // compression quality of 25.
    if (graphic_)
        graphic_->put_CompressionQuality(CompressionQuality(quality));
    state_.quality = quality;
    emit QualityChanged(quality);
}

void BroadcastControls::SetRateSlider(int halfSeconds) {
    // Out-of-range values are clamped first. For example, 130 becomes 120, which is a 60000 ms
    // interval; -3 becomes 0, which RateFromSlider raises to 50 ms.
    const int value = std::clamp(halfSeconds, 0, kRateSliderMax);
    const BroadcastRate rate = RateFromSlider(value);
    state_.interval_ms = rate.interval_ms;
    timers_.frameTimer->setInterval(rate.timerInterval_ms);
    emit RateChanged(value, rate);
}

} // namespace ov
