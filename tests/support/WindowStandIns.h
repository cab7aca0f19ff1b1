#pragma once

// Stand-ins for what the window offers the parts: its message panel and the broadcast actions.

#include "broadcast/Actions.h"
#include "broadcast/BroadcastState.h"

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

// Records the actions run and sets the broadcast state as the window's actions do.
struct FakeBroadcast : ov::BroadcastActions {
    void StartBroadcast() override {
        calls << "Start";
        state.mode = ov::BroadcastMode::Broadcasting;
        if (onStart)
            onStart();
    }
    void StopBroadcast() override {
        calls << "Stop";
        state.mode = ov::BroadcastMode::Stopped;
        if (onStopOrPause)
            onStopOrPause();
    }
    void PauseBroadcast() override {
        calls << "Pause";
        state.mode = ov::BroadcastMode::Paused;
        if (onStopOrPause)
            onStopOrPause();
    }
    void UseLowQuality() override { calls << "QualityLow"; }
    void UseHighQuality() override { calls << "QualityHigh"; }
    void SetRateSlider(int halfSeconds) override { calls << QString::number(halfSeconds); }

    ov::BroadcastState state;
    QStringList calls;
    std::function<void()> onStart;       // what else the window's start does (the idle timers)
    std::function<void()> onStopOrPause; // what else stop and pause do
};
