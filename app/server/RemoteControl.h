#pragma once

// The remote control: what an authorised administrator's request asks the program to change,
// as commands for the window to apply. Pure: the request's parameters in, commands out.

#include <QString>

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

// The commands of one request, in the order they are applied: quality, broadcast, date stamp,
// caption, rate, viewer password, capture source, welcome message. Words are matched without
// regard to letter case; a form value counts only with its "...Change" field; a new viewer
// password only when both its fields match; a source only when it is one of the `sourceCount`.
RemoteCommands RemoteControlCommands(const RequestValues& request, int sourceCount);

} // namespace ov
