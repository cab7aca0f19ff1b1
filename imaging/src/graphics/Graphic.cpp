/*
 * Keeps a holder's one shared graphic and notifies the owner whenever it is replaced.
 */
#include "graphics/Graphic.h"

#include <utility>

namespace ov {

void PictureHolder::setGraphic(GraphicPtr graphic) {
    graphic_ = std::move(graphic);
    if (onChange)
        onChange();
}

} // namespace ov
