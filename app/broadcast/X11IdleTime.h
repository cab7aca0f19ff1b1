#pragma once

// The X server's idle time from its screen-saver extension (MIT-SCREEN-SAVER): the time since
// the last input the server saw from any client's keyboard or pointer.

#include "broadcast/InputWatch.h"

#include <memory>

struct _XDisplay;

namespace ov {

class X11IdleTime final : public IdleTimeSource {
public:
    // Null when there is no X server to reach or it lacks the extension.
    static std::unique_ptr<X11IdleTime> Open(const char* displayName = nullptr);
    ~X11IdleTime() override;

    std::optional<quint64> IdleTime_ms() override;
    QString Name() const override;

private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    explicit X11IdleTime(_XDisplay* display);

    std::unique_ptr<_XDisplay, CloseDisplay> display_;
};

} // namespace ov
