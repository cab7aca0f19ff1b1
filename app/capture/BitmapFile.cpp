#include "BitmapFile.h"

#include <QtEndian>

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
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const quint32 rowBytes = (quint32(width) * 3 + 3) & ~3u;
    const quint32 pixelBytes = rowBytes * quint32(height);
    constexpr quint32 kHeaderBytes = 14 + 40;

    QByteArray file(int(kHeaderBytes + pixelBytes), '\0');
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
    for (int y = height - 1; y >= 0; --y) {
        const uchar* source = rgb.constScanLine(y);
        char* row = at;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = char(source[3 * x + 2]);
            row[3 * x + 1] = char(source[3 * x + 1]);
            row[3 * x + 2] = char(source[3 * x]);
        }
        at += rowBytes;
    }
    return file;
}

} // namespace ov
