#include "codecs/DibReader.h"

#include "codecs/PictureLimits.h"
#include "core/OvErrors.h"

#include <QtEndian>

#include <bit>
#include <cstring>
#include <string>

namespace ov::dib {

namespace {

constexpr QRgb kBlack = 0xFF000000;

std::uint32_t Le32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}
std::uint16_t Le16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}

void Refuse(const std::string& message) {
    throw EPictureFile(message);
}

void Need(QByteArrayView data, qsizetype end, const char* what) {
    if (end > data.size()) {
        Refuse(std::string("Bitmap ") + what + " is truncated");
    }
}

bool IsInfoHeaderSize(std::uint32_t size) {
    // BITMAPINFOHEADER, the two Adobe extensions, OS/2 2.x, BITMAPV4HEADER, BITMAPV5HEADER.
    return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

void CheckDepthAndCompression(int bitCount, std::uint32_t compression) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32) {
        Refuse("Unsupported bitmap depth (" + std::to_string(bitCount) + " bits per pixel)");
    }
    bool fits = false;
    switch (compression) {
    case kRgb:
        fits = true;
        break;
    case kRle8:
        fits = bitCount == 8;
        break;
    case kRle4:
        fits = bitCount == 4;
        break;
    case kBitFields:
    case kAlphaBitFields:
        fits = bitCount == 16 || bitCount == 32;
        break;
    default:
        Refuse("Unsupported bitmap compression (" + std::to_string(compression) + ")");
    }
    if (!fits) {
        Refuse("Bitmap compression " + std::to_string(compression) + " does not fit " +
               std::to_string(bitCount) + " bits per pixel");
    }
}

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits whatever its width.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    std::uint32_t Scale(std::uint32_t pixel, std::uint32_t none) const {
        if (max == 0) {
            return none;
        }
        return static_cast<std::uint32_t>(std::uint64_t((pixel & mask) >> shift) * 255 / max);
    }
};

struct PixelFormat {
    Channel red, green, blue, alpha;
    explicit PixelFormat(const std::array<std::uint32_t, 4>& m)
        : red(m[0]), green(m[1]), blue(m[2]), alpha(m[3]) {}
    QRgb Convert(std::uint32_t pixel, bool keepAlpha) const {
        const std::uint32_t a = keepAlpha ? alpha.Scale(pixel, 255) : 255;
        return qRgba(red.Scale(pixel, 0), green.Scale(pixel, 0), blue.Scale(pixel, 0), a);
    }
};

void ConvertRow(const DibLayout& l, const PixelFormat& format, const uchar* src, QRgb* dst,
                bool keepAlpha) {
    const int w = l.width;
    switch (l.bitCount) {
    case 1:
        for (int x = 0; x < w; ++x) {
            dst[x] = l.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        }
        break;
    case 4:
        for (int x = 0; x < w; ++x) {
            dst[x] = l.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        }
        break;
    case 8:
        for (int x = 0; x < w; ++x) {
            dst[x] = l.palette[src[x]];
        }
        break;
    case 16:
        for (int x = 0; x < w; ++x) {
            dst[x] = format.Convert(qFromLittleEndian<quint16>(src + 2 * x), keepAlpha);
        }
        break;
    case 24:
        DecodeBgr24Row(src, dst, w);
        break;
    case 32:
        if (l.masks[0] == 0x00FF0000 && l.masks[1] == 0x0000FF00 && l.masks[2] == 0x000000FF &&
            (l.masks[3] == 0xFF000000 || l.masks[3] == 0)) {
            // The usual layout is already the picture's: copy it, opaque unless alpha is wanted.
            const QRgb opaque = keepAlpha && l.masks[3] != 0 ? 0 : kBlack;
            for (int x = 0; x < w; ++x) {
                dst[x] = qFromLittleEndian<quint32>(src + 4 * x) | opaque;
            }
        } else {
            for (int x = 0; x < w; ++x) {
                dst[x] = format.Convert(qFromLittleEndian<quint32>(src + 4 * x), keepAlpha);
            }
        }
        break;
    }
}

void DecodeRows(const DibLayout& l, QByteArrayView bits, QImage& image, bool keepAlpha) {
    const qsizetype stride = DibStride(l.width, l.bitCount);
    const PixelFormat format(l.masks);
    for (int y = 0; y < l.rows; ++y) {
        const auto* src = reinterpret_cast<const uchar*>(bits.data()) + y * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(l.topDown ? y : l.rows - 1 - y));
        ConvertRow(l, format, src, dst, keepAlpha);
    }
}

// Run-length encoded pixels (8 or 4 bits). Rows are counted in file order; pixels that the
// data skips stay as they are (black). Encoders commonly run on into the row's padding, so
// pixels past the right edge are dropped. The codes must reach the last row: an end of bitmap
// before it, or data that runs out before the last row's end of line, is damage, and so is data
// that goes past the last row. Without an image only the codes are checked, so that damaged
// data is refused before the picture is allocated.
void WalkRle(const DibLayout& l, QByteArrayView data, QImage* image) {
    const auto* d = reinterpret_cast<const uchar*>(data.data());
    const qsizetype size = data.size();
    const bool fourBits = l.compression == kRle4;

    qsizetype p = 0;
    qsizetype x = 0;
    int y = 0;
    // The row pixels go to, or null when only checking.
    auto startRun = [&]() -> QRgb* {
        if (y >= l.rows) {
            Refuse("Bitmap RLE data goes past the last row");
        }
        return image ? reinterpret_cast<QRgb*>(image->scanLine(l.topDown ? y : l.rows - 1 - y))
                     : nullptr;
    };
    auto put = [&](QRgb* row, int index) {
        if (x < l.width) {
            row[x] = l.palette[index];
        }
        ++x;
    };
    for (;;) {
        if (p + 2 > size) {
            if (y >= l.rows) {
                return; // every row is done; only the end-of-bitmap code is missing
            }
            Refuse("Bitmap RLE data is truncated");
        }
        const int count = d[p];
        const int code = d[p + 1];
        p += 2;
        if (count > 0) {
            if (QRgb* row = startRun()) {
                for (int i = 0; i < count; ++i) {
                    put(row, fourBits ? ((i & 1) ? code & 0x0F : code >> 4) : code);
                }
            }
        } else if (code == 0) { // end of row
            x = 0;
            if (++y > l.rows) {
                Refuse("Bitmap RLE data goes past the last row");
            }
        } else if (code == 1) { // end of bitmap: the rest of the last row may stay unset
            if (y < l.rows - 1) {
                Refuse("Bitmap RLE data ends before the last row");
            }
            return;
        } else if (code == 2) { // move right and up
            if (p + 2 > size) {
                Refuse("Bitmap RLE data is truncated");
            }
            x += d[p];
            y += d[p + 1];
            p += 2;
            if (y > l.rows) {
                Refuse("Bitmap RLE offset goes past the last row");
            }
        } else { // a literal run of `code` pixels, padded to 16 bits
            QRgb* row = startRun();
            const qsizetype bytes = fourBits ? (code + 1) / 2 : code;
            if (p + bytes > size) {
                Refuse("Bitmap RLE data is truncated");
            }
            for (int i = 0; row && i < code; ++i) {
                const uchar b = d[p + (fourBits ? i / 2 : i)];
                put(row, fourBits ? ((i & 1) ? b & 0x0F : b >> 4) : b);
            }
            p += bytes + (bytes & 1);
        }
    }
}

} // namespace

void DecodeBgr24Row(const uchar* src, QRgb* dst, int width) {
    int x = 0;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // Four pixels from three 32-bit words, B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3: a few
        // shifts per pixel instead of three byte loads.
        for (; x + 4 <= width; x += 4, src += 12) {
            std::uint32_t w0 = 0;
            std::uint32_t w1 = 0;
            std::uint32_t w2 = 0;
            std::memcpy(&w0, src, 4);
            std::memcpy(&w1, src + 4, 4);
            std::memcpy(&w2, src + 8, 4);
            dst[x] = kBlack | (w0 & 0xFFFFFF);
            dst[x + 1] = kBlack | (w0 >> 24) | ((w1 & 0xFFFF) << 8);
            dst[x + 2] = kBlack | (w1 >> 16) | ((w2 & 0xFF) << 16);
            dst[x + 3] = kBlack | (w2 >> 8);
        }
    }
    for (; x < width; ++x, src += 3) {
        dst[x] = kBlack | (QRgb(src[2]) << 16) | (QRgb(src[1]) << 8) | src[0];
    }
}

void CheckPixelData(const DibLayout& layout, QByteArrayView bits) {
    const qsizetype needed = DibStride(layout.width, layout.bitCount) * (layout.rows - 1) +
                             (qsizetype(layout.width) * layout.bitCount + 7) / 8;
    Need(bits, needed, "pixel data");
}

qsizetype DibStride(int width, int bitCount) {
    return (qsizetype(width) * bitCount + 31) / 32 * 4;
}

DibLayout ReadDibLayout(QByteArrayView dib) {
    Need(dib, 4, "header");
    const char* p = dib.data();
    const std::uint32_t headerSize = Le32(p);
    DibLayout l;
    long long width = 0;
    long long height = 0;
    std::uint32_t colorsUsed = 0;
    int entrySize = 4;
    if (headerSize == 12) { // BITMAPCOREHEADER: 16-bit sizes, always bottom-up
        Need(dib, 12, "header");
        width = Le16(p + 4);
        height = Le16(p + 6);
        l.bitCount = Le16(p + 10);
        entrySize = 3;
    } else if (IsInfoHeaderSize(headerSize)) {
        Need(dib, headerSize, "header");
        width = static_cast<std::int32_t>(Le32(p + 4));
        height = static_cast<std::int32_t>(Le32(p + 8));
        l.bitCount = Le16(p + 14);
        l.compression = Le32(p + 16);
        colorsUsed = Le32(p + 32);
    } else {
        Refuse("Unsupported bitmap header size (" + std::to_string(headerSize) + " bytes)");
    }
    l.topDown = height < 0;
    CheckPictureSize("Bitmap", width, l.topDown ? -height : height);
    l.width = static_cast<int>(width);
    l.rows = static_cast<int>(l.topDown ? -height : height);
    CheckDepthAndCompression(l.bitCount, l.compression);

    qsizetype pos = headerSize;
    if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
        const int count = l.compression == kAlphaBitFields ? 4 : 3;
        if (headerSize >= 52) { // the masks are part of the header
            for (int i = 0; i < 3; ++i) {
                l.masks[i] = Le32(p + 40 + 4 * i);
            }
            if (headerSize >= 56) {
                l.masks[3] = Le32(p + 52);
            }
        } else { // the masks follow the header
            Need(dib, pos + 4 * count, "header");
            for (int i = 0; i < count; ++i) {
                l.masks[i] = Le32(p + pos + 4 * i);
            }
            pos += 4 * count;
        }
    } else if (l.bitCount == 16) {
        l.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (l.bitCount == 32) {
        l.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    }
    l.paletteStart = pos;

    if (colorsUsed > 256) {
        Refuse("Bitmap has " + std::to_string(colorsUsed) + " colour table entries (at most 256)");
    }
    int colors = static_cast<int>(colorsUsed);
    if (colors == 0 && l.bitCount <= 8) {
        colors = 1 << l.bitCount;
    }
    Need(dib, pos + qsizetype(colors) * entrySize, "colour table");
    l.palette.fill(kBlack);
    for (int i = 0; i < colors; ++i) {
        const auto* e = reinterpret_cast<const uchar*>(p + pos + qsizetype(i) * entrySize);
        l.palette[i] = qRgb(e[2], e[1], e[0]);
    }
    l.paletteSize = colors;
    l.headerEnd = pos + qsizetype(colors) * entrySize;
    return l;
}

QImage DecodeDibBits(const DibLayout& layout, QByteArrayView bits, bool keepAlpha) {
    const QImage::Format format = keepAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (layout.compression == kRle8 || layout.compression == kRle4) {
        WalkRle(layout, bits, nullptr); // refuses damaged codes before anything is allocated
        QImage image = AllocatePicture("Bitmap", layout.width, layout.rows, format);
        image.fill(kBlack);
        WalkRle(layout, bits, &image);
        return image;
    }
    CheckPixelData(layout, bits);
    QImage image = AllocatePicture("Bitmap", layout.width, layout.rows, format);
    DecodeRows(layout, bits, image, keepAlpha);
    return image;
}

} // namespace ov::dib
