// Bitmap decoding and encoding: files another program wrote, hand-made files for what it
// does not write (RLE4, offsets, top-down rows), and round trips through the encoder.

#include "codecs/Codecs.h"

#include "codec_test_support.h"
#include "core/OvErrors.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace ov {
namespace {

using test::Bytes;

// One fixture file with its expected width and height, and the colour function its picture was
// drawn from. The colour function is passed to MakeImage to build the expected image.
struct FixtureCase {
    const char* file;
    int width;
    int height;
    QRgb (*colour)(int, int);
};

// gtest prints a parameter through this, so failures name the file instead of dumping the struct's
// bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class BmpFixture : public ::testing::TestWithParam<FixtureCase> {};

// Every depth, including 1-bit, RLE and 32-bit files, must decode to Format_RGB32. FirstDifference
// returns an empty string on a match, so a failure prints the first differing pixel.
TEST_P(BmpFixture, DecodesEveryPixel) {
    const FixtureCase& c = GetParam();
    const QImage image = DecodeBmp(test::Fixture(c.file));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(test::FirstDifference(image, test::MakeImage(c.width, c.height, c.colour)),
              QString());
}

// Test names take the file name up to its first dot, so "ramp_rle8.bmp" runs as
// Depths/BmpFixture.DecodesEveryPixel/ramp_rle8. File stems must therefore stay unique.
INSTANTIATE_TEST_SUITE_P(Depths, BmpFixture,
                         ::testing::Values(FixtureCase{"mono1.bmp", 13, 7, test::MonoColour},
                                           FixtureCase{"pal4.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"core4.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"ramp_pal8.bmp", 20, 3, test::RampColour},
                                           FixtureCase{"ramp_rle8.bmp", 20, 3, test::RampColour},
                                           FixtureCase{"rle8.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"rgb555.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"rgb565.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"rgb24.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"core24.bmp", 13, 7, test::PatternColour},
                                           FixtureCase{"argb32.bmp", 13, 7, test::PatternColour}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

TEST(BmpDecode, TopDownRowsGiveTheSamePicture) {
    QByteArray file = test::Fixture("rgb24.bmp");
    // Byte 10 is the file header's pixel offset; byte 22 is the info header's height (14 + 8).
    const int offset = qFromLittleEndian<qint32>(file.constData() + 10);
    const int height = qFromLittleEndian<qint32>(file.constData() + 22);
    // Rows are padded to a multiple of 4 bytes: 13 pixels × 3 = 39, rounded up to 40.
    const int stride = (13 * 3 + 3) / 4 * 4;
    // Row order is reversed into a copy, reading from the untouched original so no row is
    // overwritten before it is read.
    QByteArray flipped = file;
    for (int row = 0; row < height; ++row) {
        flipped.replace(offset + row * stride, stride,
                        file.mid(offset + (height - 1 - row) * stride, stride));
    }
    // A negative height marks top-down rows. The cast stores the two's-complement bits of -7.
    test::Put32(flipped, 22, std::uint32_t(-height));
    EXPECT_EQ(
        test::FirstDifference(DecodeBmp(flipped), test::MakeImage(13, 7, test::PatternColour)),
        QString());
}

TEST(BmpDecode, DibWithoutFileHeaderFindsItsPixelsAfterTheColourTable) {
    // Dropping the 14-byte file header leaves a bare DIB with no pixel offset. The decoder must
    // find the pixels right after the colour table, for both the 40-byte info header and the core
    // header of core4.bmp.
    for (const char* name : {"pal4.bmp", "core4.bmp", "ramp_pal8.bmp"}) {
        SCOPED_TRACE(name);
        const QByteArray file = test::Fixture(name);
        EXPECT_EQ(test::FirstDifference(DecodeDib(file.mid(14)), DecodeBmp(file)), QString());
    }
}

TEST(BmpDecode, BitFieldMasksAfterAnInfoHeader) {
    // 565 masks follow the 40-byte header; a DIB's pixels come after them.
    const QByteArray dib = Bytes()
                               .raw(test::InfoHeader(3, 1, 16, 3))
                               .u32(0xF800)
                               .u32(0x07E0)
                               .u32(0x001F)
                               .u16(0xF800) // red
                               .u16(0x07E0) // green
                               .u16(0x0410) // half green, half blue
                               .zeros(2);
    const QImage image = DecodeDib(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    // The third pixel's 0x0410 holds green 32 of 63 and blue 16 of 31. Each is scaled as value ×
    // 255 / max with integer division, giving 129 and 131.
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 32 * 255 / 63, 16 * 255 / 31));
    // In the file, pixels start 52 bytes into the dib: 40 header bytes plus three 4-byte masks.
    // Decoding the file must give the same picture.
    EXPECT_EQ(test::FirstDifference(DecodeBmp(test::BmpFile(dib, 52)), image), QString());
}

TEST(BmpDecode, SixteenBitsWithoutMasksAre555) {
    // 5-5-5 layout: 0x7C00 is full red only, and 0x03FF fills green and blue, giving cyan. Two
    // pixels make 4 bytes, so no padding is needed.
    const QByteArray dib = Bytes().raw(test::InfoHeader(2, 1, 16)).u16(0x7C00).u16(0x03FF).data();
    const QImage image = DecodeDib(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 255));
}

TEST(BmpDecode, ThirtyTwoBitsIgnoreTheFourthByte) {
    // Stored little-endian as B, G, R, X. The 0x80 in the top byte of the second pixel must not
    // show up as alpha or colour.
    const QByteArray dib =
        Bytes().raw(test::InfoHeader(2, 1, 32)).u32(0x00123456).u32(0x80ABCDEF).data();
    const QImage image = DecodeDib(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0xAB, 0xCD, 0xEF));
}

TEST(BmpDecode, IndicesPastTheColourTableAreBlack) {
    // Colours used is 2, so the table has two entries. The first, 0x0000FF, is blue because table
    // entries are B, G, R, 0. Index 200 lies past the table, and the zero byte pads the 3-byte row
    // to 4.
    const QByteArray dib = Bytes()
                               .raw(test::InfoHeader(3, 1, 8, 0, 2))
                               .u32(0x0000FF)
                               .u32(0x00FF00)
                               .u8(0)
                               .u8(1)
                               .u8(200)
                               .zeros(1);
    const QImage image = DecodeDib(dib);
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));
}

// Gives each index 0..15 its own colour, e.g. 6 → (96, 0, 159), so a wrong index is visible in the
// output.
QRgb Grey16(int index) {
    return qRgb(index * 16, 0, 255 - index * 16);
}

TEST(BmpDecode, Rle4RunsLiteralsOffsetsAndSkippedPixels) {
    Bytes dib;
    // 8 wide, 3 high, 4 bits per pixel, compression 2 (RLE4). Colours used stays 0, so 16 table
    // entries follow.
    dib.raw(test::InfoHeader(8, 3, 4, 2));
    for (int i = 0; i < 16; ++i) {
        // The mask clears the alpha byte, so each table entry's fourth byte is 0.
        dib.u32(Grey16(i) & 0xFFFFFF);
    }
    // 40 header bytes plus 16 × 4 table bytes = 104, the dib offset at which the codes begin.
    const int bitsOffset = int(dib.data().size());
    // Rows are coded bottom-up, so the first row coded is image row 2. A run alternates the two
    // nibbles of its byte. The delta (2, 1) starts at x = 0 of the middle row after the end-of-row
    // code, so it lands at x = 2 of the top row. Literals are padded to a whole number of 16-bit
    // words.
    dib.u8({5, 0x12})                    // bottom row: 1 2 1 2 1
        .u8({0, 3, 0x34, 0x50})          //   literal 3 4 5
        .u8({0, 0})                      // end of row
        .u8({0, 2, 2, 1})                // skip the middle row, to x = 2 of the top row
        .u8({0, 5, 0x67, 0x89, 0xA0, 0}) // literal 6 7 8 9 10, padded
        .u8({0, 1});                     // end of bitmap
    const QRgb k = qRgb(0, 0, 0);
    // Indexed top to bottom as QImage stores it. Pixels no code reaches are expected to be black.
    const QRgb expected[3][8] = {
        {k, k, Grey16(6), Grey16(7), Grey16(8), Grey16(9), Grey16(10), k},
        {k, k, k, k, k, k, k, k},
        {Grey16(1), Grey16(2), Grey16(1), Grey16(2), Grey16(1), Grey16(3), Grey16(4), Grey16(5)},
    };
    const QImage image = DecodeBmp(test::BmpFile(dib, bitsOffset));
    // Stops before the loops if the size is wrong, so pixel() is never called outside the image.
    ASSERT_EQ(image.size(), QSize(8, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << ", " << y;
        }
    }
}

TEST(BmpDecode, Rle8OddLiteralIsPaddedAndMissingEndOfBitmapIsTolerated) {
    Bytes dib;
    // 5 wide, 2 high, 8 bits, compression 1 (RLE8), 8 table entries.
    dib.raw(test::InfoHeader(5, 2, 8, 1, 8));
    for (int i = 0; i < 8; ++i) {
        dib.u32(Grey16(i) & 0xFFFFFF);
    }
    const int bitsOffset = int(dib.data().size());
    // A 3-byte literal gets one pad byte to keep the codes word-aligned. The data ends without the
    // end-of-bitmap code, and decoding must still succeed, leaving the unwritten top-row pixels
    // black.
    dib.u8({2, 7})              // bottom row: 7 7
        .u8({0, 3, 1, 2, 3, 0}) //   literal 1 2 3, padded
        .u8({0, 0})             // end of row
        .u8({1, 4})             // top row: 4, the rest skipped
        .u8({0, 0});            // end of row; no end-of-bitmap code
    const QImage image = DecodeBmp(test::BmpFile(dib, bitsOffset));
    const QRgb k = qRgb(0, 0, 0);
    const QRgb expected[2][5] = {{Grey16(4), k, k, k, k},
                                 {Grey16(7), Grey16(7), Grey16(1), Grey16(2), Grey16(3)}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(image.pixel(x, y), expected[y][x]) << x << ", " << y;
        }
    }
}

TEST(BmpDecode, RleRunsIntoTheRowPaddingAreClipped) {
    // Writers encode the padded row: the pixels past the right edge are not the picture's.
    Bytes dib;
    // Index 0 is red (0xFF0000) and index 1 is green.
    dib.raw(test::InfoHeader(3, 1, 8, 1, 2)).u32(0xFF0000).u32(0x00FF00);
    const int bitsOffset = int(dib.data().size());
    // The run paints x = 0 and 1 green and the literal starts at x = 2. Its third pixel would land
    // at x = 3 of a 3-wide row and must be dropped rather than refused.
    dib.u8({2, 1})              // 1 1
        .u8({0, 3, 0, 0, 0, 0}) // literal 0 0 0 (padded): one pixel past the edge
        .u8({0, 0})             // end of row
        .u8({0, 1});            // end of bitmap
    const QImage image = DecodeBmp(test::BmpFile(dib, bitsOffset));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(255, 0, 0));
}

// Each pixel gets a different colour in each channel, so swapped rows, mirrored columns or swapped
// channels all show up.
QRgb Scrambled(int x, int y) {
    return qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 91) & 255, (x * 123 + y * 7) & 255);
}

TEST(BmpEncode, RoundTripsEveryRowPadding) {
    // Widths 1 to 4 give row padding of 3, 2, 1 and 0 bytes (width × 3 mod 4 is 3, 2, 1, 0).
    // Heights 1 and 3 check that rows stay apart.
    for (int width : {1, 2, 3, 4, 5, 7, 13}) {
        for (int height : {1, 3}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            const QImage picture = test::MakeImage(width, height, Scrambled);
            const QByteArray file = EncodeBmp24(picture);
            const int stride = (width * 3 + 3) / 4 * 4;
            // 54 = 14-byte file header + 40-byte info header, with no colour table. Width 5 has a
            // 15-byte row padded to 16, so 5 × 3 gives 54 + 48 = 102.
            ASSERT_EQ(file.size(), 54 + stride * height);
            EXPECT_TRUE(file.startsWith("BM"));
            // Byte 2 is the total file size and byte 10 the pixel offset. Byte 22 is the height,
            // positive here because the encoder writes bottom-up rows, and byte 28 is the bit
            // count.
            EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size()));
            EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 10), 54u);
            EXPECT_EQ(qFromLittleEndian<qint32>(file.constData() + 22), height); // bottom-up
            EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), 24);
            EXPECT_EQ(test::FirstDifference(DecodeBmp(file), picture), QString());
        }
    }
}

TEST(BmpEncode, AnotherReaderSeesTheSamePixels) {
    const QImage picture = test::MakeImage(7, 5, Scrambled);
    // The convert program reads the BMP from stdin and writes binary PPM to stdout. RunTool fails
    // the test if the program cannot be started or exits with an error.
    const QByteArray ppm =
        test::RunTool("convert", {"bmp:-", "-depth", "8", "ppm:-"}, EncodeBmp24(picture));
    // PPM header for 7 × 5 with maxval 255, followed by R, G, B bytes row by row from the top.
    const QByteArray header = "P6\n7 5\n255\n";
    ASSERT_TRUE(ppm.startsWith(header)) << ppm.left(20).toStdString();
    ASSERT_EQ(ppm.size(), header.size() + 7 * 5 * 3);
    const auto* p = reinterpret_cast<const uchar*>(ppm.constData() + header.size());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x, p += 3) {
            EXPECT_EQ(qRgb(p[0], p[1], p[2]), Scrambled(x, y)) << x << ", " << y;
        }
    }
}

TEST(BmpEncode, ConvertsOtherPixelFormats) {
    // A 3-byte-per-pixel format that is not RGB32 must still be encoded with the right colours.
    QImage picture(2, 1, QImage::Format_RGB888);
    picture.setPixel(0, 0, qRgb(10, 20, 30));
    picture.setPixel(1, 0, qRgb(40, 50, 60));
    const QImage decoded = DecodeBmp(EncodeBmp24(picture));
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(decoded.pixel(1, 0), qRgb(40, 50, 60));
}

TEST(BmpEncode, EmptyPictureGivesAHeaderOnlyFileThatDecodingRefuses) {
    // A null QImage has no pixels, so only the two headers are written. Decoding must then throw
    // EPictureFile instead of returning an empty image.
    const QByteArray file = EncodeBmp24(QImage());
    EXPECT_EQ(file.size(), 54);
    EXPECT_THROW(DecodeBmp(file), EPictureFile);
}

} // namespace
} // namespace ov
