/*
 * Shifts the time-lapse pictures one place older, oldest first, by hard-linking each picture to a
 * spare name and renaming that spare over the next place.
 */
#include "broadcast/PictureRotation.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace ov {

QString PictureFileName(const QString& baseName, int n) {
    return baseName + QString::number(n) + QStringLiteral(".jpg");
}

bool RotatePictures(const QString& folder, const QString& baseName, int count) {
    bool ok = true;
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QByteArray spare = QFile::encodeName(dir + baseName + QStringLiteral(".rotating"));
    // Counting down, place n+1 is overwritten only after its own picture has already moved on; a
    // count of 1 or less moves nothing.
    for (int n = count - 1; n >= 1; --n) {
        const QByteArray from = QFile::encodeName(dir + PictureFileName(baseName, n));
        const QByteArray to = QFile::encodeName(dir + PictureFileName(baseName, n + 1));
        ::unlink(spare.constData());
        // link refuses a name that exists, hence the unlink of the spare just before; a missing
        // picture (ENOENT) is skipped without counting as a failure.
        if (::link(from.constData(), spare.constData()) != 0) {
            if (errno != ENOENT)
                ok = false;
            continue;
        }
        if (::rename(spare.constData(), to.constData()) != 0) {
            ::unlink(spare.constData());
            ok = false;
        }
    }
    return ok;
}

} // namespace ov
