#pragma once

// The desktop session's idle time over the session bus.

#include "broadcast/InputWatch.h"

#include <QDBusConnection>

namespace ov {

// A session service's method that answers the idle time in milliseconds.
struct SessionIdleMethod {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

// GNOME Shell (X11 and Wayland): a 64-bit number of milliseconds.
inline constexpr SessionIdleMethod kMutterIdleMonitor{
    "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
    "org.gnome.Mutter.IdleMonitor", "GetIdletime"};

// KDE Plasma, and other desktops that offer it: a 32-bit number. The interface's draft calls it
// seconds, but KDE, its main implementer, answers milliseconds; it is read as milliseconds. Read
// the other way a millisecond answer would make an active user look idle; this way a seconds
// answer can only make an idle user look active, so the error never stops a broadcast wrongly.
inline constexpr SessionIdleMethod kFreedesktopScreenSaver{
    "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
    "GetSessionIdleTime"};

class SessionIdleTime final : public IdleTimeSource {
public:
    SessionIdleTime(QDBusConnection bus, const SessionIdleMethod& method)
        : bus_(std::move(bus)), method_(method) {}
    std::optional<quint64> IdleTime_ms() override;
    // The service's name.
    QString Name() const override;

private:
    QDBusConnection bus_;
    SessionIdleMethod method_;
};

} // namespace ov
