#pragma once

// The largest picture the broadcast sends; a larger frame is scaled down to fit, keeping its
// shape, and a smaller one is never enlarged.

namespace ov {

constexpr int kMaxPictureWidth = 640;
constexpr int kMaxPictureHeight = 480;

struct PictureSize {
    int width;
    int height;
    bool operator==(const PictureSize&) const = default;
};

// The ratios 640 / W and 480 / H are taken to four decimal places; the smaller one (the width's
// on a tie) scales both sides when it is below 1, rounding halves to the even neighbour.
PictureSize ScaleToFit(PictureSize frame);

} // namespace ov
