/*
 * Wraps a parsed metafile as a graphic and plays it into the target rectangle.
 */
#include "graphics/MetafileGraphic.h"

#include <QRectF>

#include <utility>

namespace ov {

MetafileGraphic::MetafileGraphic(Metafile metafile) : metafile_(std::move(metafile)) {}

void MetafileGraphic::draw(QPainter& painter, const QRect& target) const {
    // The integer target becomes a floating-point rectangle for playback.
    metafile_.play(painter, QRectF(target));
}

} // namespace ov
