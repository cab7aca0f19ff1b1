#pragma once

// What the idle monitor asks once a second: has anyone used the keyboard or the pointer since
// it last asked? Answered from the desktop session's idle time where the session tells it, and
// by sampling the keys and the pointer where it does not.

#include "broadcast/InputActivity.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class QDBusConnection;

namespace ov {

class InputWatch {
public:
    virtual ~InputWatch() = default;
    // Whether there was keyboard or pointer input since the previous call.
    virtual bool InputSinceLastLook() = 0;
    // Where the answer comes from, for the log.
    virtual QString SourceName() const = 0;
};

// How long the session has seen no input.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // Milliseconds since the last input; nothing when the source does not answer.
    virtual std::optional<quint64> IdleTime_ms() = 0;
    virtual QString Name() const = 0;
};

// Input since the last look, from the idle time: there was input when the session has been idle
// for less time than has passed since the last look, or than one sampling interval if that is
// longer. A source that does not answer counts as input: not knowing is no reason to stop a
// broadcast.
class IdleTimeInput final : public InputWatch {
public:
    explicit IdleTimeInput(std::unique_ptr<IdleTimeSource> source);
    bool InputSinceLastLook() override;
    QString SourceName() const override { return source_->Name(); }

private:
    std::unique_ptr<IdleTimeSource> source_;
    QElapsedTimer sinceLastLook_;
};

// Today's sampling: a key of the sampled range pressed since the last look, or the pointer
// moved from where the last look saw it.
class SampledInput final : public InputWatch {
public:
    explicit SampledInput(InputActivity& input) : input_(input) {}
    explicit SampledInput(std::unique_ptr<InputActivity> input)
        : owned_(std::move(input)), input_(*owned_) {}
    bool InputSinceLastLook() override;
    QString SourceName() const override;
    QPoint LastCursor() const { return lastCursor_; }

private:
    std::unique_ptr<InputActivity> owned_;
    InputActivity& input_;
    QPoint lastCursor_{0, 0};
};

// The first source that answers, in this order: GNOME's idle monitor and the freedesktop
// screen saver on the session bus, then (under X11) the X server's screen-saver extension,
// then (under X11) sampling the keys and the pointer. Null where none can see the user's input:
// the idle stop is then off.
std::unique_ptr<InputWatch> OpenInputWatch(const QDBusConnection& sessionBus,
                                           const QString& platformName);

} // namespace ov
