/*
 * Tests ov::DrawTextLayer, which draws a TextLayer's text into the graphic of a PictureHolder.
 * Most tests draw bold white text through DrawOnGrey onto a plain grey 640 x 480 bitmap. They then
 * find the text through ChangedBounds or TextLines, measured against an untouched grey image. The
 * cases cover the box fill, the alignment and line-break format flags, clipping and DT_NOCLIP,
 * measuring with DT_CALCRECT, fallback for unknown font faces, and the rule that drawing never
 * alters pixels that another holder or the caller still sees. The last test covers the error
 * raised for a picture with no graphic.
 */
#include "graphics/ColorString.h"
#include "core/OvErrors.h"
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using ovtest::ChangedBounds;
using ovtest::HolderWith;
using ovtest::Solid;
using ovtest::TextLines;

// Background grey; white text and any of its anti-aliased edges differ from it, so changed pixels
// mark the text.
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// Builds a layer with bold white text; box is in Left, Top, Right, Bottom form and format is a
// mask of DT_ flags.
ov::TextLayer Layer(const char* text, ov::Rect box, std::int32_t format, double size = 14) {
    ov::TextLayer layer;
    layer.text = text;
    layer.box = box;
    layer.format = format;
    layer.font.size = size;
    layer.font.bold = true;
    layer.font.color = ov::ColorStringToColor("FFFFFF");
    return layer;
}

// Draws on a grey 640 x 480 bitmap and returns the result.
QImage DrawOnGrey(const ov::TextLayer& layer) {
    ov::PictureHolder picture = HolderWith(Solid(640, 480, kGrey));
    // A copy is needed because DrawTextLayer can write a measured rectangle into its third
    // argument, as the DT_CALCRECT tests show, while the layer itself stays const.
    ov::Rect box = layer.box;
    ov::DrawTextLayer(picture, layer, box);
    return ov::RenderPicture(picture);
}

// Every channel above 200 counts a solid text pixel and leaves out the grey anti-aliased edges.
bool IsWhitish(QRgb c) {
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}

TEST(DrawText, FilledCentredLineOverTheWholePicture) {
    ov::TextLayer layer = Layer("OFF THE AIR", {0, 0, 640, 480}, 37);
    layer.fill = true;
    // A fillColor of 0 renders as kBlack here, so the scan below treats black as the fill and
    // skips it.
    layer.fillColor = 0;
    const QImage out = DrawOnGrey(layer);

    QRect text;
    int white = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            if (c == kBlack)
                continue;
            // Grows the bounding rectangle of the text by each pixel that is not fill.
            text |= QRect(x, y, 1, 1);
            // Only text pixels differ from the fill: white or its anti-aliased edge, never grey.
            ASSERT_EQ(qRed(c), qGreen(c)) << x << "," << y;
            ASSERT_EQ(qGreen(c), qBlue(c)) << x << "," << y;
            white += IsWhitish(c);
        }
    ASSERT_FALSE(text.isNull());
    EXPECT_GT(white, 100);
    // Centred within 4 pixels of the middle of the picture, which is also the middle of the box.
    EXPECT_NEAR(text.center().x(), 320, 4);
    EXPECT_NEAR(text.center().y(), 240, 4);
    EXPECT_GT(text.width(), 80);
    // Under 30 pixels high means the text stayed on one line.
    EXPECT_LT(text.height(), 30);
}

TEST(DrawText, FillsOnlyTheBox) {
    ov::TextLayer layer = Layer("Hi", {10, 10, 110, 30}, 0, 8);
    layer.fill = true;
    layer.fillColor = ov::ColorStringToColor("0000FF");
    const QImage out = DrawOnGrey(layer);
    const QRgb blue = qRgb(0, 0, 255);

    // The same area as the layer's {10, 10, 110, 30}, in QRect's x, y, width, height form.
    const QRect box(10, 10, 100, 20);
    int filled = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 140; ++x) {
            const QRgb c = out.pixel(x, y);
            // Every pixel of the 140 x 60 area scanned that lies outside the box must remain
            // background.
            if (!box.contains(x, y))
                ASSERT_EQ(c, kGrey) << x << "," << y;
            else
                filled += c == blue;
        }
    EXPECT_EQ(out.pixel(10, 10), blue);
    // The last pixel inside the box, since Right and Bottom are exclusive.
    EXPECT_EQ(out.pixel(109, 29), blue);
    // At least 1500 of the box's 2000 pixels are blue; the rest are covered by the text.
    EXPECT_GT(filled, 100 * 20 * 3 / 4);
    EXPECT_LT(filled, 100 * 20); // the text was drawn over the fill
}

// One alignment row: the format flags and the third of the box the drawn text must fall in.
struct AlignCase {
    const char* name;
    std::int32_t format;
    int column; // third of the box the text lies in: 0 left, 1 middle, 2 right
    int row;    // 0 top, 1 middle, 2 bottom
};

std::ostream& operator<<(std::ostream& out, const AlignCase& c) {
    return out << c.name;
}

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, PutsTheTextInItsPartOfTheBox) {
    const QRect box(100, 100, 300, 150);
    // Converts the QRect's x, y, width and height into the edge form that TextLayer's box uses.
    const ov::TextLayer layer =
        Layer("Hi", {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()},
              GetParam().format);
    // A null result means the draw changed no pixel at all.
    const QRect text = ChangedBounds(Solid(640, 480, kGrey), DrawOnGrey(layer));
    ASSERT_FALSE(text.isNull());
    ASSERT_TRUE(box.contains(text));
    // For the 300 x 150 box the cells are 100 by 50 pixels; for column 2 the text must lie at x
    // 300 or more and right of x 400 not at all.
    const int third = box.width() / 3;
    const int rowThird = box.height() / 3;
    EXPECT_GE(text.left(), box.left() + GetParam().column * third);
    EXPECT_LT(text.right(), box.left() + (GetParam().column + 1) * third);
    EXPECT_GE(text.top(), box.top() + GetParam().row * rowThird);
    EXPECT_LT(text.bottom(), box.top() + (GetParam().row + 1) * rowThird);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Alignment,
    ::testing::Values(
        AlignCase{"LeftTop", 0, 0, 0},
        AlignCase{"CentreSingleLine", ov::DT_CENTER | ov::DT_VCENTER | ov::DT_SINGLELINE, 1, 1},
        AlignCase{"RightBottomSingleLine", ov::DT_RIGHT | ov::DT_BOTTOM | ov::DT_SINGLELINE, 2, 2},
        // Without DT_SINGLELINE the vertical flags do nothing: the text starts on top.
        AlignCase{"RightBottomSeveralLines", ov::DT_RIGHT | ov::DT_BOTTOM, 2, 0},
        AlignCase{"CentreVCentreSeveralLines", ov::DT_CENTER | ov::DT_VCENTER, 1, 0}),
    [](const ::testing::TestParamInfo<AlignCase>& info) { return info.param.name; });

TEST(DrawText, FormatZeroStartsAtTheBoxCorner) {
    const QRect text = ChangedBounds(Solid(640, 480, kGrey),
                                     DrawOnGrey(Layer("Hello", {100, 100, 400, 300}, 0, 8)));
    ASSERT_FALSE(text.isNull());
    // With format 0 the text starts at the box's top-left corner; the few pixels of slack allow
    // for the glyphs' side bearing and the gap above capitals.
    EXPECT_GE(text.left(), 100);
    EXPECT_LE(text.left(), 103);
    EXPECT_GE(text.top(), 100);
    EXPECT_LE(text.top(), 106);
}

TEST(DrawText, ClipsToTheBoxUnlessNoClip) {
    // The box is only 30 x 8 pixels, far smaller than the string needs.
    const ov::Rect small{100, 100, 130, 108};
    const QRect clipped =
        ChangedBounds(Solid(640, 480, kGrey), DrawOnGrey(Layer("OFF THE AIR", small, 0)));
    ASSERT_FALSE(clipped.isNull());
    EXPECT_TRUE(QRect(100, 100, 30, 8).contains(clipped));

    const QRect unclipped = ChangedBounds(Solid(640, 480, kGrey),
                                          DrawOnGrey(Layer("OFF THE AIR", small, ov::DT_NOCLIP)));
    // Without clipping the string spills past the right edge and the bottom edge of the box.
    EXPECT_GT(unclipped.right(), 160);
    EXPECT_GT(unclipped.bottom(), 110);
}

TEST(DrawText, EmptyBoxShowsNothingUnlessNoClip) {
    const QImage grey = Solid(640, 480, kGrey);
    // An empty box clips away everything unless DT_NOCLIP is set, in which case the text still
    // appears.
    EXPECT_TRUE(ChangedBounds(grey, DrawOnGrey(Layer("OFF THE AIR", {0, 0, 0, 0}, 0))).isNull());
    EXPECT_FALSE(ChangedBounds(grey, DrawOnGrey(Layer("OFF THE AIR", {0, 0, 0, 0}, ov::DT_NOCLIP)))
                     .isNull());
}

struct LinesCase {
    const char* name;
    const char* text;
    std::int32_t format;
    // The number of separate text rows that TextLines finds in the drawn image.
    int lines;
};

std::ostream& operator<<(std::ostream& out, const LinesCase& c) {
    return out << c.name;
}

class LineBreaks : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineBreaks, BreaksWhereTheFlagsSay) {
    // A box 100 pixels wide: "OFF THE AIR" at 14 points needs more, "OFF THE" less.
    const ov::TextLayer layer = Layer(GetParam().text, {10, 10, 110, 200}, GetParam().format);
    // TextLines is given the grey background so it can tell the text rows apart from it.
    EXPECT_EQ(TextLines(DrawOnGrey(layer), kGrey), GetParam().lines);
}

// A CR LF pair and a lone LF each start a new line; DT_SINGLELINE overrides both of them and
// DT_WORDBREAK too.
INSTANTIATE_TEST_SUITE_P(
    Table, LineBreaks,
    ::testing::Values(LinesCase{"WordBreak", "OFF THE AIR", ov::DT_WORDBREAK, 2},
                      LinesCase{"NoWordBreakClipsOneLine", "OFF THE AIR", 0, 1},
                      LinesCase{"CrLf", "AB\r\nCD", 0, 2}, LinesCase{"LoneLf", "AB\nCD\nEF", 0, 3},
                      LinesCase{"SingleLineIgnoresCrLf", "AB\r\nCD", ov::DT_SINGLELINE, 1},
                      LinesCase{"SingleLineIgnoresWordBreak", "OFF THE AIR",
                                ov::DT_SINGLELINE | ov::DT_WORDBREAK, 1}),
    [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

TEST(DrawText, CalcRectMeasuresWithTheLayersFontAndLeavesThePicture) {
    // With DT_CALCRECT only the rectangle changes: the holder keeps the same graphic pointer and
    // no pixel is drawn.
    ov::PictureHolder picture = HolderWith(Solid(640, 480, kGrey));
    const ov::GraphicPtr before = picture.graphic();

    ov::Rect big{20, 30, 21, 31};
    ov::DrawTextLayer(picture, Layer("OFF THE AIR", {20, 30, 21, 31}, ov::DT_CALCRECT, 14), big);
    EXPECT_EQ(picture.graphic(), before);
    EXPECT_EQ(ChangedBounds(Solid(640, 480, kGrey), ov::RenderPicture(picture)), QRect());
    // The measured rectangle keeps its Left and Top and grows from the 1 x 1 start to fit the
    // string.
    EXPECT_EQ(big.Left, 20);
    EXPECT_EQ(big.Top, 30);
    EXPECT_GT(big.width(), 80);
    EXPECT_GT(big.height(), 15);

    ov::Rect small{20, 30, 21, 31};
    ov::DrawTextLayer(picture, Layer("OFF THE AIR", {20, 30, 21, 31}, ov::DT_CALCRECT, 8), small);
    // An 8-point font measures smaller on both axes than a 14-point one.
    EXPECT_LT(small.width(), big.width());
    EXPECT_LT(small.height(), big.height());

    // The measured box is the one that the drawn text fills.
    const QRect drawn = ChangedBounds(
        Solid(640, 480, kGrey),
        DrawOnGrey(Layer("OFF THE AIR", {20, 30, 20 + big.width(), 30 + big.height()}, 0)));
    // Drawing into exactly the measured width leaves the text's right edge within 4 pixels of that
    // width.
    EXPECT_GE(drawn.right(), 20 + big.width() - 4);
    EXPECT_LE(drawn.right(), 20 + big.width());
}

TEST(DrawText, CalcRectWithWordBreakGrowsDownward) {
    ov::PictureHolder picture = HolderWith(Solid(64, 48, kGrey));
    ov::Rect oneLine{0, 0, 1000, 10};
    ov::DrawTextLayer(picture, Layer("OFF THE AIR", oneLine, ov::DT_CALCRECT), oneLine);
    ov::Rect wrapped{0, 0, 100, 10};
    ov::DrawTextLayer(picture, Layer("OFF THE AIR", wrapped, ov::DT_CALCRECT | ov::DT_WORDBREAK),
                      wrapped);
    EXPECT_LE(wrapped.width(), 100);
    // Wrapping at 100 pixels makes at least two lines; the 2 pixels of slack allow for line
    // spacing.
    EXPECT_GE(wrapped.height(), 2 * oneLine.height() - 2);
}

TEST(DrawText, UnknownFaceFallsBackLikeTheDefaultFace) {
    ov::PictureHolder picture = HolderWith(Solid(64, 48, kGrey));
    ov::Rect measured[3];
    const char* faces[] = {"MS Sans Serif", "No Such Face At All", "DejaVu Sans"};
    // Each face is measured with DT_CALCRECT; the first two faces must measure exactly like the
    // third.
    for (int i = 0; i < 3; ++i) {
        ov::TextLayer layer = Layer("Ov-WebCam 123", {0, 0, 1, 1}, ov::DT_CALCRECT, 8);
        layer.font.name = faces[i];
        ov::DrawTextLayer(picture, layer, measured[i]);
    }
    EXPECT_EQ(measured[0], measured[2]);
    EXPECT_EQ(measured[1], measured[2]);
}

TEST(DrawText, DrawingCopiesNoPixelsThatOthersSee) {
    const QImage callers = Solid(64, 48, kGrey);
    ov::PictureHolder picture = HolderWith(callers);
    const ov::GraphicPtr seenElsewhere = picture.graphic();
    ov::TextLayer layer = Layer("X", {0, 0, 64, 48}, 0);
    layer.fill = true;
    ov::Rect box = layer.box;
    ov::DrawTextLayer(picture, layer, box);

    // Drawing replaces the holder's graphic instead of writing into shared pixels, so the caller's
    // image and the graphic seen elsewhere both stay grey.
    EXPECT_EQ(callers.pixel(5, 5), kGrey);
    ov::PictureHolder other;
    other.setGraphic(seenElsewhere);
    EXPECT_EQ(ov::RenderPicture(other).pixel(5, 5), kGrey);
    // The layer's default fillColor renders as black, which proves the holder itself did get the
    // fill.
    EXPECT_EQ(ov::RenderPicture(picture).pixel(63, 47), kBlack);
}

TEST(DrawText, SuccessiveDrawsAccumulate) {
    ov::PictureHolder picture = HolderWith(Solid(64, 48, kGrey));
    // Empty text with fill draws only the box fill; the same box argument is reused for both
    // draws.
    ov::TextLayer left = Layer("", {0, 0, 10, 10}, 0);
    left.fill = true;
    ov::TextLayer right = left;
    right.box = {50, 30, 60, 40};
    right.fillColor = ov::ColorStringToColor("FF0000");
    ov::Rect box;
    ov::DrawTextLayer(picture, left, box);
    ov::DrawTextLayer(picture, right, box);
    const QImage out = ov::RenderPicture(picture);
    EXPECT_EQ(out.pixel(5, 5), kBlack);
    EXPECT_EQ(out.pixel(55, 35), qRgb(255, 0, 0));
    // A point between the two boxes stays grey, so each draw fills only its own box over the
    // result of the previous one.
    EXPECT_EQ(out.pixel(30, 20), kGrey);
}

TEST(DrawText, EmptyPictureFails) {
    ov::PictureHolder picture;
    ov::Rect box;
    try {
        ov::DrawTextLayer(picture, Layer("x", {0, 0, 10, 10}, 0), box);
        FAIL() << "no exception";
    } catch (const ov::ENoGraphic& e) {
        EXPECT_STREQ(e.what(), "No graphic to add text to!");
    }
    // The failed call leaves the holder without a graphic.
    EXPECT_FALSE(picture.hasGraphic());
}

} // namespace
