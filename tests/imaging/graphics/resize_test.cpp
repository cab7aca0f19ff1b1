#include "codecs/Codecs.h"
#include "graphics/BitmapGraphic.h"
#include "core/OvErrors.h"
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

namespace {

using ovtest::HolderWith;
using ovtest::Quadrants;

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);

TEST(Resize, HalvesAFrameKeepingItsQuadrants) {
    ov::PictureHolder picture = HolderWith(Quadrants(640, 480));
    ov::ResizePicture(picture, {0, 0, 640, 480}, {0, 0, 320, 240});

    ASSERT_TRUE(picture.hasGraphic());
    EXPECT_EQ(picture.graphic()->kind(), ov::GraphicKind::Bitmap);
    const QImage out = ov::RenderPicture(picture);
    ASSERT_EQ(out.size(), QSize(320, 240));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    // Nearest-neighbour: the corners and the pixels beside the quadrant edges keep pure colours.
    const struct {
        int x, y;
        QRgb colour;
    } points[] = {{0, 0, kRed},    {159, 119, kRed},   {160, 0, kGreen},    {319, 119, kGreen},
                  {0, 120, kBlue}, {159, 239, kBlue},  {160, 120, kYellow}, {319, 239, kYellow},
                  {80, 60, kRed},  {240, 180, kYellow}};
    for (const auto& p : points)
        EXPECT_EQ(out.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(Resize, TakesOnlyTheSourceRegion) {
    ov::PictureHolder picture = HolderWith(Quadrants(640, 480));
    ov::ResizePicture(picture, {320, 0, 640, 240}, {0, 0, 50, 40});
    const QImage out = ov::RenderPicture(picture);
    ASSERT_EQ(out.size(), QSize(50, 40));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            ASSERT_EQ(out.pixel(x, y), kGreen) << x << "," << y;
}

TEST(Resize, OffOriginDestinationPlacesTheCopyAndCutsIt) {
    ov::PictureHolder picture = HolderWith(Quadrants(640, 480));
    ov::ResizePicture(picture, {0, 0, 640, 480}, {10, 20, 330, 260});
    const QImage out = ov::RenderPicture(picture);
    // The bitmap has the destination's size; the copy starts at 10, 20 and runs off its edges.
    ASSERT_EQ(out.size(), QSize(320, 240));
    EXPECT_EQ(out.pixel(10, 20), kRed);
    EXPECT_EQ(out.pixel(10 + 159, 20 + 99), kRed);
    EXPECT_EQ(out.pixel(10 + 160, 20), kGreen);
    EXPECT_EQ(out.pixel(10, 20 + 120), kBlue);
    EXPECT_EQ(out.pixel(319, 239), kYellow);
    // Nothing was copied above and left of the copy: those pixels are the fresh bitmap's white.
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(9, 200), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(300, 19), qRgb(255, 255, 255));
}

TEST(Resize, EnlargesByRepeatingPixels) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, kRed);
    two.setPixel(1, 0, kBlue);
    ov::PictureHolder picture = HolderWith(two);
    ov::ResizePicture(picture, {0, 0, 2, 1}, {0, 0, 6, 2});
    const QImage out = ov::RenderPicture(picture);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out.pixel(x, y), x < 3 ? kRed : kBlue) << x << "," << y;
}

TEST(Resize, LeavesTheCallersImageAndOtherHoldersAlone) {
    const QImage original = Quadrants(64, 48);
    ov::PictureHolder picture = HolderWith(original);
    const ov::GraphicPtr seenElsewhere = picture.graphic();
    ov::ResizePicture(picture, {0, 0, 64, 48}, {0, 0, 32, 24});
    EXPECT_EQ(original.size(), QSize(64, 48));
    EXPECT_EQ(seenElsewhere->width(), 64);
    EXPECT_NE(picture.graphic(), seenElsewhere);
}

TEST(Resize, EmptyPictureFailsAndStaysEmpty) {
    ov::PictureHolder picture;
    try {
        ov::ResizePicture(picture, {0, 0, 10, 10}, {0, 0, 5, 5});
        FAIL() << "no exception";
    } catch (const ov::ENoGraphic& e) {
        EXPECT_STREQ(e.what(), "No graphic to resize!");
    }
    EXPECT_FALSE(picture.hasGraphic());
}

TEST(Resize, FailureAfterTheStartEmptiesThePicture) {
    ov::PictureHolder picture = HolderWith(Quadrants(64, 48));
    EXPECT_THROW(ov::ResizePicture(picture, {0, 0, 64, 48}, {0, 0, 70000, 10}), ov::EOvError);
    EXPECT_FALSE(picture.hasGraphic());
}

TEST(Resize, ReportsEachReplacementOfThePicture) {
    ov::PictureHolder picture = HolderWith(Quadrants(64, 48));
    int changes = 0;
    picture.onChange = [&changes] { ++changes; };
    ov::ResizePicture(picture, {0, 0, 64, 48}, {0, 0, 32, 24});
    EXPECT_EQ(changes, 1);
}

// A bitmap file's 24-bit pixels are rescaled where they lie, without decoding them first; the
// result must be the decoded picture's, whatever the row order, the row padding and the
// rectangles.
QImage Scrambled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(
                x, y,
                qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 91) & 255, (x * 123 + y * 7) & 255));
    return image;
}

// A 24-bit bitmap file of the picture; without padding after its last row in the file when
// lastRowPadded is false, as some writers leave it.
QByteArray Bitmap24(const QImage& picture, bool topDown, bool lastRowPadded) {
    const QByteArray bottomUp = ov::EncodeBmp24(picture);
    const int stride = (picture.width() * 3 + 3) / 4 * 4;
    QByteArray file = bottomUp;
    if (topDown) {
        for (int row = 0; row < picture.height(); ++row)
            file.replace(54 + row * stride, stride,
                         bottomUp.mid(54 + (picture.height() - 1 - row) * stride, stride));
        qToLittleEndian<qint32>(-picture.height(), file.data() + 22);
    }
    if (!lastRowPadded)
        file.chop(stride - picture.width() * 3);
    return file;
}

struct FileResizeCase {
    int width, height;
    ov::Rect src, dest;
};

void PrintTo(const FileResizeCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height << " (" << c.src.Left << "," << c.src.Top << ","
        << c.src.Right << "," << c.src.Bottom << ") -> (" << c.dest.Left << "," << c.dest.Top << ","
        << c.dest.Right << "," << c.dest.Bottom << ")";
}

class FileResize : public ::testing::TestWithParam<FileResizeCase> {};

TEST_P(FileResize, GivesTheDecodedPicturesResult) {
    const FileResizeCase& c = GetParam();
    const QImage picture = Scrambled(c.width, c.height);
    for (const bool topDown : {false, true}) {
        for (const bool lastRowPadded : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "top-down " << topDown << ", last row padded " << lastRowPadded);
            const QByteArray bytes = Bitmap24(picture, topDown, lastRowPadded);
            // Exactly the file's bytes, with nothing after them: a read past the end would
            // show under the address sanitizer.
            const auto data = std::make_unique<char[]>(std::size_t(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), data.get());
            auto content = ov::ReadBmp(QByteArray::fromRawData(data.get(), bytes.size()));
            ASSERT_TRUE(std::holds_alternative<ov::Bgr24Pixels>(content));
            ov::PictureHolder fromFile;
            fromFile.setGraphic(
                std::make_shared<ov::BitmapGraphic>(std::get<ov::Bgr24Pixels>(std::move(content))));
            ov::PictureHolder decoded = HolderWith(ov::DecodeBmp(bytes));

            ov::ResizePicture(fromFile, c.src, c.dest);
            ov::ResizePicture(decoded, c.src, c.dest);
            EXPECT_EQ(ov::RenderPicture(fromFile), ov::RenderPicture(decoded));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileResize,
    ::testing::Values(
        // Halved, as the frames are; widths with 3, 2, 1 and no padding bytes per row.
        FileResizeCase{1280, 960, {0, 0, 1280, 960}, {0, 0, 640, 480}},
        FileResizeCase{13, 7, {0, 0, 13, 7}, {0, 0, 6, 3}},
        FileResizeCase{6, 5, {0, 0, 6, 5}, {0, 0, 3, 2}},
        FileResizeCase{5, 4, {0, 0, 5, 4}, {0, 0, 2, 2}},
        FileResizeCase{8, 3, {0, 0, 8, 3}, {0, 0, 4, 2}},
        // The right edge and the last row of the file taken, enlarged, kept, cut, mirrored,
        // and placed off the origin.
        FileResizeCase{4, 3, {0, 0, 4, 3}, {0, 0, 9, 7}},
        FileResizeCase{7, 3, {0, 0, 7, 3}, {0, 0, 7, 3}},
        FileResizeCase{9, 6, {5, 2, 9, 6}, {0, 0, 3, 5}},
        FileResizeCase{8, 4, {8, 4, 0, 0}, {0, 0, 8, 4}},
        FileResizeCase{12, 8, {0, 0, 12, 8}, {3, 2, 10, 9}}));

} // namespace
