/*
 * Reads the X server's idle time through its screen-saver extension, on a display connection that
 * the object owns and closes when it is destroyed.
 */
#include "broadcast/X11IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace ov {

void X11IdleTime::CloseDisplay::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

std::unique_ptr<X11IdleTime> X11IdleTime::Open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    // Owned from here on, so the early return below closes the display; release hands it to the
    // object only once the extension is known to be there.
    std::unique_ptr<_XDisplay, CloseDisplay> owned(display);
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error))
        return nullptr;
    return std::unique_ptr<X11IdleTime>(new X11IdleTime(owned.release()));
}

X11IdleTime::X11IdleTime(_XDisplay* display) : display_(display) {}

X11IdleTime::~X11IdleTime() = default;

std::optional<quint64> X11IdleTime::IdleTime_ms() {
    XScreenSaverInfo info{};
    Display* display = display_.get();
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info))
        return std::nullopt;
    // info.idle is already in milliseconds.
    return quint64(info.idle);
}

QString X11IdleTime::Name() const {
    return QStringLiteral("MIT-SCREEN-SAVER");
}

} // namespace ov
