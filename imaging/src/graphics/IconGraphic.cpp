/*
 * Holds an icon file's bytes and draws its decoded image scaled to the target without smoothing.
 */
#include "graphics/IconGraphic.h"

#include "codecs/Codecs.h"
#include "graphics/BitmapGraphic.h"

#include <utility>

namespace ov {

// file_ is declared before image_, so it is filled first and DecodeIcon reads the moved-in bytes.
IconGraphic::IconGraphic(QByteArray file) : file_(std::move(file)), image_(DecodeIcon(file_)) {}

void IconGraphic::draw(QPainter& painter, const QRect& target) const {
    // A null decoded image draws nothing.
    if (!image_.isNull())
        DrawImageNearest(painter, target, image_);
}

} // namespace ov
