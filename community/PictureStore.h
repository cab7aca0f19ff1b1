#pragma once

// The members' pictures on disk: one folder per member under the pictures folder, each picture
// a file named by its number (handed out by the database, so that no two processes write the
// same one). A picture is written to a temporary file and renamed into place,
// so that a reader (of any process, on any machine sharing the folder) sees a whole file or
// none; the last kKept are kept.

#include <QByteArray>
#include <QString>

namespace ovsite {

class PictureStore {
public:
    static constexpr int kKept = 9;

    explicit PictureStore(QString root) : root_(std::move(root)) {}

    // Stores picture number seq of member and drops those kKept or more behind it; error says
    // why when it fails.
    bool Store(const QString& member, qint64 seq, const QByteArray& jpeg, QString* error) const;
    // Picture seq of member, or the newest one still there when it has been dropped meanwhile;
    // empty when there is none.
    QByteArray Read(const QString& member, qint64 seq) const;
    // The numbers of the pictures kept for member, oldest first.
    QList<qint64> Kept(const QString& member) const;

private:
    QString FileOf(const QString& member, qint64 seq) const;

    QString root_;
};

} // namespace ovsite
