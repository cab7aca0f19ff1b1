#pragma once

// The members' cameras as the database knows them: the number of the newest picture stored, when
// it came and which page it asked for (room 1: the community page). Picture numbers are handed
// out by the database, so that processes sharing it never write the same file.

#include <QList>
#include <QString>

#include <optional>

namespace ovsite {

class Database;

struct Camera {
    QString name;
    qint64 shownSeq = 0; // 0: no picture yet
    qint64 lastUploadAt = 0;
    int room = 0;
};

class Cameras {
public:
    static constexpr qint64 kLiveSeconds = 10 * 60;

    explicit Cameras(const Database& db) : db_(db) {}

    // A new picture number for member; 0 when the database fails.
    qint64 NextNumber(const QString& member) const;
    // Picture seq of member is stored: it becomes the newest, unless a later one already is.
    void Publish(const QString& member, qint64 seq, int room, qint64 now) const;
    std::optional<Camera> Find(const QString& member) const;
    // Cameras whose newest picture asked for the community page and came in the last ten
    // minutes, by name.
    QList<Camera> OnCommunityPage(qint64 now) const;

private:
    const Database& db_;
};

} // namespace ovsite
