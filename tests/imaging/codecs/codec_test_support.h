#pragma once

// Helpers shared by the codec tests: fixtures, the pictures they hold, and little-endian
// builders for hand-made bitmap and icon files.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

namespace ov::test {

// A file of tests/data/codecs.
QByteArray Fixture(const QString& name);

// The pictures the fixtures were made from (see tests/data/codecs/README.md).
QRgb PatternColour(int x, int y); // 13 x 7
QRgb RampColour(int x, int y);    // 20 x 3
QRgb MonoColour(int x, int y);    // 13 x 7
QImage MakeImage(int width, int height, QRgb (*colour)(int, int));

// First differing pixel as "(x, y) 0xAARRGGBB != 0xAARRGGBB", or empty when equal.
QString FirstDifference(const QImage& actual, const QImage& expected);

// Runs a program with the given input on stdin; returns its stdout, fails the test otherwise.
QByteArray RunTool(const QString& program, const QStringList& arguments,
                   const QByteArray& input = {});

// Little-endian byte writer.
class Bytes {
public:
    Bytes& u8(unsigned v);
    Bytes& u8(std::initializer_list<unsigned> values);
    Bytes& u16(unsigned v);
    Bytes& u32(std::uint32_t v);
    Bytes& raw(const QByteArray& data);
    Bytes& zeros(int count);
    const QByteArray& data() const { return data_; }
    operator QByteArray() const { return data_; }

private:
    QByteArray data_;
};

// A BITMAPINFOHEADER (40 bytes).
QByteArray InfoHeader(std::int32_t width, std::int32_t height, int bitCount,
                      std::uint32_t compression = 0, std::uint32_t colorsUsed = 0);
// A bitmap file: file header, then dib; the pixels start at dib offset bitsOffset.
QByteArray BmpFile(const QByteArray& dib, int bitsOffset);

// The JPEG file with its frame header's width and height replaced.
QByteArray JpegWithSize(QByteArray file, unsigned width, unsigned height);

// Writers that patch a little-endian field of an existing file.
void Put16(QByteArray& data, int offset, unsigned v);
void Put32(QByteArray& data, int offset, std::uint32_t v);

} // namespace ov::test
