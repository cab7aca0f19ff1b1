#pragma once

// Device-independent bitmaps embedded in metafile records.

#include <QByteArray>
#include <QImage>
#include <QRectF>

#include <cstdint>

namespace ov::metafile {

struct Dib {
    QImage image;          // top row first, whatever the file's row order
    bool bottomUp = false; // rows stored bottom row first
};

// How a record's colour table is to be read.
constexpr std::uint32_t DIB_RGB_COLORS = 0;
constexpr std::uint32_t DIB_PAL_COLORS = 1; // 16-bit indices into the selected palette

// Decodes a packed DIB (header, colour table, bits). Throws EPictureFile for damaged data.
// A paletted bitmap whose table holds palette indices gives a null image: the recording keeps
// no palette to resolve them, so such a bitmap is left out.
Dib ReadDib(const QByteArray& packed, bool paletteIndices);

// StretchDIBits counts a bottom-up bitmap's source rows from its bottom edge; this gives the
// same rectangle in the decoded (top-down) image.
QRectF DibSourceRect(const Dib& dib, double x, double y, double width, double height);

} // namespace ov::metafile
