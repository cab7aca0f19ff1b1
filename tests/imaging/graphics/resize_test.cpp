#include "graphics/OvErrors.h"
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <gtest/gtest.h>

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

} // namespace
