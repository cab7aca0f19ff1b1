#include "broadcast/SessionIdleTime.h"

#include <QDBusMessage>

namespace ov {

namespace {

// The monitor asks once a second from the window's thread: a service that hangs must not
// freeze the window for long.
constexpr int kCallTimeout_ms = 500;

} // namespace

std::optional<quint64> SessionIdleTime::IdleTime_ms() {
    if (!bus_.isConnected())
        return std::nullopt;
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(
                      QLatin1String(method_.service), QLatin1String(method_.path),
                      QLatin1String(method_.interface), QLatin1String(method_.method)),
                  QDBus::Block, kCallTimeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 value = reply.arguments().constFirst().toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

QString SessionIdleTime::Name() const {
    return QLatin1String(method_.service);
}

} // namespace ov
