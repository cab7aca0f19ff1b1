#include "broadcast/BroadcastControls.h"

#include "broadcast/AppState.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/TextFilters.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

namespace ov {

namespace {

void Run(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

BroadcastControls::BroadcastControls(AppState& state, FramePipeline& pipeline,
                                     ComPtr<IOvGraphicX> frameGraphic, MessageSink& messages,
                                     BroadcastControlWidgets widgets, BroadcastTimers timers)
    : state_(state), pipeline_(pipeline), graphic_(std::move(frameGraphic)), messages_(messages),
      w_(widgets), timers_(timers) {}

void BroadcastControls::StartBroadcast() {
    Run(hooks_.rebuildAppletFrames);
    if (w_.cmboSource->count() > 0 && w_.cmboSource->currentIndex() < 0) {
        messages_.ShowMsgWindow(
            QStringLiteral("Cannot Send Video Because:"),
            QStringLiteral("You have not selected a Video Source yet. Under the heading Video "
                           "Settings there is a drop down box labeled Select Video Source. Select "
                           "the video device from the Video Source drop down list you wish to use "
                           "as your WebCam"));
        return;
    }
    state_.CheckHTTPResults = false;
    w_.btnStopVideo->show();
    state_.StopSendingVideo = false;
    state_.PauseVideo = false;
    timers_.Timer1->start();
    Run(hooks_.startServerIfAsked);
    timers_.tmrWhosWatching->start();
    Run(hooks_.whosWatchingTick);
    Run(hooks_.startIdleWatch);
    // A fresh picture at once, without waiting for the first interval.
    pipeline_.Tick();
    state_.BroadcastingVideo = true;
}

void BroadcastControls::StopBroadcast() {
    StopOrPause(false);
}

void BroadcastControls::PauseBroadcast() {
    StopOrPause(true);
}

void BroadcastControls::StopOrPause(bool pause) {
    // Timer1 keeps running: its next tick stores the off-air or paused picture and stops it.
    state_.BroadcastingVideo = false;
    state_.CheckHTTPResults = false;
    state_.StopSendingVideo = true;
    w_.btnStopVideo->hide();
    state_.PauseVideo = pause;
    timers_.tmrWhosWatching->stop();
    Run(hooks_.stopIdleWatch);
}

void BroadcastControls::QualityLow() {
    if (graphic_)
        graphic_->put_CompressionQuality(kQualityLow);
    w_.btnVidQualityHigh->hide();
    w_.btnVidQualityLow->show();
    w_.txtVidQuality->setText(QStringLiteral("Hi"));
}

void BroadcastControls::QualityHigh() {
    if (graphic_)
        graphic_->put_CompressionQuality(kQualityHigh);
    w_.btnVidQualityHigh->show();
    w_.btnVidQualityLow->hide();
    w_.txtVidQuality->setText(QStringLiteral("Low"));
}

void BroadcastControls::SetRateSlider(int halfSeconds) {
    w_.scrBroadcastRate->setValue(halfSeconds);
}

void BroadcastControls::CheckTimeLapse() {
    QString text = FilterNumber(w_.txtTimeLapseFrames->text());
    if (text.isEmpty())
        text = QStringLiteral("1");
    // A fractional count ("3.5") passes as it is; the rotation uses its whole part.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 1)
        text = QStringLiteral("1");
    else if (value > 9)
        text = QStringLiteral("9");
    w_.txtTimeLapseFrames->setText(text);
}

} // namespace ov
