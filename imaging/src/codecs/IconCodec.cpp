/*
 * Decodes an icon file into a QImage by choosing one picture from its directory and decoding that
 * picture as either an embedded PNG or a device-independent bitmap with an AND mask. DecodeIcon
 * asks ChooseEntry for the entry, which also checks the directory and the bounds of every entry.
 * It then slices out that entry's bytes and sends them to DecodePng or to DecodeIconBitmap
 * according to the PNG signature. The bitmap path parses and decodes the colour rows through the
 * dib reader, then applies the mask unless 32-bit pixels carry their own alpha. Every failure
 * throws EPictureFile through Refuse.
 */
#include "codecs/Codecs.h"

#include "codecs/DibReader.h"
#include "codecs/PictureLimits.h"
#include "core/OvErrors.h"

#include <QtEndian>

#include <string>

namespace ov {

namespace {

constexpr qsizetype kDirectoryHeaderSize = 6;
constexpr qsizetype kEntrySize = 16;
constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kPngSignatureSize = 8;

[[noreturn]] void Refuse(const std::string& message) {
    throw EPictureFile(message);
}

struct IconEntry {
    int width; // as the directory says (0 stands for 256)
    int height;
    int bitCount;
    qsizetype offset;
    qsizetype size;
};

// The caller must supply all 16 bytes of the entry; bytes 6–7 hold the bit count, 8–11 the data
// size and 12–15 its offset, all little-endian.
IconEntry ReadEntry(const char* p) {
    IconEntry e;
    e.width = uchar(p[0]) == 0 ? 256 : uchar(p[0]);
    e.height = uchar(p[1]) == 0 ? 256 : uchar(p[1]);
    e.bitCount = qFromLittleEndian<quint16>(p + 6);
    e.size = qFromLittleEndian<quint32>(p + 8);
    e.offset = qFromLittleEndian<quint32>(p + 12);
    return e;
}

// The largest picture of the directory; of equal sizes the deepest colours, then the first.
IconEntry ChooseEntry(QByteArrayView file) {
    if (file.size() < kDirectoryHeaderSize) {
        Refuse("Icon file is truncated (" + std::to_string(file.size()) + " bytes)");
    }
    const char* p = file.data();
    const quint16 reserved = qFromLittleEndian<quint16>(p);
    const quint16 type = qFromLittleEndian<quint16>(p + 2);
    const quint16 count = qFromLittleEndian<quint16>(p + 4);
    if (reserved != 0 || type != 1) {
        Refuse("Not an icon file");
    }
    if (count == 0) {
        Refuse("Icon file holds no pictures");
    }
    // count is at most 65535, so this cannot overflow; two entries give 6 + 2 * 16 = 38.
    const qsizetype directoryEnd = kDirectoryHeaderSize + count * kEntrySize;
    if (directoryEnd > file.size()) {
        Refuse("Icon directory is truncated (" + std::to_string(count) + " entries)");
    }
    // Zeroed, so its area is 0 and the first entry (at least 1 x 1) always replaces it; strict
    // comparisons keep the earlier entry on a full tie.
    IconEntry best{};
    for (int i = 0; i < count; ++i) {
        const IconEntry e = ReadEntry(p + kDirectoryHeaderSize + i * kEntrySize);
        // Every entry is checked, not only the chosen one; data overlapping the directory or
        // running past the end is refused, which keeps the slice in DecodeIcon in bounds.
        if (e.size == 0 || e.offset < directoryEnd || e.offset + e.size > file.size()) {
            Refuse("Icon picture " + std::to_string(i + 1) + " lies outside the file");
        }
        const long long area = static_cast<long long>(e.width) * e.height;
        const long long bestArea = static_cast<long long>(best.width) * best.height;
        if (area > bestArea || (area == bestArea && e.bitCount > best.bitCount)) {
            best = e;
        }
    }
    return best;
}

QImage DecodePng(QByteArrayView png) {
    // Check the size in the header before the PNG reader allocates anything.
    constexpr qsizetype kHeaderEnd = kPngSignatureSize + 8 + 8; // length, "IHDR", width, height
    // 24 bytes cover the signature, the first chunk's length and type, and the width and height;
    // the type sits at offset 12, width at 16, height at 20, big-endian.
    if (png.size() < kHeaderEnd || png.sliced(kPngSignatureSize + 4, 4) != "IHDR") {
        Refuse("Icon PNG picture has no header");
    }
    CheckPictureSize("Icon PNG picture",
                     qFromBigEndian<quint32>(png.data() + kPngSignatureSize + 8),
                     qFromBigEndian<quint32>(png.data() + kPngSignatureSize + 12));
    const QImage image = QImage::fromData(png, "PNG");
    if (image.isNull()) {
        Refuse("Icon PNG picture is damaged");
    }
    // ARGB32 like the bitmap path, so HasAlpha and callers see one format.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Expects 32-bit pixels; stops at the first pixel with non-zero alpha.
bool HasAlpha(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                return true;
            }
        }
    }
    return false;
}

// The AND mask: one bit per pixel, set where the icon is transparent.
void ApplyMask(QImage& image, const dib::DibLayout& layout, QByteArrayView mask) {
    // One bit per pixel padded to 4 bytes: a width of 20 needs 3 bytes, so each mask row takes 4.
    const qsizetype stride = dib::DibStride(layout.width, 1);
    for (int y = 0; y < layout.rows; ++y) {
        const auto* bits = reinterpret_cast<const uchar*>(mask.data()) + y * stride;
        auto* line =
            reinterpret_cast<QRgb*>(image.scanLine(layout.topDown ? y : layout.rows - 1 - y));
        for (int x = 0; x < layout.width; ++x) {
            // The most significant bit is the leftmost pixel: x = 9 reads byte 1, shifted right by
            // 6.
            const bool transparent = (bits[x >> 3] >> (7 - (x & 7))) & 1;
            // Keeps the colour but sets alpha to 0 or 255, overriding any alpha the decoder
            // produced.
            line[x] = transparent ? line[x] & 0x00FFFFFF : line[x] | 0xFF000000;
        }
    }
}

// A bitmap picture: the colour part (XOR bitmap) and the mask below it share one header whose
// height counts both.
QImage DecodeIconBitmap(QByteArrayView data) {
    dib::DibLayout layout = dib::ReadDibLayout(data);
    if (layout.compression != dib::kRgb && layout.compression != dib::kBitFields) {
        Refuse("Icon bitmap is compressed (" + std::to_string(layout.compression) + ")");
    }
    // A 32 x 64 header means 32 colour rows; an odd height drops the extra row, and a height of 1
    // leaves none.
    layout.rows /= 2;
    if (layout.rows == 0) {
        Refuse("Icon bitmap has no rows");
    }
    // For 32 x 32 at 4 bits: 16 * 32 = 512 colour bytes and 4 * 32 = 128 mask bytes.
    const qsizetype colourSize = dib::DibStride(layout.width, layout.bitCount) * layout.rows;
    const qsizetype maskSize = dib::DibStride(layout.width, 1) * layout.rows;
    // An icon picture has no file header, so pixels start right after the header, masks and colour
    // table.
    const QByteArrayView pixels = data.sliced(layout.headerEnd);
    if (pixels.size() < colourSize) {
        Refuse("Icon bitmap is truncated");
    }
    // Limited to the colour part so the decoder never reads mask bytes as pixels.
    QImage image = dib::DecodeDibBits(layout, pixels.first(colourSize), true);
    // 32-bit pictures carry their own alpha; older ones (or 32-bit ones whose alpha is all
    // zero) rely on the mask.
    if (layout.bitCount == 32 && HasAlpha(image)) {
        return image;
    }
    // The mask is required only when it is used.
    if (pixels.size() < colourSize + maskSize) {
        Refuse("Icon bitmap has no transparency mask");
    }
    ApplyMask(image, layout, pixels.sliced(colourSize, maskSize));
    return image;
}

} // namespace

QImage DecodeIcon(const QByteArray& file) {
    const IconEntry entry = ChooseEntry(file);
    // In bounds because ChooseEntry checked offset and size against the file.
    const QByteArrayView data = QByteArrayView(file).sliced(entry.offset, entry.size);
    if (data.size() >= kPngSignatureSize &&
        data.first(kPngSignatureSize) == QByteArrayView(kPngSignature, kPngSignatureSize)) {
        return DecodePng(data);
    }
    return DecodeIconBitmap(data);
}

} // namespace ov
