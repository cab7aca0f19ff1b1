/*
 * Keeps a JPEG file and its header, and decodes the pixels into a cached bitmap the first time
 * they are needed.
 */
#include "graphics/JpegGraphic.h"

#include <utility>

namespace ov {

// header_ follows file_ in declaration order, so the header is read from the already-stored bytes.
JpegGraphic::JpegGraphic(QByteArray file)
    : file_(std::move(file)), header_(ReadJpegHeader(file_)) {}

void JpegGraphic::draw(QPainter& painter, const QRect& target) const {
    BitmapGraphic& decodedBitmap = bitmap();
    // The cached bitmap is a separate graphic, so this image's transparency is copied onto it
    // before each draw.
    decodedBitmap.setTransparent(transparent());
    decodedBitmap.draw(painter, target);
}

BitmapGraphic& JpegGraphic::bitmap() const {
    // Decoding happens only once; a throwing decode leaves bitmap_ empty, so the next call tries
    // again.
    if (!bitmap_)
        bitmap_ = std::make_unique<BitmapGraphic>(DecodeJpeg(file_));
    return *bitmap_;
}

} // namespace ov
