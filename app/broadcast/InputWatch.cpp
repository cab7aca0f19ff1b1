#include "broadcast/InputWatch.h"

#include "broadcast/IdleMonitor.h"
#include "broadcast/SessionIdleTime.h"
#include "broadcast/X11IdleTime.h"

#include <algorithm>

namespace ov {

IdleTimeInput::IdleTimeInput(std::unique_ptr<IdleTimeSource> source) : source_(std::move(source)) {}

bool IdleTimeInput::InputSinceLastLook() {
    // The looks come once a second, a little later or sooner: input counts when it came since the
    // last look or within the last second. (Input just before a look that came early may count
    // at the next look too; that ends an idle spell no sooner than a second later.)
    qint64 window_ms = kIdleTimerInterval_ms;
    if (sinceLastLook_.isValid())
        window_ms = std::max(window_ms, sinceLastLook_.restart());
    else
        sinceLastLook_.start();
    const std::optional<quint64> idle_ms = source_->IdleTime_ms();
    return !idle_ms || *idle_ms < quint64(window_ms);
}

bool SampledInput::InputSinceLastLook() {
    bool activity = false;
    // Every key is looked at, also after a hit: looking clears what each one remembers.
    for (int key = kFirstSampledKey; key <= kLastSampledKey; ++key)
        if (input_.WasKeyPressed(key))
            activity = true;
    const QPoint cursor = input_.CursorPos();
    if (cursor != lastCursor_) {
        lastCursor_ = cursor;
        activity = true;
    }
    return activity;
}

QString SampledInput::SourceName() const {
    return QStringLiteral("sampled keys and pointer");
}

std::unique_ptr<InputWatch> OpenInputWatch(const QDBusConnection& sessionBus,
                                           const QString& platformName) {
    for (const SessionIdleMethod& method : {kMutterIdleMonitor, kFreedesktopScreenSaver})
        if (auto source = std::make_unique<SessionIdleTime>(sessionBus, method);
            source->IdleTime_ms())
            return std::make_unique<IdleTimeInput>(std::move(source));
    // Elsewhere (Wayland without a session service) no program sees the input of others.
    if (platformName != QLatin1String("xcb"))
        return nullptr;
    if (auto x11 = X11IdleTime::Open())
        return std::make_unique<IdleTimeInput>(std::move(x11));
    return std::make_unique<SampledInput>(CreateInputActivity());
}

} // namespace ov
