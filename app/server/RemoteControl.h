#pragma once

// The remote control: what an authorised administrator's request asks the program to change,
// as commands for the window to apply, and what the administration page tells the
// administrator about it. Pure: the request's parameters in, commands and report out.

#include <QString>
#include <QStringList>

#include <vector>

namespace ov {

struct RequestValues;

struct RemoteCommand {
    enum class Kind {
        LowQuality,        // WCQ=l: picture quality 25
        HighQuality,       // WCQ=h: picture quality 85
        StopBroadcast,     // WCBC=stop
        StartBroadcast,    // WCBC=start
        PauseBroadcast,    // WCBC=pause
        DateStampOn,       // TS=on
        DateStampOff,      // TS=off
        SetCaption,        // text
        SetRate,           // number: the rate slider's value in half seconds, 1 to 120
        SetViewerPassword, // text
        SelectSource,      // number: the capture source's index, 0-based and in range
        SetWelcomeMessage, // text, plain
    };

    Kind kind{};
    QString text{};
    int number = 0;

    bool operator==(const RemoteCommand&) const = default;
};

using RemoteCommands = std::vector<RemoteCommand>;

// The rates the remote control sets, in seconds; the page, its form and help.htm say the same.
inline constexpr double kMinRemoteRate_s = 0.5;
inline constexpr double kMaxRemoteRate_s = 60;

struct RemoteControl {
    RemoteCommands commands;
    // One plain-text sentence per value the request carried: what it changes, or how it was
    // corrected (a rate kept within the limits), or why it was refused (new passwords that
    // differ, a source not in the list, a rate that is no number).
    QStringList report;
};

// The commands of one request, in the order they are applied: quality, broadcast, date stamp,
// caption, rate, viewer password, capture source, welcome message. Words are matched without
// regard to letter case; a form value counts only with its "...Change" field; a new viewer
// password only when both its fields match; a source only when it is one of the `sourceCount`;
// a rate is kept within the limits (a negative one goes to the lower) in half seconds.
RemoteControl ReadRemoteControl(const RequestValues& request, int sourceCount);

} // namespace ov
