#pragma once

#include "graphics/Graphic.h"

#include <QByteArray>
#include <QImage>

namespace ov {

// An icon file: its largest image, drawn with its own transparency at the target's size.
class IconGraphic final : public Graphic {
public:
    // Decodes the file; throws EPictureFile for a damaged one.
    explicit IconGraphic(QByteArray file);

    GraphicKind kind() const override { return GraphicKind::Icon; }
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    void draw(QPainter& painter, const QRect& target) const override;
    QString className() const override { return QStringLiteral("TIcon"); }
    QByteArray fileData() const override { return file_; }

private:
    QByteArray file_;
    QImage image_; // Format_ARGB32
};

} // namespace ov
