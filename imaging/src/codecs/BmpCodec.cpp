/*
 * Reads Windows bitmap files and writes 24-bit ones. ReadBmp checks the 14-byte file header and
 * the data offset, and leaves the info header, colour table and pixel checks to the dib reader. An
 * uncompressed 24-bit file comes back as Bgr24Pixels over the file's own bytes; any other kind
 * comes back decoded. DecodeBmp turns either result into a QImage. DecodeDib handles headerless
 * DIB data, and EncodeBmp24 writes both headers and the rows itself.
 */
#include "codecs/Codecs.h"

#include "codecs/DibReader.h"
#include "codecs/PictureLimits.h"
#include "core/OvErrors.h"

#include <QtEndian>

#include <limits>
#include <string>
#include <utility>

namespace ov {

namespace {

constexpr qsizetype kFileHeaderSize = 14;
constexpr qsizetype kInfoHeaderSize = 40;
// 96 dots per inch, the screen resolution the bitmaps are made at.
constexpr quint32 kPixelsPerMetre = 3780;

void Put16(char* p, quint16 v) {
    qToLittleEndian(v, p);
}
void Put32(char* p, quint32 v) {
    qToLittleEndian(v, p);
}

} // namespace

Bgr24Pixels::Bgr24Pixels(QByteArray file, qsizetype offset, int width, int height, bool topDown)
    : file_(std::move(file)), width_(width), height_(height) {
    const qsizetype stride = dib::DibStride(width, 24);
    const auto* pixels = reinterpret_cast<const uchar*>(file_.constData()) + offset;
    // Bottom-up files store the top row last, so first_ starts at the last stored row and step_ is
    // negative: width 2, height 3 gives stride 8, first_ at pixels + 16 and step_ -8.
    first_ = topDown ? pixels : pixels + stride * (height - 1);
    step_ = topDown ? stride : -stride;
}

QImage Bgr24Pixels::ToImage() const {
    QImage image = AllocatePicture("Bitmap", width_, height_, QImage::Format_RGB32);
    for (int y = 0; y < height_; ++y) {
        dib::DecodeBgr24Row(row(y), reinterpret_cast<QRgb*>(image.scanLine(y)), width_);
    }
    return image;
}

std::variant<QImage, Bgr24Pixels> ReadBmp(const QByteArray& file) {
    if (file.size() < kFileHeaderSize) {
        throw EPictureFile("Bitmap file is truncated (" + std::to_string(file.size()) + " bytes)");
    }
    if (file[0] != 'B' || file[1] != 'M') {
        throw EPictureFile("Not a bitmap file");
    }
    const QByteArrayView dib = QByteArrayView(file).sliced(kFileHeaderSize);
    const dib::DibLayout layout = dib::ReadDibLayout(dib);
    // The data offset sits at byte 10 of the file header, which the size check above guarantees is
    // present.
    const quint32 offset = qFromLittleEndian<quint32>(file.constData() + 10);
    // The comparison is done in 64 bits so that a huge offset is never narrowed to fit the file's
    // size type.
    if (offset >= quint64(file.size())) {
        throw EPictureFile("Bitmap data offset " + std::to_string(offset) +
                           " lies outside the file (" + std::to_string(file.size()) + " bytes)");
    }
    // paletteStart counts from the start of the DIB, so the file header is added to find where the
    // header and any mask fields end.
    if (offset < kFileHeaderSize + layout.paletteStart) {
        throw EPictureFile("Bitmap data offset " + std::to_string(offset) +
                           " points into the header");
    }
    // Both offset checks above keep this slice inside dib: the offset is at least 14 and below the
    // file's size.
    const QByteArrayView bits = dib.sliced(offset - kFileHeaderSize);
    if (layout.bitCount == 24 && layout.compression == dib::kRgb) {
        dib::CheckPixelData(layout, bits);
        // The file is passed by value; per Codecs.h the bytes are shared rather than copied.
        return Bgr24Pixels(file, offset, layout.width, layout.rows, layout.topDown);
    }
    // false asks for opaque Format_RGB32 without alpha.
    return dib::DecodeDibBits(layout, bits, false);
}

QImage DecodeBmp(const QByteArray& file) {
    auto content = ReadBmp(file);
    if (auto* pixels = std::get_if<Bgr24Pixels>(&content)) {
        return pixels->ToImage();
    }
    return std::get<QImage>(std::move(content));
}

QImage DecodeDib(const QByteArray& data) {
    const QByteArrayView dib(data);
    const dib::DibLayout layout = dib::ReadDibLayout(dib);
    // Headerless data has no offset field, so the bits are taken straight after the colour table.
    return dib::DecodeDibBits(layout, dib.sliced(layout.headerEnd), false);
}

QByteArray EncodeBmp24(const QImage& image) {
    const QImage source = image.format() == QImage::Format_RGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    const int width = source.width();
    const int height = source.height();
    // Rows are padded to four bytes: width 5 needs 15 bytes and gets 16.
    const qsizetype stride = (qsizetype(width) * 3 + 3) / 4 * 4;
    const qsizetype pixelBytes = stride * height;
    const qsizetype fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    // The file size must fit the 32-bit header field: 65535 x 65535 needs about 12.9 GB and is
    // refused.
    if (width > kMaxPictureSide || height > kMaxPictureSide ||
        fileSize > std::numeric_limits<quint32>::max()) {
        throw EPictureFile("Picture is too large for a bitmap file (" + std::to_string(width) +
                           " x " + std::to_string(height) + " pixels)");
    }

    // The zero fill leaves the row padding and the unset header fields, such as colours used, at
    // zero.
    QByteArray file(fileSize, '\0');
    char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, quint32(fileSize));
    Put32(p + 10, quint32(kFileHeaderSize + kInfoHeaderSize));
    char* info = p + kFileHeaderSize;
    Put32(info, kInfoHeaderSize);
    Put32(info + 4, quint32(width));
    Put32(info + 8, quint32(height)); // positive: bottom-up
    Put16(info + 12, 1);              // planes
    Put16(info + 14, 24);             // bits per pixel
    Put32(info + 16, dib::kRgb);
    Put32(info + 20, quint32(pixelBytes));
    Put32(info + 24, kPixelsPerMetre);
    Put32(info + 28, kPixelsPerMetre);

    auto* out = reinterpret_cast<uchar*>(info + kInfoHeaderSize);
    // The bottom row of the picture is written first.
    for (int y = height - 1; y >= 0; --y, out += stride) {
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* dst = out;
        for (int x = 0; x < width; ++x, dst += 3) {
            dst[0] = uchar(qBlue(src[x]));
            dst[1] = uchar(qGreen(src[x]));
            dst[2] = uchar(qRed(src[x]));
        }
    }
    return file;
}

} // namespace ov
