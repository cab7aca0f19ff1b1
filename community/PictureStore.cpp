#include "PictureStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

namespace ovsite {

namespace {
const QString kSuffix = QStringLiteral(".jpg");
} // namespace

QString PictureStore::FileOf(const QString& member, qint64 seq) const {
    return root_ + QLatin1Char('/') + member + QLatin1Char('/') +
           QStringLiteral("%1").arg(seq, 12, 10, QLatin1Char('0')) + kSuffix;
}

bool PictureStore::Store(const QString& member, qint64 seq, const QByteArray& jpeg,
                         QString* error) const {
    const QString folder = root_ + QLatin1Char('/') + member;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // Written aside under a name of its own, then renamed to its number: a reader sees the whole
    // file or none. Each number is written once, so the rename never replaces a file. No fsync:
    // a live picture lost in a crash is replaced by the next one.
    QTemporaryFile file(folder + QStringLiteral("/incoming-XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open() || file.write(jpeg) != jpeg.size() || !file.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    if (!file.rename(FileOf(member, seq))) {
        *error = QStringLiteral("cannot rename %1 to %2: %3")
                     .arg(file.fileName(), FileOf(member, seq), file.errorString());
        return false;
    }
    file.setAutoRemove(false);
    // Another process may be dropping the same files: a file already gone is no failure.
    for (const qint64 old : Kept(member))
        if (old <= seq - kKept)
            QFile::remove(FileOf(member, old));
    return true;
}

QList<qint64> PictureStore::Kept(const QString& member) const {
    QList<qint64> numbers;
    const QStringList names = QDir(root_ + QLatin1Char('/') + member)
                                  .entryList({QStringLiteral("*") + kSuffix}, QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        const qint64 seq = name.chopped(kSuffix.size()).toLongLong(&ok);
        if (ok)
            numbers << seq;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QByteArray PictureStore::Read(const QString& member, qint64 seq) const {
    QFile file(FileOf(member, seq));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    const QList<qint64> kept = Kept(member);
    if (kept.isEmpty())
        return {};
    QFile newest(FileOf(member, kept.last()));
    return newest.open(QIODevice::ReadOnly) ? newest.readAll() : QByteArray();
}

} // namespace ovsite
