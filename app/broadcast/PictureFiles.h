#pragma once

// Where the broadcast's pictures lie: the frame bitmap and the time-lapse pictures, all in the
// web root folder. Made once at start-up.

#include "broadcast/PictureRotation.h"

#include <QString>

namespace ov {

struct PictureFiles {
    QString folder;     // the web root folder, with a trailing "/"
    QString baseName;   // of the time-lapse pictures, and the name the server knows them by
    QString bitmapName; // the frame bitmap, grabbed and then loaded every tick

    static PictureFiles InFolder(const QString& webRootFolder) {
        const QString baseName = QStringLiteral("DedAzaZerImage");
        return {webRootFolder + QLatin1Char('/'), baseName, baseName + QStringLiteral("1.bmp")};
    }

    QString BitmapPath() const { return folder + bitmapName; }
    // Picture n of the time-lapse pictures; picture 1 is the newest.
    QString PicturePath(int n) const { return folder + PictureFileName(baseName, n); }
};

} // namespace ov
