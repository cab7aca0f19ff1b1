/*
 * Makes a parsed metafile usable wherever a graphic is expected. Its size comes from the metafile,
 * and drawing plays the records scaled into the rectangle it is given. For the component stream it
 * reports the class name TMetafile and the metafile's own bytes. The metafile is taken by value
 * and kept for the graphic's whole life.
 */
#pragma once

#include "graphics/Graphic.h"
#include "metafile/Metafile.h"

namespace ov {

// A Windows metafile (.wmf or .emf), played scaled into the target rectangle.
class MetafileGraphic final : public Graphic {
public:
    explicit MetafileGraphic(Metafile metafile);

    GraphicKind kind() const override { return GraphicKind::Metafile; }
    // Width and height are whatever size the metafile reports, so they can be zero, and the
    // graphic then counts as empty.
    int width() const override { return metafile_.size().width(); }
    int height() const override { return metafile_.size().height(); }
    void draw(QPainter& painter, const QRect& target) const override;
    QString className() const override { return QStringLiteral("TMetafile"); }
    QByteArray fileData() const override { return metafile_.data(); }

    const Metafile& metafile() const { return metafile_; }

private:
    Metafile metafile_;
};

} // namespace ov
