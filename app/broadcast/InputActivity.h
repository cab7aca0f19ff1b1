#pragma once

// Keys pressed anywhere on the desktop and the pointer's position: what the idle monitor samples
// where the session does not tell its idle time (see InputWatch.h).

#include <QPoint>

#include <memory>

namespace ov {

// The keys that count: 47 (Help), the digits 48..57, the letters 65..90, the Windows and menu
// keys 91..95, the keypad 96..111 and F1..F11 112..122. The space bar, Enter, the arrows, the
// modifiers and F12 do not.
constexpr int kFirstSampledKey = 47;
constexpr int kLastSampledKey = 122;

class InputActivity {
public:
    virtual ~InputActivity() = default;
    // Whether the key was pressed since the previous look at it and is not held down now.
    // Looking clears it.
    virtual bool WasKeyPressed(int keyCode) = 0;
    // The pointer's position on the screen.
    virtual QPoint CursorPos() = 0;
};

// Where there is no desktop-wide view of the keys: the pointer as Qt sees it, no keys.
class QtCursorActivity final : public InputActivity {
public:
    bool WasKeyPressed(int keyCode) override;
    QPoint CursorPos() override;
};

// The X server's keys and pointer when the program runs under X11 (and the server has
// XInput 2), else the pointer as Qt sees it.
std::unique_ptr<InputActivity> CreateInputActivity();

} // namespace ov
