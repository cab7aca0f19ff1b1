#include "server/RemoteControl.h"

#include "broadcast/TextFilters.h"
#include "server/HttpRequest.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

constexpr double kMinRemoteRate_s = 0.5;
constexpr double kMaxRemoteRate_s = 60;

bool IsWord(const QByteArray& value, const char* word) {
    return value.toLower() == word;
}

} // namespace

RemoteCommands RemoteControlCommands(const RequestValues& r, int sourceCount) {
    using Kind = RemoteCommand::Kind;
    RemoteCommands commands;
    const auto add = [&commands](Kind kind, QString text = {}, int number = 0) {
        commands.push_back({kind, std::move(text), number});
    };

    if (IsWord(r.WCQ, "l"))
        add(Kind::LowQuality);
    else if (IsWord(r.WCQ, "h"))
        add(Kind::HighQuality);

    if (IsWord(r.WCBC, "stop"))
        add(Kind::StopBroadcast);
    else if (IsWord(r.WCBC, "start"))
        add(Kind::StartBroadcast);
    else if (IsWord(r.WCBC, "pause"))
        add(Kind::PauseBroadcast);

    if (IsWord(r.TS, "on"))
        add(Kind::DateStampOn);
    else if (IsWord(r.TS, "off"))
        add(Kind::DateStampOff);

    if (!r.VidCapChange.isEmpty())
        add(Kind::SetCaption, QString::fromUtf8(r.VidCap));

    const QString speed = FilterNumber(QString::fromUtf8(r.WCSpeed));
    if (!r.WCSpeedChange.isEmpty() && !speed.isEmpty()) {
        bool isNumber = false;
        double seconds = speed.toDouble(&isNumber);
        if (isNumber && std::isfinite(seconds)) {
            seconds = std::clamp(seconds, kMinRemoteRate_s, kMaxRemoteRate_s);
            // nearbyint rounds halves to the even neighbour.
            add(Kind::SetRate, {}, static_cast<int>(std::nearbyint(seconds * 2)));
        }
    }

    if (!r.VPChange.isEmpty() && r.VP1 == r.VP2)
        add(Kind::SetViewerPassword, QString::fromUtf8(r.VP1));

    if (!r.WebCamChange.isEmpty()) {
        bool isNumber = false;
        const int entry = r.WebCam.trimmed().toInt(&isNumber);
        if (isNumber && entry >= 0 && entry < sourceCount)
            add(Kind::SelectSource, {}, entry);
    }

    // Form values arrive fully decoded, which covers the codec's escapes as well.
    if (!r.WCWelcomeMessageChange.isEmpty())
        add(Kind::SetWelcomeMessage, QString::fromUtf8(r.WCWelcomeMessage));

    return commands;
}

} // namespace ov
