/*
 * Decides whether a person can be at the screen, then opens an input watch over the session bus
 * for the running platform; where there is no display or no watch it warns once that the idle stop
 * is off and returns null.
 */
#include "LocalUser.h"

#include "broadcast/InputWatch.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace ovshell {

bool HasLocalUser() {
    const QString platform = QGuiApplication::platformName();
    // These platforms draw nothing a person sees, so no local user exists whatever the display
    // variables hold.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<ov::InputWatch> WatchLocalUser() {
    if (!HasLocalUser()) {
        qWarning("No local user (no display): the idle stop is off.");
        return nullptr;
    }
    auto watch = ov::OpenInputWatch(QDBusConnection::sessionBus(), QGuiApplication::platformName());
    if (!watch)
        qWarning("This desktop session does not tell when the keyboard or mouse was last used: "
                 "the idle stop is off.");
    return watch;
}

} // namespace ovshell
