#pragma once

// Keys and pointer from the X server: a connection of its own that asks for the raw key events
// of every keyboard (XInput 2), so that key presses in any window count, and reads the pointer
// from the server.

#include "broadcast/InputActivity.h"

#include <QSocketNotifier>

#include <array>
#include <memory>

struct _XDisplay;

namespace ov {

// The sampled key code (47..122) a key symbol stands for, or 0 when it does not count.
int SampledKeyCode(unsigned long keysym);

class X11InputActivity final : public InputActivity {
public:
    // Null when there is no X server to reach or it lacks XInput 2.
    static std::unique_ptr<X11InputActivity> Open(const char* displayName = nullptr);
    ~X11InputActivity() override;

    bool WasKeyPressed(int keyCode) override;
    QPoint CursorPos() override;

private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };

    X11InputActivity(_XDisplay* display, int xiOpcode);
    void readEvents(int queueMode);
    void mapKeys();

    std::unique_ptr<_XDisplay, CloseDisplay> display_;
    int xiOpcode_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<int, 256> codeOfKeycode_{}; // X key code -> sampled key code (0: not sampled)
    std::array<bool, 256> keycodeHeld_{};
    std::array<int, kLastSampledKey + 1> heldCount_{}; // keys held down, per sampled code
    std::array<bool, kLastSampledKey + 1> pressed_{};  // pressed since the last look
};

} // namespace ov
