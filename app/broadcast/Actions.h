#pragma once

// What the parts of the program may ask of the window, without knowing it.

#include <QString>

namespace ov {

// Problems meant for the user go to the message window.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMsgWindow(const QString& title, const QString& text) = 0;
    // A failure the user must know of even when nobody reads the window (a port not opened, a
    // file not written): the window shows it, and standard error gets it as well.
    virtual void ShowFailure(const QString& title, const QString& text) {
        ShowMsgWindow(title, text);
    }
};

// The broadcast actions. The buttons, the web server's remote control and the idle monitor all
// run these same actions.
class BroadcastActions {
public:
    virtual ~BroadcastActions() = default;
    virtual void StartBroadcast() = 0; // btnSendVideo
    virtual void StopBroadcast() = 0;  // btnStopVideo
    virtual void PauseBroadcast() = 0; // btnPauseVideo
    virtual void UseLowQuality() = 0;  // picture quality 25
    virtual void UseHighQuality() = 0; // picture quality 85
    // Sets the rate in half seconds, as the rate slider counts it.
    virtual void SetRateSlider(int halfSeconds) = 0;
};

} // namespace ov
