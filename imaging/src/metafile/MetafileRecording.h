#pragma once

// The two kinds of metafile, each read once into a recording in device units.

#include "metafile/ClippedPicture.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

namespace ov::metafile {

struct RecordedFrame {
    ClippedPicture picture;
    QRectF bounds; // the part of the picture that maps onto the target (may be flipped)
    QSizeF size;   // pixels at 96 dots per inch
};

// Both throw EPictureFile for a damaged file.
bool IsWmf(const QByteArray& file);
RecordedFrame RecordWmf(const QByteArray& file);

bool IsEmf(const QByteArray& file);
RecordedFrame RecordEmf(const QByteArray& file);

} // namespace ov::metafile
