/*
 * Reads just enough of a packed DIB header to learn its row order and bit depth, then hands the
 * data to the decoder. DibSourceRect flips source rows for bottom-up bitmaps.
 */
#include "metafile/DibSource.h"

#include "codecs/Codecs.h"
#include "metafile/RecordReader.h"

namespace ov::metafile {

Dib ReadDib(const QByteArray& packed, bool paletteIndices) {
    ByteReader header(packed);
    const std::uint32_t headerSize = header.u32();
    bool bottomUp = true; // the old 12-byte header has no top-down form
    std::uint16_t bitCount = 0;
    if (headerSize >= 40) {
        header.skip(4); // width
        // A positive height marks bottom-up rows.
        bottomUp = header.i32() > 0;
        header.skip(2); // planes
        bitCount = header.u16();
    } else {
        header.skip(6); // width, height, planes
        bitCount = header.u16();
    }
    if (paletteIndices && bitCount <= 8)
        return Dib{QImage(), bottomUp};
    return Dib{DecodeDib(packed), bottomUp};
}

QRectF DibSourceRect(const Dib& dib, double x, double y, double width, double height) {
    // Example: decoded height 100, source y 10 and height 20 give y 70.
    if (dib.bottomUp)
        y = dib.image.height() - y - height;
    return QRectF(x, y, width, height);
}

} // namespace ov::metafile
