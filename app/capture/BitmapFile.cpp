#include "BitmapFile.h"

#include <QtEndian>

#include <cstring>

namespace ov {

namespace {

void Put16(char*& at, quint16 value) {
    qToLittleEndian(value, at);
    at += 2;
}

void Put32(char*& at, quint32 value) {
    qToLittleEndian(value, at);
    at += 4;
}

} // namespace

QByteArray FrameToBmp24(const QImage& image) {
    // Pictures come as 32-bit (the test pattern) or RGB24 (cameras): those are copied straight
    // into the file's blue-green-red rows; anything else is converted first.
    const bool direct = image.format() == QImage::Format_RGB32 ||
                        image.format() == QImage::Format_ARGB32 ||
                        image.format() == QImage::Format_RGB888;
    const QImage source = direct ? image : image.convertToFormat(QImage::Format_RGB888);
    const int width = source.width();
    const int height = source.height();
    const quint32 rowBytes = (quint32(width) * 3 + 3) & ~3u;
    const quint32 pixelBytes = rowBytes * quint32(height);
    constexpr quint32 kHeaderBytes = 14 + 40;

    QByteArray file(int(kHeaderBytes + pixelBytes), Qt::Uninitialized);
    char* at = file.data();
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, kHeaderBytes + pixelBytes);
    Put32(at, 0); // reserved
    Put32(at, kHeaderBytes);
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
    const bool wide = source.format() != QImage::Format_RGB888;
    for (int y = height - 1; y >= 0; --y) {
        auto* row = reinterpret_cast<uchar*>(at);
        if (wide) {
            const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uchar(qBlue(pixels[x]));
                row[3 * x + 1] = uchar(qGreen(pixels[x]));
                row[3 * x + 2] = uchar(qRed(pixels[x]));
            }
        } else {
            const uchar* pixels = source.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = pixels[3 * x + 2];
                row[3 * x + 1] = pixels[3 * x + 1];
                row[3 * x + 2] = pixels[3 * x];
            }
        }
        std::memset(row + 3 * width, 0, rowBytes - quint32(width) * 3);
        at += rowBytes;
    }
    return file;
}

} // namespace ov
