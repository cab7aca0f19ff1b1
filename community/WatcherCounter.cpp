#include "WatcherCounter.h"

#include "Database.h"

namespace ovsite {

namespace {
constexpr qint64 kDaySeconds = 24 * 3600;
constexpr qint64 kKeptSlots = 2 * kDaySeconds / WatcherCounter::kSlotSeconds;
} // namespace

void WatcherCounter::Count(const QString& camera, const QString& address, qint64 now) const {
    const qint64 slot = now / kSlotSeconds;
    // The slot's row exists after the first request; the others change nothing.
    db_.Run(QStringLiteral("INSERT INTO watches (camera, address, slot) VALUES (?, ?, ?) "
                           "ON CONFLICT DO NOTHING"),
            {camera, address, slot});
    if (slot % 20 == 0)
        db_.Run(QStringLiteral("DELETE FROM watches WHERE slot < ?"), {slot - kKeptSlots});
}

Watchers WatcherCounter::For(const QString& camera, qint64 now) const {
    const QString distinct = QStringLiteral(
        "SELECT COUNT(DISTINCT address) FROM watches WHERE camera = ? AND slot >= ?");
    const qint64 slot = now / kSlotSeconds;
    const qint64 midnight = now - now % kDaySeconds;
    return {db_.Number(distinct, {camera, slot - 1}),
            db_.Number(distinct, {camera, midnight / kSlotSeconds})};
}

} // namespace ovsite
