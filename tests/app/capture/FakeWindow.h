#pragma once

// Stand-ins for what the window offers the parts: its message panel and the broadcast actions.

#include "broadcast/Actions.h"
#include "broadcast/AppState.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

struct MessageLog : ov::MessageSink {
    void ShowMsgWindow(const QString& title, const QString& text) override {
        shown.push_back({title, text});
    }
    std::vector<std::pair<QString, QString>> shown;
};

// Records the actions run and sets the broadcast flags as the window's actions do.
struct FakeBroadcast : ov::BroadcastActions {
    explicit FakeBroadcast(ov::AppState& state) : state(state) {}
    void StartBroadcast() override {
        calls << "Start";
        state.StopSendingVideo = false;
        state.PauseVideo = false;
        state.BroadcastingVideo = true;
        if (onStart)
            onStart();
    }
    void StopBroadcast() override {
        calls << "Stop";
        state.StopSendingVideo = true;
        state.PauseVideo = false;
        state.BroadcastingVideo = false;
        if (onStopOrPause)
            onStopOrPause();
    }
    void PauseBroadcast() override {
        calls << "Pause";
        state.StopSendingVideo = true;
        state.PauseVideo = true;
        state.BroadcastingVideo = false;
        if (onStopOrPause)
            onStopOrPause();
    }
    void QualityLow() override { calls << "QualityLow"; }
    void QualityHigh() override { calls << "QualityHigh"; }
    void SetRateSlider(int halfSeconds) override { calls << QString::number(halfSeconds); }

    ov::AppState& state;
    QStringList calls;
    std::function<void()> onStart;       // what else the window's start does (the idle timers)
    std::function<void()> onStopOrPause; // what else stop and pause do
};
