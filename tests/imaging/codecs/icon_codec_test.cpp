// Icon decoding: which picture of the directory is taken, and how its transparency is read.

#include "codecs/Codecs.h"

#include "codec_test_support.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace ov {
namespace {

using test::Bytes;

// One picture for IconFile: its directory width and height as single bytes, its bit count, and the
// bytes stored as its image data.
struct IconPicture {
    int dirWidth; // as the directory byte: 0 means 256
    int dirHeight;
    int bitCount;
    QByteArray data;
};

// Builds an icon file with a 6-byte header, a 16-byte directory entry per picture, and then the
// pictures' data in listing order; with three pictures the first data starts at 6 + 3 * 16 = 54.
QByteArray IconFile(const std::vector<IconPicture>& pictures) {
    Bytes file;
    // Reserved 0, type 1 (icon), then the number of directory entries.
    file.u16(0).u16(1).u16(unsigned(pictures.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * pictures.size());
    for (const IconPicture& p : pictures) {
        // Width, height, colour count 0, reserved 0, one plane, bit count, data size and data
        // offset; the casts to unsigned keep only what u8 writes, so a width of 256 must already
        // be given as 0.
        file.u8(unsigned(p.dirWidth))
            .u8(unsigned(p.dirHeight))
            .u8(0)
            .u8(0)
            .u16(1)
            .u16(unsigned(p.bitCount))
            .u32(std::uint32_t(p.data.size()))
            .u32(offset);
        // Each picture's data starts where the previous one ends, so the second loop must append
        // them in this same order.
        offset += std::uint32_t(p.data.size());
    }
    for (const IconPicture& p : pictures) {
        file.raw(p.data);
    }
    return file;
}

// Red and green both change with the index, so a pixel decoded with the wrong palette entry shows
// up as a wrong colour.
QRgb PaletteColour(int index) {
    return qRgb(index, 255 - index, 40);
}
// Spreads indexes over the picture, e.g. (3, 2) gives 21 + 6 = 27; the mask keeps it within the
// 256 palette entries.
int PixelIndex(int x, int y) {
    return (x * 7 + y * 3) & 255;
}
// The mask hides the pixels below the diagonal, e.g. (0, 1) is hidden and (1, 1) is kept.
bool MaskedOut(int x, int y) {
    return x < y;
}

// The AND mask rows (bottom-up) for the transparent pixels.
void AppendMask(Bytes& out, int width, int height, bool (*transparent)(int, int)) {
    // Mask rows are one bit per pixel, padded to 32 bits: width 16 gives 4 bytes and width 48
    // gives 8.
    const int stride = (width + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            if (transparent(x, y)) {
                // The leftmost pixel is the top bit, so x = 10 sets 0x20 in byte 1.
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.raw(row);
    }
}

// An 8-bit bitmap picture: palette colours, the mask hiding pixels with x < y.
IconPicture Indexed(int size) {
    Bytes d;
    // The header's height is twice the picture's, because an icon bitmap counts its colour rows
    // and its mask rows together.
    d.raw(test::InfoHeader(size, 2 * size, 8, 0, 256));
    for (int i = 0; i < 256; ++i) {
        d.u32(PaletteColour(i) & 0xFFFFFF);
    }
    // Each 8-bit row is padded to a multiple of 4 bytes, e.g. width 30 gives 32; the padding is
    // written as zeros.
    const int stride = (size + 3) / 4 * 4;
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x) {
            d.u8(x < size ? unsigned(PixelIndex(x, y)) : 0);
        }
    }
    AppendMask(d, size, size, MaskedOut);
    return {size, size, 8, d};
}

// Red and green stay in 0..248 for the 16 and 32 pixel sizes used, and the alpha varies, so the
// test can tell the data's alpha from the mask's.
QRgb TrueColour(int x, int y) {
    return qRgba(x * 8, y * 8, 100, (x * 9 + y) & 255);
}

// A 32-bit bitmap picture with TrueColour's alpha (or alpha 0 everywhere), mask as Indexed's.
IconPicture ThirtyTwoBits(int size, bool withAlpha) {
    Bytes d;
    d.raw(test::InfoHeader(size, 2 * size, 32));
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb c = TrueColour(x, y);
            // Without alpha every pixel's alpha byte is 0, which the decoder must treat as having
            // no alpha and fall back to the mask.
            d.u32(withAlpha ? c : c & 0xFFFFFF);
        }
    }
    AppendMask(d, size, size, MaskedOut);
    return {size, size, 32, d};
}

// Opaque blue with a top half of red at alpha 0x40, so the test sees partial transparency survive.
QImage PngSource(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < size / 2; ++y) {
        for (int x = 0; x < size; ++x) {
            image.setPixel(x, y, qRgba(255, 0, 0, 0x40));
        }
    }
    return image;
}

IconPicture Png(int size) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    PngSource(size).save(&buffer, "PNG");
    // A size of 256 is listed as 0, following the directory rule.
    return {size & 255, size & 255, 32, png};
}

TEST(IconDecode, FileOfAnotherWriterKeepsItsTransparency) {
    const QImage image = DecodeIcon(test::Fixture("halves.ico"));
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(5, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(5, 30), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(20, 3), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
}

// The 48-pixel picture is listed in the middle; its masked pixels keep their palette colour with
// alpha 0.
TEST(IconDecode, TakesTheLargestPictureWhereverItIsListed) {
    const QImage image = DecodeIcon(IconFile({Indexed(16), Indexed(48), ThirtyTwoBits(32, true)}));
    ASSERT_EQ(image.size(), QSize(48, 48));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QRgb colour = PaletteColour(PixelIndex(x, y));
            const QRgb expected = MaskedOut(x, y) ? colour & 0xFFFFFF : colour;
            ASSERT_EQ(image.pixel(x, y), expected) << x << ", " << y;
        }
    }
}

// Both pictures are 32 pixels; the 32-bit one, listed last, wins and its own alpha is kept even
// where the mask hides the pixel.
TEST(IconDecode, OfEqualSizesTakesTheDeeperColoursWithTheirOwnAlpha) {
    const QImage image = DecodeIcon(IconFile({Indexed(32), ThirtyTwoBits(32, true)}));
    ASSERT_EQ(image.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(image.pixel(x, y), TrueColour(x, y)) << x << ", " << y; // mask ignored
        }
    }
}

TEST(IconDecode, ThirtyTwoBitsWithoutAlphaUseTheMask) {
    const QImage image = DecodeIcon(IconFile({ThirtyTwoBits(16, false)}));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb colour = TrueColour(x, y) & 0xFFFFFF;
            // Masked pixels keep the colour with alpha 0; the others become opaque.
            ASSERT_EQ(image.pixel(x, y), MaskedOut(x, y) ? colour : colour | 0xFF000000)
                << x << ", " << y;
        }
    }
}

// The PNG picture, listed with size 0, must beat the 48-pixel bitmap; an empty FirstDifference
// means every pixel matches.
TEST(IconDecode, PngPictureOf256PixelsListedAsZero) {
    const QImage image = DecodeIcon(IconFile({Indexed(48), Png(256)}));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(test::FirstDifference(image, PngSource(256)), QString());
}

} // namespace
} // namespace ov
