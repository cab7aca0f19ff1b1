#pragma once

#include "codecs/Codecs.h"
#include "graphics/BitmapGraphic.h"
#include "graphics/Graphic.h"

#include <QByteArray>

#include <memory>

namespace ov {

// A JPEG image: the whole file is held and its header read at once; the pixels are decoded
// when the picture is first drawn or rendered, and the decoded bitmap is kept for later use.
class JpegGraphic final : public Graphic {
public:
    // Reads the header; throws EPictureFile for a damaged one.
    explicit JpegGraphic(QByteArray file);

    GraphicKind kind() const override { return GraphicKind::Jpeg; }
    int width() const override { return header_.width; }
    int height() const override { return header_.height; }
    // Drawn as the decoded bitmap, with this image's transparency.
    void draw(QPainter& painter, const QRect& target) const override;
    QString className() const override { return QStringLiteral("TJPEGImage"); }
    QByteArray fileData() const override { return file_; }

    const JpegHeader& header() const { return header_; }
    // The decoded pixels (Format_RGB32); decodes on first call, throws EPictureFile when the
    // data is damaged.
    const QImage& decoded() const { return bitmap().image(); }

private:
    BitmapGraphic& bitmap() const;

    QByteArray file_;
    JpegHeader header_;
    mutable std::unique_ptr<BitmapGraphic> bitmap_;
};

} // namespace ov
