// Damaged, truncated and hostile files: every decoder refuses them with EPictureFile and a
// message that says what is wrong, before allocating anything a header asks for.

#include "codecs/Codecs.h"

#include "codec_test_support.h"
#include "core/OvErrors.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <functional>

namespace ov {
namespace {

using test::Bytes;
using test::Put16;
using test::Put32;

// Chooses the entry point a case feeds. JpegHeader only reads the frame header, while Jpeg decodes
// the whole file, so some damaged JPEGs are checked at both stages.
enum class Decoder { Bmp, Dib, JpegHeader, Jpeg, Icon };

struct DamagedCase {
    const char* name;
    Decoder decoder;
    // Builds the input when the test runs, so a missing fixture is reported inside the case that
    // needs it.
    std::function<QByteArray()> make;
    const char* message; // a part of the expected message
};

// Results are discarded; only whether and what the call throws matters.
void Decode(Decoder decoder, const QByteArray& data) {
    switch (decoder) {
    case Decoder::Bmp:
        DecodeBmp(data);
        break;
    case Decoder::Dib:
        DecodeDib(data);
        break;
    case Decoder::JpegHeader:
        ReadJpegHeader(data);
        break;
    case Decoder::Jpeg:
        DecodeJpeg(data);
        break;
    case Decoder::Icon:
        DecodeIcon(data);
        break;
    }
}

// Lets gtest show the case name in failures instead of the struct's bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

// Returning normally hits FAIL, and any exception other than EPictureFile escapes and fails the
// test. The message only has to contain the case's text, so surrounding wording may change.
TEST_P(DamagedInput, IsRefusedWithAClearMessage) {
    const DamagedCase& c = GetParam();
    try {
        Decode(c.decoder, c.make());
        FAIL() << "accepted";
    } catch (const EPictureFile& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

// ---- Bitmaps ----

QByteArray Rgb24() {
    // 13 × 7 at 24 bits. The cases patch its pixel offset (10), header size (14), bit count (28),
    // compression (30) and colours used (46).
    return test::Fixture("rgb24.bmp");
}

// Takes the array by value and returns the patched copy, so a case can build its input in one
// expression.
QByteArray Patched(QByteArray data, int offset, std::uint32_t value) {
    Put32(data, offset, value);
    return data;
}

QByteArray Patched16(QByteArray data, int offset, unsigned value) {
    Put16(data, offset, value);
    return data;
}

// An 8-bit RLE bitmap of width x height with a two-colour table and the given codes.
QByteArray Rle8(int width, int height, const QByteArray& codes) {
    // 40 header bytes plus two 4-byte table entries make the codes start at dib offset 48, which
    // is passed as bitsOffset.
    const QByteArray dib = Bytes()
                               .raw(test::InfoHeader(width, height, 8, 1, 2))
                               .u32(0xFF0000)
                               .u32(0x00FF00)
                               .raw(codes);
    return test::BmpFile(dib, 48);
}

QByteArray Rle4(int width, int height, const QByteArray& codes) {
    // Same layout as Rle8 with 4-bit pixels and compression 2. Here the colour byte of a run packs
    // two 4-bit indices.
    const QByteArray dib = Bytes()
                               .raw(test::InfoHeader(width, height, 4, 2, 2))
                               .u32(0xFF0000)
                               .u32(0x00FF00)
                               .raw(codes);
    return test::BmpFile(dib, 48);
}

// Codes of a picture claiming 10000 x 10000 pixels that paint a little of two rows and end the
// bitmap: a file of 76 bytes that would expand to 400 MB.
QByteArray RleBombCodes(unsigned colour) {
    // colour is the raw run byte: index 1 for RLE8, or 0x10 for RLE4, alternating indices 1 and 0.
    return Bytes()
        .u8({255, colour, 255, colour, 0, 0}) // runs, end of row
        .u8({0, 2, 10, 1})                    // move right and one row up
        .u8({200, colour, 0, 1});             // a run, end of bitmap
}

// A bitmap header claiming a size, with hardly any data behind it.
QByteArray Claiming(std::int32_t width, std::int32_t height, int bitCount = 24) {
    // No colour table at these depths, so pixels start right after the 40-byte header. The 16 zero
    // bytes fall far short of any size the cases claim.
    return test::BmpFile(Bytes().raw(test::InfoHeader(width, height, bitCount)).zeros(16), 40);
}

// ---- JPEG ----

QByteArray SmallJpeg() {
    // Encoded at test time at quality 75, so the JPEG cases need no fixture file.
    QImage image(40, 24, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    return EncodeJpeg(image, 75);
}

// The small JPEG with its frame header claiming another size.
QByteArray JpegSized(unsigned width, unsigned height) {
    // Only the frame header's size fields change. The scan data still describes 40 × 24, so
    // anything past the header is wrong for the claimed size.
    return test::JpegWithSize(SmallJpeg(), width, height);
}

// ---- Icons ----

QByteArray Icon() {
    // Icon files start with a 6-byte header: reserved, type at byte 2 and picture count at byte 4.
    // 16-byte directory entries follow; within an entry, byte 8 holds the picture's size and byte
    // 12 its offset.
    return test::Fixture("halves.ico");
}
constexpr int kFirstEntry = 6; // the directory entry of the first picture

QByteArray IconWith(const QByteArray& picture) {
    // One entry, 16 × 16 at 32 bits. Offset 22 is 6 header bytes plus one 16-byte entry, so the
    // picture follows the directory directly.
    return Bytes()
        .u16(0)
        .u16(1)
        .u16(1)
        .u8(16)
        .u8(16)
        .u16(0)
        .u16(1)
        .u16(32)
        .u32(std::uint32_t(picture.size()))
        .u32(22)
        .raw(picture);
}

QByteArray PngWithSize(std::uint32_t width, std::uint32_t height) {
    // Saves a real 4 × 4 PNG and overwrites its IHDR width (bytes 16..19) and height (20..23),
    // big-endian, after the 8-byte signature and the chunk's length and type.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_ARGB32).save(&buffer, "PNG");
    for (int i = 0; i < 4; ++i) {
        // i = 0 writes the top byte (shift 24), i = 3 the lowest.
        png[16 + i] = char(width >> (24 - 8 * i));
        png[20 + i] = char(height >> (24 - 8 * i));
    }
    return png;
}

// Each row is name, decoder, input builder and expected message part. The bitmap size cases push
// one dimension past a limit, or a product such as 20000 × 20000 = 400 million, or INT32_MIN,
// whose magnitude does not fit in 32 bits. The patched offsets follow the layout noted at Rgb24.
const DamagedCase kCases[] = {
    // Bitmap files.
    {"BmpEmpty", Decoder::Bmp, [] { return QByteArray(); }, "truncated"},
    {"BmpCutInFileHeader", Decoder::Bmp, [] { return Rgb24().left(10); }, "truncated"},
    {"BmpCutInInfoHeader", Decoder::Bmp, [] { return Rgb24().left(30); }, "header is truncated"},
    {"BmpCutInColourTable", Decoder::Bmp, [] { return test::Fixture("ramp_pal8.bmp").left(300); },
     "colour table is truncated"},
    {"BmpCutInPixels", Decoder::Bmp, [] { return Rgb24().chopped(45); }, "pixel data is truncated"},
    {"BmpGarbage", Decoder::Bmp, [] { return QByteArray("This is no picture at all."); },
     "Not a bitmap file"},
    {"BmpWidthTooLarge", Decoder::Bmp, [] { return Claiming(70000, 1); }, "too large"},
    {"BmpHeightTooLarge", Decoder::Bmp, [] { return Claiming(1, -70000); }, "too large"},
    {"BmpTooManyPixels", Decoder::Bmp, [] { return Claiming(20000, 20000, 1); }, "too large"},
    {"BmpMostNegativeHeight", Decoder::Bmp, [] { return Claiming(1, INT32_MIN); }, "too large"},
    {"BmpZeroWidth", Decoder::Bmp, [] { return Claiming(0, 5); }, "no pixels"},
    {"BmpZeroHeight", Decoder::Bmp, [] { return Claiming(5, 0); }, "no pixels"},
    {"BmpNegativeWidth", Decoder::Bmp, [] { return Claiming(-5, 5); }, "no pixels"},
    {"BmpOffsetOutsideFile", Decoder::Bmp, [] { return Patched(Rgb24(), 10, 100000); },
     "lies outside the file"},
    {"BmpOffsetIntoHeader", Decoder::Bmp, [] { return Patched(Rgb24(), 10, 20); },
     "points into the header"},
    {"BmpHugeColourTable", Decoder::Bmp,
     [] { return Patched(test::Fixture("pal4.bmp"), 46, 100000); }, "colour table entries"},
    {"BmpOddDepth", Decoder::Bmp, [] { return Patched16(Rgb24(), 28, 7); },
     "Unsupported bitmap depth"},
    {"BmpZeroDepth", Decoder::Bmp, [] { return Patched16(Rgb24(), 28, 0); },
     "Unsupported bitmap depth"},
    {"BmpEmbeddedJpeg", Decoder::Bmp, [] { return Patched(Rgb24(), 30, 4); },
     "Unsupported bitmap compression"},
    {"BmpRleOnTrueColour", Decoder::Bmp, [] { return Patched(Rgb24(), 30, 1); }, "does not fit"},
    {"BmpUnknownHeaderSize", Decoder::Bmp, [] { return Patched(Rgb24(), 14, 77); }, "header size"},
    {"BmpHeaderLargerThanFile", Decoder::Bmp, [] { return Patched(Rgb24(), 14, 124).left(100); },
     "header is truncated"},
    {"Rle8PastLastRow", Decoder::Bmp,
     [] {
         // A 2 × 1 picture: the run fills the only row and the end-of-row code leaves no row for
         // the next run of 1.
         return Rle8(2, 1, Bytes().u8({2, 1, 0, 0, 1, 1}));
     },
     "past the last row"},
    {"Rle8OffsetPastPicture", Decoder::Bmp,
     [] {
         // Delta 2 right and 5 up from the bottom of a 2-row picture.
         return Rle8(4, 2, Bytes().u8({0, 2, 1, 5}));
     },
     "offset goes past the last row"},
    {"Rle4PastLastRow", Decoder::Bmp,
     [] {
         // The end-of-row code at the start moves past the only row, so the literal of three
         // nibbles has nowhere to go.
         return Rle4(3, 1, Bytes().u8({0, 0, 0, 3, 0x01, 0x10}));
     },
     "past the last row"},
    // Runs that end long before the rows they claim: refused before the picture is allocated.
    {"Rle8Bomb", Decoder::Bmp, [] { return Rle8(10000, 10000, RleBombCodes(1)); },
     "ends before the last row"},
    {"Rle4Bomb", Decoder::Bmp, [] { return Rle4(10000, 10000, RleBombCodes(0x10)); },
     "ends before the last row"},
    {"Rle8BombWithoutEnd", Decoder::Bmp,
     [] { return Rle8(10000, 10000, RleBombCodes(1).chopped(2)); }, "RLE data is truncated"},
    {"Rle8EndOfBitmapBeforeLastRow", Decoder::Bmp,
     [] {
         // Two rows are painted, then end of bitmap comes before the third row of 3.
         return Rle8(2, 3, Bytes().u8({2, 1, 0, 0, 2, 1, 0, 1}));
     },
     "ends before the last row"},
    {"Rle8FixtureEndsEarly", Decoder::Bmp,
     [] {
         // Each row of the fixture takes 8 bytes, then comes the end of bitmap: end it after
         // the fifth of its seven rows.
         return test::Fixture("rle8.bmp").chopped(18) + QByteArray("\0\1", 2);
     },
     "ends before the last row"},
    {"Rle8WithoutData", Decoder::Bmp, [] { return Rle8(4, 2, QByteArray(1, '\x02')); },
     "RLE data is truncated"},
    {"Rle8CutInLiteral", Decoder::Bmp,
     [] {
         // A literal of 6 indices with only 1 byte behind it.
         return Rle8(8, 1, Bytes().u8({0, 6, 1}));
     },
     "RLE data is truncated"},
    {"Rle8FixtureCut", Decoder::Bmp, [] { return test::Fixture("rle8.bmp").chopped(20); },
     "RLE data is truncated"},
    {"Rle4LiteralCut", Decoder::Bmp,
     [] {
         // 7 nibbles need 4 bytes, but only 1 follows.
         return Rle4(8, 1, Bytes().u8({0, 7, 0x01}));
     },
     "RLE data is truncated"},
    // Bitmaps without a file header.
    {"DibEmpty", Decoder::Dib, [] { return QByteArray(); }, "header is truncated"},
    {"DibCutInPixels", Decoder::Dib, [] { return Rgb24().mid(14).chopped(3); },
     "pixel data is truncated"},
    {"DibMasksMissing", Decoder::Dib, [] { return test::InfoHeader(2, 2, 16, 3); },
     "header is truncated"},
    {"DibCoreHeaderCut", Decoder::Dib, [] { return test::Fixture("core24.bmp").mid(14, 10); },
     "header is truncated"},
    // JPEG files.
    {"JpegEmpty", Decoder::JpegHeader, [] { return QByteArray(); }, "JPEG error #"},
    {"JpegGarbage", Decoder::JpegHeader, [] { return QByteArray(300, 'x'); }, "JPEG error #"},
    {"JpegSoiOnly", Decoder::JpegHeader, [] { return QByteArray("\xFF\xD8", 2); }, "JPEG error #"},
    {"JpegCutInHeader", Decoder::JpegHeader, [] { return SmallJpeg().left(120); }, "JPEG error #"},
    {"JpegCutInHeaderDecode", Decoder::Jpeg, [] { return SmallJpeg().left(120); }, "JPEG error #"},
    {"JpegCutInScan", Decoder::Jpeg, [] { return SmallJpeg().chopped(40); }, "JPEG error #"},
    {"JpegCutAfterScanHeader", Decoder::Jpeg,
     [] {
         const QByteArray file = SmallJpeg();
         // Keeps the SOS marker and 12 bytes after it, dropping everything after the scan header.
         return file.left(file.indexOf("\xFF\xDA") + 14);
     },
     "JPEG error #"},
    {"JpegWithoutEndMarker", Decoder::Jpeg, [] { return SmallJpeg().chopped(2); }, "JPEG error #"},
    {"JpegZeroWidth", Decoder::JpegHeader, [] { return JpegSized(0, 24); }, "JPEG error #"},
    {"JpegTooManyPixels", Decoder::JpegHeader, [] { return JpegSized(65000, 65000); }, "too large"},
    {"JpegTooManyPixelsDecode", Decoder::Jpeg, [] { return JpegSized(12000, 9000); }, "too large"},
    {"JpegTooManyScans", Decoder::Jpeg, [] { return test::Fixture("scans101.jpg"); },
     "more than 100 scans"},
    // Icon files.
    {"IconEmpty", Decoder::Icon, [] { return QByteArray(); }, "truncated"},
    {"IconGarbage", Decoder::Icon, [] { return QByteArray("garbage garbage garbage"); },
     "Not an icon file"},
    {"IconCursor", Decoder::Icon, [] { return Patched16(Icon(), 2, 2); }, "Not an icon file"},
    {"IconNoPictures", Decoder::Icon, [] { return Patched16(Icon(), 4, 0); }, "no pictures"},
    {"IconDirectoryCut", Decoder::Icon, [] { return Icon().left(20); }, "directory is truncated"},
    {"IconHugeCount", Decoder::Icon, [] { return Patched16(Icon(), 4, 0xFFFF); },
     "directory is truncated"},
    {"IconOffsetOutsideFile", Decoder::Icon,
     [] { return Patched(Icon(), kFirstEntry + 12, 0xFFFFFFF0); }, "lies outside the file"},
    {"IconSizeOutsideFile", Decoder::Icon, [] { return Patched(Icon(), kFirstEntry + 8, 100000); },
     "lies outside the file"},
    {"IconZeroSize", Decoder::Icon, [] { return Patched(Icon(), kFirstEntry + 8, 0); },
     "lies outside the file"},
    {"IconOffsetIntoDirectory", Decoder::Icon, [] { return Patched(Icon(), kFirstEntry + 12, 8); },
     "lies outside the file"},
    {"IconFileCut", Decoder::Icon, [] { return Icon().chopped(100); }, "lies outside the file"},
    {"IconBitmapWithoutMask", Decoder::Icon,
     [] {
         // Icon bitmaps count colour and mask rows together, so height 4 means 2 colour rows. Each
         // row is 2 × 3 = 6 bytes, padded to 8, so the 16 bytes hold the colour rows and nothing
         // is left for the mask.
         return IconWith(
             Bytes().raw(test::InfoHeader(2, 4, 24)).zeros(16)); // 2 rows of colour, no mask
     },
     "no transparency mask"},
    {"IconBitmapCut", Decoder::Icon,
     [] { return IconWith(Bytes().raw(test::InfoHeader(2, 4, 24)).zeros(10)); },
     "Icon bitmap is truncated"},
    {"IconBitmapCompressed", Decoder::Icon,
     [] { return IconWith(Bytes().raw(test::InfoHeader(2, 4, 8, 1, 2)).zeros(40)); }, "compressed"},
    {"IconBitmapOneRow", Decoder::Icon,
     [] { return IconWith(Bytes().raw(test::InfoHeader(2, 1, 24)).zeros(40)); }, "no rows"},
    {"IconBitmapHugeWidth", Decoder::Icon,
     [] { return IconWith(Bytes().raw(test::InfoHeader(90000, 2, 24)).zeros(40)); }, "too large"},
    {"IconPngHuge", Decoder::Icon, [] { return IconWith(PngWithSize(60000, 60000)); }, "too large"},
    {"IconPngDamaged", Decoder::Icon, [] { return IconWith(PngWithSize(4, 4).left(40)); },
     "damaged"},
    {"IconPngWithoutHeader", Decoder::Icon,
     [] { return IconWith(QByteArray("\x89PNG\r\n\x1a\n", 8)); }, "no header"},
    {"IconPictureGarbage", Decoder::Icon, [] { return IconWith(QByteArray(40, '\x07')); },
     "header size"},
};

// Case names become test names, so each name in kCases must be unique.
INSTANTIATE_TEST_SUITE_P(All, DamagedInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ov
