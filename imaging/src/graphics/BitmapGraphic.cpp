/*
 * Holds a bitmap either as undecoded file pixels or as an RGB32 image, and image() turns the first
 * into the second once, on demand. draw, fileData and takeImage all go through image(), so any of
 * them may decode. Transparent drawing uses a cached copy with the key colour's alpha set to zero.
 */
#include "graphics/BitmapGraphic.h"

#include "codecs/Codecs.h"

#include <QPainter>

#include <utility>

namespace ov {

namespace {

// The image with every pixel of the bottom-left pixel's colour made fully transparent.
QImage LeaveOutBottomLeftColour(const QImage& image) {
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    if (masked.isNull())
        return masked;
    // Only the RGB bits are compared, so alpha plays no part in the match, and the key comes from
    // the unconverted image.
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < masked.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            if ((row[x] & RGB_MASK) == key)
                row[x] = 0;
        }
    }
    return masked;
}

} // namespace

BitmapGraphic::BitmapGraphic(QImage image) : image_(std::move(image)) {
    if (!image_.isNull() && image_.format() != QImage::Format_RGB32)
        image_ = image_.convertToFormat(QImage::Format_RGB32);
}

BitmapGraphic::BitmapGraphic(Bgr24Pixels pixels) : filePixels_(std::move(pixels)) {}

const QImage& BitmapGraphic::image() const {
    if (filePixels_) {
        // The assignment comes before the reset, so a decode that throws leaves the file pixels in
        // place.
        image_ = filePixels_->ToImage();
        filePixels_.reset();
    }
    return image_;
}

void BitmapGraphic::draw(QPainter& painter, const QRect& target) const {
    const QImage& pixels = image();
    if (pixels.isNull())
        return;
    if (!transparent()) {
        DrawImageNearest(painter, target, pixels);
        return;
    }
    // Built on the first transparent draw and reused; takeImage clears it.
    if (masked_.isNull())
        masked_ = LeaveOutBottomLeftColour(pixels);
    DrawImageNearest(painter, target, masked_);
}

QByteArray BitmapGraphic::fileData() const {
    return EncodeBmp24(image());
}

QImage BitmapGraphic::takeImage() {
    // Decodes any file pixels first, so that image_ holds what is handed over.
    image();
    masked_ = QImage();
    return std::exchange(image_, QImage());
}

void DrawImageNearest(QPainter& painter, const QRect& target, const QImage& image) {
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

} // namespace ov
