/*
 * Computes the size a frame is scaled to so it fits within 640×480, keeping its shape.
 */
#include "broadcast/FrameScale.h"

#include <cmath>

namespace ov {

namespace {

// Four decimal places, as a fixed-point currency value keeps them.
double ToFourPlaces(double value) {
    return std::nearbyint(value * 10000.0) / 10000.0;
}

} // namespace

PictureSize ScaleToFit(PictureSize frame) {
    // A zero or negative side is returned unchanged.
    if (frame.width <= 0 || frame.height <= 0)
        return frame;
    const double widthPercent = ToFourPlaces(double(kMaxPictureWidth) / frame.width);
    const double heightPercent = ToFourPlaces(double(kMaxPictureHeight) / frame.height);
    // For 1280×720 the ratios are 0.5 and 0.6667; 0.5 wins, giving 640×360.
    const double ratio = heightPercent < widthPercent ? heightPercent : widthPercent;
    // A frame that already fits is never enlarged.
    if (ratio >= 1)
        return frame;
    return {static_cast<int>(std::nearbyint(frame.width * ratio)),
            static_cast<int>(std::nearbyint(frame.height * ratio))};
}

} // namespace ov
