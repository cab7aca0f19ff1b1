#pragma once

#include "codecs/Codecs.h"
#include "graphics/Graphic.h"

#include <QImage>

#include <optional>

namespace ov {

// A device bitmap: 24-bit colour pixels kept as QImage::Format_RGB32. Drawn nearest-neighbour;
// when transparent, the pixels of the bottom-left pixel's colour are left out.
class BitmapGraphic final : public Graphic {
public:
    // Images of any other format are converted to Format_RGB32 (alpha is dropped).
    explicit BitmapGraphic(QImage image);
    // A bitmap read from a 24-bit bitmap file: its pixels stay as the file holds them until
    // something needs them all (rescaling reads them where they are, see filePixels()).
    explicit BitmapGraphic(Bgr24Pixels pixels);

    GraphicKind kind() const override { return GraphicKind::Bitmap; }
    int width() const override { return filePixels_ ? filePixels_->width() : image_.width(); }
    int height() const override { return filePixels_ ? filePixels_->height() : image_.height(); }
    void draw(QPainter& painter, const QRect& target) const override;
    QString className() const override { return QStringLiteral("TBitmap"); }
    // A 24-bit bitmap file of the pixels.
    QByteArray fileData() const override;

    // The pixels; those still in file form are decoded now (throws EPictureFile when memory is
    // short, which drawing passes on too).
    const QImage& image() const;
    // The pixels as the bitmap file held them, while they are not decoded yet; else null.
    const Bgr24Pixels* filePixels() const { return filePixels_ ? &*filePixels_ : nullptr; }

    // Hands the pixels over without copying and leaves this graphic empty. Only for a graphic
    // that no other holder can see.
    QImage takeImage();

private:
    // Decoding changes the form of the pixels, not the picture, so it happens behind const.
    mutable QImage image_;
    mutable std::optional<Bgr24Pixels> filePixels_;
    // The pixels with the transparent colour turned fully transparent, made on first need.
    mutable QImage masked_;
};

// Draws an image stretched into target without smoothing, whatever the painter's hints.
void DrawImageNearest(QPainter& painter, const QRect& target, const QImage& image);

} // namespace ov
