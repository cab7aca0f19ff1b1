// TEMPORARY, test-only: the library's DIB decoder lands from the codecs work; until then the
// metafile tests link this minimal one (uncompressed 24-bit, BITMAPINFOHEADER) so that the
// bitmap records can be exercised. Delete this file once DecodeDib is in main.

#include "codecs/Codecs.h"
#include "graphics/OvErrors.h"

#include <cstdint>
#include <cstring>

namespace ov {

namespace {

std::int32_t Le32(const QByteArray& d, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(d[at + i]);
    return static_cast<std::int32_t>(v);
}

} // namespace

QImage DecodeDib(const QByteArray& dib) {
    if (dib.size() < 40 || Le32(dib, 0) != 40)
        throw EPictureFile("test DIB decoder: unsupported header");
    const int width = Le32(dib, 4);
    const int height = Le32(dib, 8);
    const int bits = static_cast<std::uint16_t>(Le32(dib, 14) & 0xFFFF);
    const int rows = height < 0 ? -height : height;
    if (bits != 24 || width <= 0 || width > 4096 || rows == 0 || rows > 4096)
        throw EPictureFile("test DIB decoder: unsupported bitmap");
    const int stride = (width * 3 + 3) & ~3;
    if (dib.size() < 40 + static_cast<qsizetype>(stride) * rows)
        throw EPictureFile("test DIB decoder: truncated");
    QImage image(width, rows, QImage::Format_RGB32);
    for (int row = 0; row < rows; ++row) {
        const int y = height > 0 ? rows - 1 - row : row;
        const auto* p = reinterpret_cast<const std::uint8_t*>(dib.constData()) + 40 + row * stride;
        for (int x = 0; x < width; ++x, p += 3)
            image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
    return image;
}

} // namespace ov
