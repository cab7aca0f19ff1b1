#pragma once

// Who watches a camera, counted from its picture requests: an address counts once per 30-second
// slot. "Now" is the addresses of the current and the previous slot, "today" those since
// midnight (UTC). Kept in the database, so that every site process counts into the same rows.

#include <QString>

namespace ovsite {

class Database;

struct Watchers {
    qint64 now = 0;
    qint64 today = 0;
};

class WatcherCounter {
public:
    static constexpr qint64 kSlotSeconds = 30;

    explicit WatcherCounter(const Database& db) : db_(db) {}

    void Count(const QString& camera, const QString& address, qint64 now) const;
    Watchers For(const QString& camera, qint64 now) const;

private:
    const Database& db_;
};

} // namespace ovsite
