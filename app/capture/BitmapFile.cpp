#include "capture/BitmapFile.h"

#include <QtEndian>

#include <cstring>

namespace ov {

namespace {

constexpr qsizetype kHeaderBytes = 14 + 40;

void Put16(char*& at, quint16 value) {
    qToLittleEndian(value, at);
    at += 2;
}

void Put32(char*& at, quint32 value) {
    qToLittleEndian(value, at);
    at += 4;
}

void PutHeaders(char* at, int width, int height, quint32 pixelBytes) {
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, quint32(kHeaderBytes) + pixelBytes);
    Put32(at, 0); // reserved
    Put32(at, quint32(kHeaderBytes));
    Put32(at, 40);
    Put32(at, quint32(width));
    Put32(at, quint32(height)); // positive: bottom row first
    Put16(at, 1);               // planes
    Put16(at, 24);              // bits per pixel
    Put32(at, 0);               // no compression
    Put32(at, pixelBytes);
    Put32(at, 0); // resolution not given
    Put32(at, 0);
    Put32(at, 0); // no colour table
    Put32(at, 0);
}

// 32-bit pixels (0xAARRGGBB) to blue-green-red bytes.
void PackRgb32(const QRgb* src, uchar* dst, int count) {
    int x = 0;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // Four pixels into three 32-bit words, B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3: a few
        // shifts per pixel instead of three byte stores.
        for (; x + 4 <= count; x += 4, dst += 12) {
            const quint32 p0 = src[x];
            const quint32 p1 = src[x + 1];
            const quint32 p2 = src[x + 2];
            const quint32 p3 = src[x + 3];
            const quint32 w0 = (p0 & 0xFFFFFF) | (p1 << 24);
            const quint32 w1 = ((p1 >> 8) & 0xFFFF) | (p2 << 16);
            const quint32 w2 = ((p2 >> 16) & 0xFF) | (p3 << 8);
            std::memcpy(dst, &w0, 4);
            std::memcpy(dst + 4, &w1, 4);
            std::memcpy(dst + 8, &w2, 4);
        }
    }
    for (; x < count; ++x, dst += 3) {
        dst[0] = uchar(qBlue(src[x]));
        dst[1] = uchar(qGreen(src[x]));
        dst[2] = uchar(qRed(src[x]));
    }
}

// Red-green-blue bytes (as cameras deliver them) to blue-green-red bytes.
void PackRgb888(const uchar* src, uchar* dst, int count) {
    for (int x = 0; x < count; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
    }
}

} // namespace

QByteArray FrameToBmp24(const QImage& image) {
    BitmapFileImage file;
    file.Assign(image);
    return file.bytes();
}

void BitmapFileImage::Assign(const QImage& image) {
    // Pictures come as 32-bit (the test pattern) or RGB24 (cameras): those are copied straight
    // into the file's blue-green-red rows; anything else is converted first.
    const bool direct = image.format() == QImage::Format_RGB32 ||
                        image.format() == QImage::Format_ARGB32 ||
                        image.format() == QImage::Format_RGB888;
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_RGB888);
    const int width = source.width();
    const int height = source.height();
    if (source.size() != size_) {
        size_ = source.size();
        stride_ = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
        const qsizetype pixelBytes = stride_ * height;
        file_ = QByteArray(kHeaderBytes + pixelBytes, Qt::Uninitialized);
        PutHeaders(file_.data(), width, height, quint32(pixelBytes));
        // The padding at the end of each row is never written again.
        const qsizetype padding = stride_ - qsizetype(width) * 3;
        for (int y = 0; y < height; ++y)
            std::memset(row(y) + stride_ - padding, 0, std::size_t(padding));
    }
    const bool wide = source.format() != QImage::Format_RGB888;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uchar*>(row(y));
        if (wide)
            PackRgb32(reinterpret_cast<const QRgb*>(source.constScanLine(y)), out, width);
        else
            PackRgb888(source.constScanLine(y), out, width);
    }
}

void BitmapFileImage::Update(const QImage& image, const QRegion& region) {
    const QRect bounds(QPoint(0, 0), size_);
    for (const QRect& rect : region) {
        const QRect part = rect & bounds;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + part.left();
            PackRgb32(in, reinterpret_cast<uchar*>(row(y)) + 3 * part.left(), part.width());
        }
    }
}

char* BitmapFileImage::row(int y) {
    return file_.data() + kHeaderBytes + stride_ * (size_.height() - 1 - y);
}

} // namespace ov
