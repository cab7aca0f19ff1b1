#pragma once

// Small pictures made by the tests, and region checks on drawn pixels.

#include "graphics/Graphic.h"
#include "graphics/PictureOps.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace ovtest {

inline QImage Solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Red top-left, green top-right, blue bottom-left, yellow bottom-right.
inline QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                           bottom ? (right ? qRgb(255, 255, 0) : qRgb(0, 0, 255))
                                  : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

inline ov::PictureHolder HolderWith(const QImage& image) {
    ov::PictureHolder holder;
    holder.setGraphic(ov::MakeBitmapGraphic(image));
    return holder;
}

// The smallest rectangle holding every pixel where the images differ (null when none does).
inline QRect ChangedBounds(const QImage& before, const QImage& after) {
    QRect bounds;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Separate runs of rows that hold a pixel differing from the background: lines of text.
inline int TextLines(const QImage& image, QRgb background) {
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = image.pixel(x, y) != background;
        if (any && !inLine)
            ++lines;
        inLine = any;
    }
    return lines;
}

} // namespace ovtest
