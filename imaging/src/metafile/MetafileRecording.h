#pragma once

// The two kinds of metafile, each read once into a QPicture in device units.

#include <QByteArray>
#include <QPicture>
#include <QRectF>
#include <QSizeF>

namespace ov::metafile {

struct RecordedFrame {
    QRectF bounds; // the part of the recording that maps onto the target (may be flipped)
    QSizeF size;   // pixels at 96 dots per inch
};

bool IsWmf(const QByteArray& file);
RecordedFrame RecordWmf(const QByteArray& file, QPicture& recording);

bool IsEmf(const QByteArray& file);
RecordedFrame RecordEmf(const QByteArray& file, QPicture& recording);

} // namespace ov::metafile
