/*
 * Keeps each member's camera state in the members table. NextNumber hands out picture numbers from
 * a per-member counter, and Publish records a stored picture as the newest. Find and
 * OnCommunityPage read the state back, in kColumns order, through CameraOf.
 */
#include "Cameras.h"

#include "Database.h"

#include <QSqlQuery>

namespace ovsite {

namespace {

const QString kColumns = QStringLiteral("name, shown_seq, last_upload_at, room");

Camera CameraOf(const QSqlQuery& row) {
    return {row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toLongLong(),
            row.value(3).toInt()};
}

} // namespace

qint64 Cameras::NextNumber(const QString& member) const {
    // The increment and the read happen in one statement, so two processes never get the same
    // number; an unknown member returns no row, and Number falls back to 0.
    return db_.Number(QStringLiteral("UPDATE members SET next_seq = next_seq + 1 WHERE name = ? "
                                     "RETURNING next_seq"),
                      {member});
}

void Cameras::Publish(const QString& member, qint64 seq, int room, qint64 now) const {
    // The shown_seq < ? condition keeps the newest: with shown_seq 7, publishing 5 changes
    // nothing, and publishing 9 updates all three fields.
    db_.Run(QStringLiteral("UPDATE members SET shown_seq = ?, last_upload_at = ?, room = ? "
                           "WHERE name = ? AND shown_seq < ?"),
            {seq, now, room, member, seq});
}

std::optional<Camera> Cameras::Find(const QString& member) const {
    QSqlQuery query = db_.Run(QStringLiteral("SELECT ") + kColumns +
                                  QStringLiteral(" FROM members WHERE name = ?"),
                              {member});
    if (!query.next())
        return std::nullopt;
    return CameraOf(query);
}

QList<Camera> Cameras::OnCommunityPage(qint64 now) const {
    // With now 1000, rows with last_upload_at from 400 on qualify; shown_seq > 0 leaves out
    // members who have no picture yet.
    QSqlQuery query = db_.Run(QStringLiteral("SELECT ") + kColumns +
                                  QStringLiteral(" FROM members WHERE room = 1 AND shown_seq > 0 "
                                                 "AND last_upload_at >= ? ORDER BY name"),
                              {now - kLiveSeconds});
    QList<Camera> cameras;
    while (query.next())
        cameras << CameraOf(query);
    return cameras;
}

} // namespace ovsite
