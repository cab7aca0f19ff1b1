/*
 * Shared helpers for the codec tests. Expected pictures come from a colour function passed to
 * MakeImage, and FirstDifference compares them with decoded output. Hand-made files are built with
 * the chained Bytes writer, wrapped by InfoHeader and BmpFile, and existing files are patched in
 * place with Put16, Put32 or JpegWithSize. Helpers that cannot do their job report through
 * ADD_FAILURE and return an empty or unchanged array, so the calling test goes on and fails on
 * that result.
 */
#include "codec_test_support.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace ov::test {

// OV_TEST_DATA_DIR is a string literal joined to "/codecs/" at compile time. A missing file marks
// the test failed but still returns an empty array, which decoders are expected to refuse.
QByteArray Fixture(const QString& name) {
    QFile file(QStringLiteral(OV_TEST_DATA_DIR "/codecs/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return file.readAll();
}

// Four blocks split at x = 5 and y = 3, with a black corner from (10, 5) on. On 13 x 7, (2, 1) is
// red, (7, 1) is blue, (2, 4) is green, (7, 4) is white and (11, 6) is black.
QRgb PatternColour(int x, int y) {
    if (x >= 10 && y >= 5) {
        return qRgb(0, 0, 0);
    }
    if (x < 5) {
        return y < 3 ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
    }
    return y < 3 ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
}

// Across 20 columns, red rises 0, 12, ..., 228 while blue falls 255 to 27. Green is 0, 100 or 200
// for the three rows.
QRgb RampColour(int x, int y) {
    return qRgb(x * 12, y * 100, 255 - x * 12);
}

// White where exactly one of x < 5 and y < 3 holds: (6, 1) is white, while (1, 1) and (6, 4) are
// black.
QRgb MonoColour(int x, int y) {
    return (x < 5) != (y < 3) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

// Format_RGB32, the same format the bitmap tests expect from the decoder, so pixels compare
// directly.
QImage MakeImage(int width, int height, QRgb (*colour)(int, int)) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, colour(x, y));
        }
    }
    return image;
}

// Sizes are checked first, so pixel() is never called out of range. Pixels are then scanned row by
// row, and only the first mismatch is reported, to keep a failure to one line. QRgb includes
// alpha, so differing alpha counts as a difference.
QString FirstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1 x %2 != %3 x %4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (a != e) {
                return QStringLiteral("(%1, %2) 0x%3 != 0x%4")
                    .arg(x)
                    .arg(y)
                    .arg(a, 8, 16, QLatin1Char('0'))
                    .arg(e, 8, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}

// All input is written and the write channel closed before waiting, so the tool sees end of input.
// A crash or a non-zero exit code fails the test with the tool's stderr. The test also needs the
// program on PATH.
QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

// Walks JPEG segments from just after the two-byte SOI. Each length is big-endian and counts its
// own two bytes, so the next marker sits at p + 2 + length. In a SOF0 to SOF2 frame header,
// precision is at p + 4, height at p + 5..6 and width at p + 7..8, all big-endian. Requiring p + 9
// <= size keeps every byte up to p + 8 inside the file.
QByteArray JpegWithSize(QByteArray file, unsigned width, unsigned height) {
    // The segments after SOI, up to the frame header (baseline, extended or progressive).
    for (qsizetype p = 2; p + 9 <= file.size();
         p += 2 + (uchar(file[p + 2]) << 8 | uchar(file[p + 3]))) {
        const int marker = uchar(file[p + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            file[p + 5] = char(height >> 8);
            file[p + 6] = char(height);
            file[p + 7] = char(width >> 8);
            file[p + 8] = char(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

// Keeps only the low byte, so u8(0x1FF) appends 0xFF.
Bytes& Bytes::u8(unsigned v) {
    data_.append(char(v & 0xFF));
    return *this;
}
Bytes& Bytes::u8(std::initializer_list<unsigned> values) {
    for (unsigned v : values) {
        u8(v);
    }
    return *this;
}
// Low byte first: u16(0x07E0) appends E0 07.
Bytes& Bytes::u16(unsigned v) {
    return u8(v).u8(v >> 8);
}
// Low half first, so u32(0x00123456) appends 56 34 12 00.
Bytes& Bytes::u32(std::uint32_t v) {
    return u16(v & 0xFFFF).u16(v >> 16);
}
Bytes& Bytes::raw(const QByteArray& data) {
    data_.append(data);
    return *this;
}
Bytes& Bytes::zeros(int count) {
    data_.append(count, '\0');
    return *this;
}

// Fields in BITMAPINFOHEADER order: size 40, width, height, one plane, bit count, compression,
// then image size and both resolutions as 0, colours used, and important colours 0. A negative
// height keeps its two's-complement bits through the cast, which is how top-down rows are written.
QByteArray InfoHeader(std::int32_t width, std::int32_t height, int bitCount,
                      std::uint32_t compression, std::uint32_t colorsUsed) {
    return Bytes()
        .u32(40)
        .u32(std::uint32_t(width))
        .u32(std::uint32_t(height))
        .u16(1)
        .u16(unsigned(bitCount))
        .u32(compression)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(colorsUsed)
        .u32(0);
}

// "BM", total size, a zero reserved field, then the pixel offset. The offset counts from the start
// of the file, so the 14-byte file header is added: a dib with a 40-byte header and two table
// entries, bitsOffset 48, gives 62.
QByteArray BmpFile(const QByteArray& dib, int bitsOffset) {
    return Bytes()
        .u8('B')
        .u8('M')
        .u32(std::uint32_t(14 + dib.size()))
        .u32(0)
        .u32(std::uint32_t(14 + bitsOffset))
        .raw(dib);
}

// Writes in place. The caller must leave room for 2 bytes at offset (4 for Put32), since nothing
// is checked here.
void Put16(QByteArray& data, int offset, unsigned v) {
    qToLittleEndian<quint16>(quint16(v), data.data() + offset);
}
void Put32(QByteArray& data, int offset, std::uint32_t v) {
    qToLittleEndian<quint32>(v, data.data() + offset);
}

} // namespace ov::test
