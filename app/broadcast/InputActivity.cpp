/*
 * Picks where the idle monitor reads keys and the pointer from.
 */
#include "broadcast/InputActivity.h"

#include "broadcast/X11InputActivity.h"

#include <QCursor>
#include <QGuiApplication>

namespace ov {

bool QtCursorActivity::WasKeyPressed(int) {
    return false;
}

QPoint QtCursorActivity::CursorPos() {
    return QCursor::pos();
}

std::unique_ptr<InputActivity> CreateInputActivity() {
    // X11 is used only on the xcb platform and only when opening it succeeds. Otherwise the Qt
    // pointer is used, with no keys.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (auto x11 = X11InputActivity::Open())
            return x11;
    return std::make_unique<QtCursorActivity>();
}

} // namespace ov
