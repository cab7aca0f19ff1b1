/*
 * Reads an administrator's request values into remote-control commands, each paired with one plain
 * sentence for the administration page. ReadRemoteControl checks the groups in a fixed order and
 * appends to one RemoteControl; the rate group goes through ReadRate, which adds its own command
 * and sentence. A value that matches no word adds neither, while a refused change adds only a
 * sentence.
 */
#include "server/RemoteControl.h"

#include "broadcast/TextFilters.h"
#include "server/HttpRequest.h"
#include "server/PageTemplates.h"

#include <algorithm>
#include <cmath>

namespace ov {

namespace {

bool IsWord(const QByteArray& value, const char* word) {
    // The words passed are lower case, so "L" and "l" match alike; an empty value matches none.
    return value.toLower() == word;
}

QString Seconds(double seconds) {
    // 1 gives "1 second", 0.5 gives "0.5 seconds", 60 gives "60 seconds".
    return QString::fromLatin1(FormatNumber(seconds)) +
           (seconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
}

// The rate as the form sends it: a number of seconds, kept within the limits and to half
// seconds.
void ReadRate(const QByteArray& typed, RemoteControl& out) {
    const QString text = QString::fromUtf8(typed).trimmed();
    const QString digits = FilterNumber(text);
    bool isNumber = false;
    double asked = digits.toDouble(&isNumber);
    if (digits.isEmpty() || !isNumber || !std::isfinite(asked)) {
        out.report << QStringLiteral("The rate \"%1\" is not a number of seconds: the rate was "
                                     "not changed.")
                          .arg(text);
        return;
    }
    // Only the digits and the point are read, as in the window's rate box: "-5" is 5 seconds.
    const double kept = std::clamp(asked, kMinRemoteRate_s, kMaxRemoteRate_s);
    // nearbyint rounds halves to the even neighbour.
    const int halfSeconds = static_cast<int>(std::nearbyint(kept * 2));
    out.commands.push_back({RemoteCommand::Kind::SetRate, {}, halfSeconds});

    const QString set = Seconds(halfSeconds / 2.0);
    const QString number = QString::fromLatin1(FormatNumber(asked));
    // The typed text is quoted beside the number read only when filtering changed it.
    const QString given =
        digits == text ? number : QStringLiteral("\"%1\" (read as %2)").arg(text, number);
    // One sentence per rate, the first case that holds: clamping is reported before rounding, so
    // "100" says above the limit, set to 60 seconds, and "2.3" says rounded, set to 2.5 seconds.
    if (asked < kMinRemoteRate_s)
        out.report << QStringLiteral("The rate %1 is below the limit of %2: set to %3.")
                          .arg(given, Seconds(kMinRemoteRate_s), set);
    else if (asked > kMaxRemoteRate_s)
        out.report << QStringLiteral("The rate %1 is above the limit of %2: set to %3.")
                          .arg(given, Seconds(kMaxRemoteRate_s), set);
    else if (halfSeconds != kept * 2)
        out.report << QStringLiteral("The rate %1 was rounded to the nearest half second: set "
                                     "to %2.")
                          .arg(given, set);
    else if (digits != text)
        out.report << QStringLiteral("The rate %1: only its digits and point are read. Set to %2.")
                          .arg(given, set);
    else
        out.report << QStringLiteral("Rate set: a new picture every %1.")
                          .arg(halfSeconds == 2 ? QStringLiteral("second") : set);
}

} // namespace

RemoteControl ReadRemoteControl(const RequestValues& r, int sourceCount) {
    using Kind = RemoteCommand::Kind;
    RemoteControl out;
    // Pushes the command and its sentence together, so accepted changes are reported in command
    // order, with refusals placed where their group falls.
    const auto add = [&out](Kind kind, const QString& report, QString text = {}, int number = 0) {
        out.commands.push_back({kind, std::move(text), number});
        out.report << report;
    };

    // Within a group the first matching word wins, and an unknown word is ignored without a
    // sentence.
    if (IsWord(r.WCQ, "l"))
        add(Kind::LowQuality, QStringLiteral("Picture quality: low bandwidth."));
    else if (IsWord(r.WCQ, "h"))
        add(Kind::HighQuality, QStringLiteral("Picture quality: high."));

    if (IsWord(r.WCBC, "stop"))
        add(Kind::StopBroadcast, QStringLiteral("Broadcast stopped."));
    else if (IsWord(r.WCBC, "start"))
        add(Kind::StartBroadcast, QStringLiteral("Broadcast started."));
    else if (IsWord(r.WCBC, "pause"))
        add(Kind::PauseBroadcast, QStringLiteral("Broadcast paused."));

    if (IsWord(r.TS, "on"))
        add(Kind::DateStampOn, QStringLiteral("Date and time stamp on."));
    else if (IsWord(r.TS, "off"))
        add(Kind::DateStampOff, QStringLiteral("Date and time stamp off."));

    // The "...Change" field decides, not the value: an empty caption sent with its change field
    // removes the caption.
    if (!r.VidCapChange.isEmpty())
        add(Kind::SetCaption,
            r.VidCap.isEmpty() ? QStringLiteral("Caption removed.")
                               : QStringLiteral("Caption set."),
            QString::fromUtf8(r.VidCap));

    if (!r.WCSpeedChange.isEmpty())
        ReadRate(r.WCSpeed, out);

    if (!r.VPChange.isEmpty()) {
        // Compared as raw bytes; two equal empty fields remove the password.
        if (r.VP1 != r.VP2)
            out.report << QStringLiteral("The two new viewer passwords differ: the viewer "
                                         "password was not changed.");
        else
            add(Kind::SetViewerPassword,
                r.VP1.isEmpty() ? QStringLiteral("Viewer password removed: everyone may watch.")
                                : QStringLiteral("Viewer password set."),
                QString::fromUtf8(r.VP1));
    }

    if (!r.WebCamChange.isEmpty()) {
        bool isNumber = false;
        // Spaces around the number are ignored; with a source count of 0 no entry is accepted.
        const int entry = r.WebCam.trimmed().toInt(&isNumber);
        if (isNumber && entry >= 0 && entry < sourceCount)
            add(Kind::SelectSource, QStringLiteral("Video source changed."), {}, entry);
        else
            out.report << QStringLiteral("There is no such video source: the video source was "
                                         "not changed.");
    }

    // Form values arrive fully decoded, which covers the codec's escapes as well.
    if (!r.WCWelcomeMessageChange.isEmpty())
        add(Kind::SetWelcomeMessage, QStringLiteral("Welcome message set."),
            QString::fromUtf8(r.WCWelcomeMessage));

    return out;
}

} // namespace ov
