#pragma once

#include "graphics/Graphic.h"

#include <QImage>

namespace ov {

// A device bitmap: 24-bit colour pixels kept as QImage::Format_RGB32. Drawn nearest-neighbour;
// when transparent, the pixels of the bottom-left pixel's colour are left out.
class BitmapGraphic final : public Graphic {
public:
    // Images of any other format are converted to Format_RGB32 (alpha is dropped).
    explicit BitmapGraphic(QImage image);

    GraphicKind kind() const override { return GraphicKind::Bitmap; }
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void draw(QPainter& painter, const QRect& target) const override;
    QString className() const override { return QStringLiteral("TBitmap"); }
    // A 24-bit bitmap file of the pixels.
    QByteArray fileData() const override;

    const QImage& image() const { return image_; }

    // Hands the pixels over without copying and leaves this graphic empty. Only for a graphic
    // that no other holder can see.
    QImage takeImage();

private:
    QImage image_;
    // The pixels with the transparent colour turned fully transparent, made on first need.
    mutable QImage masked_;
};

// Draws an image stretched into target without smoothing, whatever the painter's hints.
void DrawImageNearest(QPainter& painter, const QRect& target, const QImage& image);

} // namespace ov
