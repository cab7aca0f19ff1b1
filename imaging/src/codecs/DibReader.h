#pragma once

// Reading of device-independent bitmaps, shared by bitmap files, icons and metafiles:
// the header and colour table are parsed and checked first, the pixels decoded after.

#include <QByteArrayView>
#include <QImage>

#include <array>
#include <cstdint>

namespace ov::dib {

// Compression codes of the bitmap information header.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// What a bitmap header says, already checked against the data that carries it.
struct DibLayout {
    int width = 0;
    int rows = 0; // rows of pixel data (an icon halves this for its colour part)
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kRgb;
    // Red, green, blue and alpha masks of 16- and 32-bit pixels (alpha 0: none).
    std::array<std::uint32_t, 4> masks{};
    // The colour table; indices past its end show black.
    std::array<QRgb, 256> palette{};
    int paletteSize = 0;
    // Offset of the first byte after the header, its masks and the colour table, which is
    // where the pixels start when no file header says otherwise.
    qsizetype headerEnd = 0;
    // Offset of the first byte after the header and its masks (the colour table starts here).
    qsizetype paletteStart = 0;
};

// Parses the header at the start of dib. Refuses unknown headers, depths and compressions,
// absurd sizes, more than 256 colours and a colour table that runs past the data.
DibLayout ReadDibLayout(QByteArrayView dib);

// Bytes per row of uncompressed pixels (rows are padded to 4 bytes).
qsizetype DibStride(int width, int bitCount);

// Decodes one row of 24-bit pixels (blue, green, red bytes) into opaque 32-bit pixels.
void DecodeBgr24Row(const uchar* src, QRgb* dst, int width);

// Throws EPictureFile unless bits holds all rows of the layout's uncompressed pixels (the last
// row may lack its padding).
void CheckPixelData(const DibLayout& layout, QByteArrayView bits);

// Decodes the pixels in bits (from the first pixel byte to the end of the available data).
// With keepAlpha the result is Format_ARGB32 with the alpha of 32-bit pixels (other depths
// opaque); otherwise Format_RGB32.
QImage DecodeDibBits(const DibLayout& layout, QByteArrayView bits, bool keepAlpha);

} // namespace ov::dib
