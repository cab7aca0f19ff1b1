// Metafiles written by the tests are played into images and checked by regions and colours.

#include "metafile/Metafile.h"

#include "MetafileWriter.h"
#include "core/OvErrors.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace ov {
namespace {

using test::EmfWriter;
using test::MetafileWriter;
using test::WmfWriter;

// Every scene draws in a 1000 x 500 window that makes a 200 x 100 pixel picture.
const QRect kWindow(0, 0, 1000, 500);
// The frame has the same 2:1 aspect as the window, so a probe fraction means the same window
// position in both kinds of file: 0.25 of the width is 250 units and 50 pixels.
const QSize kPictureSize(200, 100);

// Probes compare exact RGB values, so every colour must come through playback unblended. Grey only
// pre-fills the canvas, so a grey pixel marks a spot the metafile never touched.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 160, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kMagenta = qRgb(255, 0, 255);
const QRgb kGrey = qRgb(128, 128, 128);

enum class Kind { Wmf, Emf };

// The WMF writer gets its size from units per inch and the EMF writer from an explicit pixel
// frame. Both describe the same 200 x 100 picture, so one probe table serves both kinds.
std::unique_ptr<MetafileWriter> NewWriter(Kind kind) {
    if (kind == Kind::Wmf)
        return std::make_unique<WmfWriter>(kWindow, 480); // 1000 units at 480 per inch: 200 px
    return std::make_unique<EmfWriter>(kWindow, kPictureSize);
}

// Writes the scene over a white background.
Metafile Build(Kind kind, const std::function<void(MetafileWriter&)>& scene) {
    // The white background goes down before the scene. White in a probe therefore means picture
    // background, which is distinct from the grey canvas outside the target.
    auto writer = NewWriter(kind);
    writer->whiteBackground(kWindow);
    scene(*writer);
    // The writer's bytes go straight through Metafile::Parse, so every test also runs the parser.
    return Metafile::Parse(writer->finish());
}

QImage Play(const Metafile& metafile, QSize size, std::optional<QRectF> target = {}) {
    QImage image(size, QImage::Format_RGB32);
    // Grey marks any pixel the player leaves alone, which is how the target and empty-target tests
    // detect drawing outside the target.
    image.fill(kGrey);
    QPainter painter(&image);
    // The default target is the whole image, so the picture is stretched to fill it even when the
    // image's aspect differs from the picture's.
    metafile.play(painter, target.value_or(QRectF(QPointF(), QSizeF(size))));
    return image;
}

// Truncates fraction times size: on a 200 x 100 image, (0.5, 0.5) reads pixel (100, 50). Fractions
// must stay below 1.0 to land inside the image.
QRgb At(const QImage& image, double fx, double fy) {
    return image.pixel(static_cast<int>(fx * image.width()), static_cast<int>(fy * image.height()));
}

// Pixels clearly darker than the background in a region given in fractions of the image.
int DarkPixels(const QImage& image, QRectF region) {
    int dark = 0;
    // Origin and size are truncated separately. QRect's right() and bottom() are inclusive, so the
    // loops cover exactly width x height pixels. Example: (0.1, 0.2, 0.4, 0.32) on 200 x 100
    // becomes x 20..99 and y 20..51. A zero-width region gives right() = left() - 1 and counts
    // nothing.
    const QRect r(static_cast<int>(region.left() * image.width()),
                  static_cast<int>(region.top() * image.height()),
                  static_cast<int>(region.width() * image.width()),
                  static_cast<int>(region.height() * image.height()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    return dark;
}

int PixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

// Supplies the prefix of the generated test names, for example WmfFilledRectangle.
std::string KindName(Kind kind) {
    return kind == Kind::Wmf ? "Wmf" : "Emf";
}
// googletest finds this overload by argument-dependent lookup and prints a Kind parameter by name
// rather than as raw bytes.
void PrintTo(Kind kind, std::ostream* os) {
    *os << KindName(kind);
}

// ---- Shapes: one table, played from both kinds of file ----

struct Probe {
    double x, y; // fractions of the picture
    QRgb colour;
};

// The name also becomes part of a generated test name, so it may hold only letters, digits and
// underscores.
struct Scene {
    const char* name;
    std::function<void(MetafileWriter&)> draw;
    std::vector<Probe> probes;
};

void PrintTo(const Scene& scene, std::ostream* os) {
    *os << scene.name;
}

// Selects a new pen and then a brush of the given colour. Every filled scene goes through here, so
// the pen arguments are identical everywhere and only the brush colour varies.
void FillWith(MetafileWriter& w, QRgb colour) {
    w.select(w.createPen(5, 0, 0));
    w.select(w.createBrush(0, colour));
}

// Coordinates are units of the 1000 x 500 window and probes are fractions of the picture, so 250
// units is 0.25 of the width and 125 units is 0.25 of the height.
const Scene kScenes[] = {
    {"FilledRectangle",
     [](MetafileWriter& w) {
         FillWith(w, kRed);
         // Spans 250..750 by 125..375 units, the middle half each way. The probe at 0.3 lands
         // inside; those at 0.1 and 0.8 land outside.
         w.rectangle(QRect(250, 125, 500, 250));
     },
     {{0.5, 0.5, kRed}, {0.3, 0.3, kRed}, {0.1, 0.1, kWhite}, {0.8, 0.8, kWhite}}},
    {"Ellipse",
     [](MetafileWriter& w) {
         FillWith(w, kBlue);
         // Centre (500, 250), radii 300 by 200. (0.5, 0.15) is 175 units above the centre, within
         // the 200-unit radius. (0.22, 0.12) lies in the bounding box's corner, outside the curve.
         w.ellipse(QRect(200, 50, 600, 400));
     },
     {{0.5, 0.5, kBlue}, {0.5, 0.15, kBlue}, {0.22, 0.12, kWhite}, {0.78, 0.88, kWhite}}},
    {"ThickPolyline",
     [](MetafileWriter& w) {
         // A 60-unit pen centred on y 250 covers about 220..280, fractions 0.44..0.56. The probe
         // at x 0.03 is 30 units from the edge, 70 units before the line starts, which is more
         // than half the pen width.
         w.select(w.createPen(0, 60, kGreen));
         w.polyline({{100, 250}, {900, 250}});
     },
     {{0.5, 0.5, kGreen}, {0.2, 0.5, kGreen}, {0.5, 0.3, kWhite}, {0.03, 0.5, kWhite}}},
    {"LineFromCurrentPosition",
     [](MetafileWriter& w) {
         // lineTo draws from the position set by moveTo. The 40-unit pen centred on y 100 puts
         // green around 0.2 of the height.
         w.select(w.createPen(0, 40, kGreen));
         w.moveTo({100, 100});
         w.lineTo({900, 100});
     },
     {{0.5, 0.2, kGreen}, {0.5, 0.5, kWhite}}},
    {"Polygon",
     [](MetafileWriter& w) {
         FillWith(w, kYellow);
         // Apex at (500, 50), base along y 450. At y 100 the triangle spans x 450..550, so the
         // probes at 150 and 850 fall outside its slanted sides.
         w.polygon({{500, 50}, {900, 450}, {100, 450}});
     },
     {{0.5, 0.6, kYellow}, {0.15, 0.2, kWhite}, {0.85, 0.2, kWhite}}},
    {"PolyPolygonLeavesAHoleWhenAlternating",
     [](MetafileWriter& w) {
         // The outer ring (100..900 by 50..450) and the inner ring (400..600 by 150..350) run the
         // same way. Under the default mode the hole is crossed twice, so (0.5, 0.5) stays white.
         FillWith(w, kMagenta);
         w.polyPolygon({{{100, 50}, {900, 50}, {900, 450}, {100, 450}},
                        {{400, 150}, {600, 150}, {600, 350}, {400, 350}}});
     },
     {{0.5, 0.5, kWhite}, {0.2, 0.5, kMagenta}}},
    {"WindingFillCoversTheHole",
     [](MetafileWriter& w) {
         FillWith(w, kMagenta);
         // The same rings with the mode that the scene name calls winding. Both rings wind in the
         // same direction, so the winding count inside the hole is two and the hole fills.
         w.setPolyFillMode(2);
         w.polyPolygon({{{100, 50}, {900, 50}, {900, 450}, {100, 450}},
                        {{400, 150}, {600, 150}, {600, 350}, {400, 350}}});
     },
     {{0.5, 0.5, kMagenta}, {0.2, 0.5, kMagenta}}},
    {"PieGoesCounterClockwise",
     [](MetafileWriter& w) {
         // The bounding box 200..800 by 0..500 centres on (500, 250), with radial ends at (800,
         // 250) and (500, 0). The probe (0.6, 0.3) is (600, 150), above and to the right of the
         // centre.
         FillWith(w, kBlue);
         // From three o'clock to twelve o'clock: the upper right quarter.
         w.pie(QRect(200, 0, 600, 500), {800, 250}, {500, 0});
     },
     {{0.6, 0.3, kBlue}, {0.4, 0.3, kWhite}, {0.4, 0.7, kWhite}, {0.6, 0.7, kWhite}}},
    {"RestoreDcBringsBackTheBrush",
     [](MetafileWriter& w) {
         FillWith(w, kRed);
         // restoreDC(-1) returns to the most recently saved state, which drops the blue brush
         // selection, so the rectangle must come out red.
         w.saveDC();
         w.select(w.createBrush(0, kBlue));
         w.restoreDC(-1);
         w.rectangle(QRect(250, 125, 500, 250));
     },
     {{0.5, 0.5, kRed}}},
    {"DeletedObjectsSlotIsReused",
     [](MetafileWriter& w) {
         // The red brush is created and deleted without being selected. The probe expects blue, so
         // the player must resolve the next brush's handle to the newer object, even if that
         // handle reuses the freed slot.
         w.select(w.createPen(5, 0, 0));
         const int red = w.createBrush(0, kRed);
         w.deleteObject(red);
         w.select(w.createBrush(0, kBlue));
         w.rectangle(QRect(250, 125, 500, 250));
     },
     {{0.5, 0.5, kBlue}}},
    {"WindowWithUpwardY",
     [](MetafileWriter& w) {
         FillWith(w, kRed);
         // Origin y 500 with extent -500 maps logical y 500 to the top and y 0 to the bottom. The
         // rectangle's y 400..500 therefore lands in the top fifth, fractions 0..0.2.
         w.setWindowOrgExt({0, 500}, {1000, -500});
         w.rectangle(QRect(0, 400, 1000, 100));
     },
     {{0.5, 0.1, kRed}, {0.5, 0.9, kWhite}}},
    {"IntersectClipRect",
     [](MetafileWriter& w) {
         FillWith(w, kRed);
         // Clips to the upper-left quarter and then fills the whole window, so only that quarter
         // turns red.
         w.intersectClipRect(QRect(0, 0, 500, 250));
         w.rectangle(kWindow);
     },
     {{0.25, 0.25, kRed}, {0.75, 0.25, kWhite}, {0.25, 0.75, kWhite}}},
    {"RestoreDcLiftsTheClip",
     [](MetafileWriter& w) {
         FillWith(w, kRed);
         // restoreDC undoes the clip set after saveDC, so the full-window fill must reach (0.75,
         // 0.75).
         w.saveDC();
         w.intersectClipRect(QRect(0, 0, 500, 250));
         w.restoreDC(-1);
         w.rectangle(kWindow);
     },
     {{0.25, 0.25, kRed}, {0.75, 0.75, kRed}}},
    {"StretchedBitmapKeepsItsOrientation",
     [](MetafileWriter& w) {
         // Each pixel of the 2 x 2 image should become one quadrant of the window. A flipped row
         // order would put blue at the top, which the probes catch.
         QImage image(2, 2, QImage::Format_RGB32);
         image.setPixel(0, 0, kRed);
         image.setPixel(1, 0, kGreen);
         image.setPixel(0, 1, kBlue);
         image.setPixel(1, 1, kYellow);
         w.stretchDib(kWindow, image);
     },
     {{0.25, 0.25, kRed}, {0.75, 0.25, kGreen}, {0.25, 0.75, kBlue}, {0.75, 0.75, kYellow}}},
};

// Each parameter pairs a kind with a scene; the suite below uses every pairing.
class SceneTest : public ::testing::TestWithParam<std::tuple<Kind, Scene>> {};

TEST_P(SceneTest, ShowsItsColoursWhereTheyWereDrawn) {
    const auto& [kind, scene] = GetParam();
    const Metafile metafile = Build(kind, scene.draw);
    // Its own size, larger, and stretched out of proportion.
    for (const QSize size : {kPictureSize, kPictureSize * 2, QSize(150, 150)}) {
        // The sizes are the picture's own size, double it, and 150 x 150. The probes hold at all
        // three only because the picture fills the target, stretched if needed.
        const QImage image = Play(metafile, size);
        for (const Probe& probe : scene.probes)
            EXPECT_EQ(At(image, probe.x, probe.y), probe.colour)
                << "at " << probe.x << ", " << probe.y << " in " << size.width() << " x "
                << size.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Metafile, SceneTest,
                         ::testing::Combine(::testing::Values(Kind::Wmf, Kind::Emf),
                                            ::testing::ValuesIn(kScenes)),
                         [](const auto& info) {
                             // Joins the kind and scene names, for example EmfEllipse.
                             return KindName(std::get<0>(info.param)) +
                                    std::get<1>(info.param).name;
                         });

// ---- Every bitmap record ----

// Red, green over blue, yellow.
QImage Quadrants() {
    // The same layout as the bitmap in the StretchedBitmapKeepsItsOrientation scene.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, kRed);
    image.setPixel(1, 0, kGreen);
    image.setPixel(0, 1, kBlue);
    image.setPixel(1, 1, kYellow);
    return image;
}

// Named for the GDI raster operations SRCCOPY and PATCOPY. They are written into the records
// unchanged.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kPatCopy = 0x00F00021;

// Bitmap records draw into a 4 x 2 unit window, so a 2 x 2 bitmap copied unstretched covers
// the left half of the picture.
const QRect kSmallWindow(0, 0, 4, 2);

// Each case fixes its own kind, because its record is raw bytes in one format.
struct BitmapCase {
    const char* name;
    Kind kind;
    std::function<void(MetafileWriter&)> draw;
    std::vector<Probe> probes;
};

void PrintTo(const BitmapCase& c, std::ostream* os) {
    *os << c.name;
}

// 0.125 and 0.375 are the centres of the left half's two columns, and 0.75 checks that the right
// half stays white.
const std::vector<Probe> kLeftHalfQuadrants = {{0.125, 0.25, kRed},
                                               {0.375, 0.25, kGreen},
                                               {0.125, 0.75, kBlue},
                                               {0.375, 0.75, kYellow},
                                               {0.75, 0.5, kWhite}};

// WMF bitmap parameters: raster operation, then 16-bit values in the record's order.
QByteArray WmfBitmap(std::uint32_t rop, std::initializer_list<int> words, const QByteArray& dib,
                     bool usage = false) {
    // Layout: the 32-bit rop, an optional 16-bit usage word, each word as a signed 16-bit value,
    // then the DIB. An empty dib leaves only the rop and words, as in the pattern-fill cases.
    test::ByteWriter p;
    p.u32(rop);
    if (usage)
        p.u16(0); // DIB_RGB_COLORS
    for (const int word : words)
        p.i16(word);
    p.bytes(dib);
    return p.data();
}

// EMF bitmap records: bounds, then the fields, with the DIB right after them.
QByteArray EmfBitmap(std::initializer_list<int> before, std::initializer_list<int> after,
                     const QByteArray& dib, bool withBitmap = true) {
    // Sixteen zero bytes stand for the bounds before the caller's leading fields.
    test::ByteWriter b;
    for (int i = 0; i < 4; ++i)
        b.i32(0);
    for (const int v : before)
        b.i32(v);
    // The offsets count from the start of the record. They cover the 8-byte type and size header,
    // the bytes written so far, the four offset and size fields (16 bytes) and the trailing
    // fields. For EmfBitBlt, 15 leading fields make b.size() 76, so fixed is 100 and the bits
    // start at 140.
    const int fixed = 8 + b.size() + 16 + int(after.size()) * 4;
    b.u32(withBitmap ? fixed : 0);
    // The first 40 bytes of dib are taken as the info header and the rest as pixel bits. Without a
    // bitmap, all four fields are zero and nothing follows.
    b.u32(withBitmap ? 40 : 0);
    b.u32(withBitmap ? fixed + 40 : 0);
    b.u32(withBitmap ? dib.size() - 40 : 0);
    for (const int v : after)
        b.i32(v);
    if (withBitmap)
        b.bytes(dib);
    return b.data();
}

// The cast relies on the test body having built the writer that matches the case's kind.
WmfWriter& AsWmf(MetafileWriter& w) {
    return static_cast<WmfWriter&>(w);
}
EmfWriter& AsEmf(MetafileWriter& w) {
    return static_cast<EmfWriter&>(w);
}

const BitmapCase kBitmaps[] = {
    {"WmfDibBitBlt", Kind::Wmf,
     [](MetafileWriter& w) {
         // The case expects the whole 2 x 2 source to be copied unstretched at the origin,
         // covering 2 of the window's 4 units: the left half.
         AsWmf(w).record(0x0940, WmfBitmap(kSrcCopy, {0, 0, 2, 2, 0, 0}, test::Dib24(Quadrants())));
     },
     kLeftHalfQuadrants},
    {"WmfDibStretchBlt", Kind::Wmf,
     [](MetafileWriter& w) {
         // The stretch record is expected to give the same left-half placement, with a DIB built
         // with Dib24's second argument set.
         AsWmf(w).record(
             0x0B41, WmfBitmap(kSrcCopy, {2, 2, 0, 0, 2, 2, 0, 0}, test::Dib24(Quadrants(), true)));
     },
     kLeftHalfQuadrants},
    {"WmfStretchDibSourceCountsFromTheBottom",
     Kind::Wmf,
     [](MetafileWriter& w) {
         // The source's first row and column of a bottom-up bitmap: its lower left pixel.
         AsWmf(w).record(
             0x0F43, WmfBitmap(kSrcCopy, {1, 1, 0, 0, 2, 4, 0, 0}, test::Dib24(Quadrants()), true));
     },
     {{0.5, 0.5, kBlue}}},
    {"WmfStretchDibTopDownSource",
     Kind::Wmf,
     [](MetafileWriter& w) {
         // The same words as the previous case but the other row order. The test's name calls this
         // DIB top-down, so the single source pixel is red.
         AsWmf(w).record(0x0F43, WmfBitmap(kSrcCopy, {1, 1, 0, 0, 2, 4, 0, 0},
                                           test::Dib24(Quadrants(), true), true));
     },
     {{0.5, 0.5, kRed}}},
    {"WmfPatBltFillsWithTheBrush",
     Kind::Wmf,
     [](MetafileWriter& w) {
         // With PATCOPY and no DIB, the area is painted with the selected brush; 2 x 2 units is
         // half the window.
         w.select(w.createBrush(0, kBlue));
         AsWmf(w).record(0x061D, WmfBitmap(kPatCopy, {2, 2, 0, 0}, {}));
     },
     {{0.25, 0.5, kBlue}, {0.75, 0.5, kWhite}}},
    {"WmfDibStretchBltWithoutBitmapFillsWithTheBrush",
     Kind::Wmf,
     [](MetafileWriter& w) {
         w.select(w.createBrush(0, kBlue));
         // Carries one more word than the stretch case above and no DIB. It must still fill 2 x 2
         // units with the selected brush.
         AsWmf(w).record(0x0B41, WmfBitmap(kPatCopy, {0, 2, 2, 0, 0, 2, 2, 0, 0}, {}));
     },
     {{0.25, 0.5, kBlue}, {0.75, 0.5, kWhite}}},
    {"EmfBitBlt", Kind::Emf,
     [](MetafileWriter& w) {
         // Destination 0, 0, 2 x 2, SRCCOPY, source 0, 0, identity transform, colours.
         AsEmf(w).record(76, EmfBitmap({0, 0, 2, 2, int(kSrcCopy), 0, 0, 0x3F800000, 0, 0,
                                        0x3F800000, 0, 0, 0, 0},
                                       {}, test::Dib24(Quadrants())));
     },
     kLeftHalfQuadrants},
    {"EmfStretchBlt", Kind::Emf,
     [](MetafileWriter& w) {
         // The trailing fields give the source size, here equal to the destination.
         AsEmf(w).record(77, EmfBitmap({0, 0, 2, 2, int(kSrcCopy), 0, 0, 0x3F800000, 0, 0,
                                        0x3F800000, 0, 0, 0, 0},
                                       {2, 2}, test::Dib24(Quadrants(), true)));
     },
     kLeftHalfQuadrants},
    {"EmfStretchDibitsSourceCountsFromTheBottom",
     Kind::Emf,
     [](MetafileWriter& w) {
         // Destination 0, 0 and a 1 x 1 source at 0, 0, then, after the offsets: usage, rop and a
         // destination of 4 x 2. That is the whole window, so one pixel fills it.
         AsEmf(w).record(
             81, EmfBitmap({0, 0, 0, 0, 1, 1}, {0, int(kSrcCopy), 4, 2}, test::Dib24(Quadrants())));
     },
     {{0.5, 0.5, kBlue}}},
    {"EmfBitBltWithoutBitmapFillsWithTheBrush",
     Kind::Emf,
     [](MetafileWriter& w) {
         w.select(w.createBrush(0, kBlue));
         // Passing false writes zero offsets and sizes and no bits, leaving only the brush to
         // paint with.
         AsEmf(w).record(76, EmfBitmap({0, 0, 2, 2, int(kPatCopy), 0, 0, 0x3F800000, 0, 0,
                                        0x3F800000, 0, 0, 0, 0},
                                       {}, {}, false));
     },
     {{0.25, 0.5, kBlue}, {0.75, 0.5, kWhite}}},
};

class BitmapRecordTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapRecordTest, LandsWhereItsRecordPutsIt) {
    const BitmapCase& c = GetParam();
    // For EMF the 200 x 100 frame gives 50 pixels per window unit. For WMF the picture is 192 x 96
    // and is scaled into the 200 x 100 image.
    std::unique_ptr<MetafileWriter> writer;
    if (c.kind == Kind::Wmf)
        writer = std::make_unique<WmfWriter>(kSmallWindow, 2); // 4 units at 2 per inch: 192 px
    else
        writer = std::make_unique<EmfWriter>(kSmallWindow, kPictureSize);
    writer->whiteBackground(kSmallWindow);
    c.draw(*writer);
    const QImage image = Play(Metafile::Parse(writer->finish()), kPictureSize);
    for (const Probe& probe : c.probes)
        EXPECT_EQ(At(image, probe.x, probe.y), probe.colour) << "at " << probe.x << ", " << probe.y;
}

INSTANTIATE_TEST_SUITE_P(Metafile, BitmapRecordTest, ::testing::ValuesIn(kBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scaling into the target ----

class PlayTest : public ::testing::TestWithParam<Kind> {
protected:
    // The same rectangle as the FilledRectangle scene: the middle half each way.
    Metafile redRectangle() {
        return Build(GetParam(), [](MetafileWriter& w) {
            FillWith(w, kRed);
            w.rectangle(QRect(250, 125, 500, 250));
        });
    }
};

TEST_P(PlayTest, KeepsProportionsAtEverySize) {
    const Metafile metafile = redRectangle();
    // 200 x 200 is out of proportion. Proportions kept here means the rectangle stays at the same
    // fractions of the target.
    for (const QSize size : {QSize(100, 50), QSize(200, 100), QSize(400, 200), QSize(200, 200)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage image = Play(metafile, size);
        EXPECT_EQ(At(image, 0.5, 0.5), kRed);
        // 0.27 and 0.73 lie just inside the rectangle's edges at 0.25 and 0.75, and 0.23 and 0.77
        // just outside. At 100 x 50 that margin is a pixel or two.
        EXPECT_EQ(At(image, 0.27, 0.27), kRed);
        EXPECT_EQ(At(image, 0.73, 0.73), kRed);
        EXPECT_EQ(At(image, 0.23, 0.5), kWhite);
        EXPECT_EQ(At(image, 0.77, 0.5), kWhite);
        EXPECT_EQ(At(image, 0.5, 0.23), kWhite);
        EXPECT_EQ(At(image, 0.5, 0.77), kWhite);
        EXPECT_EQ(At(image, 0.02, 0.02), kWhite);
        EXPECT_EQ(At(image, 0.98, 0.98), kWhite);
    }
}

TEST_P(PlayTest, DrawsOnlyInsideAnOffsetTarget) {
    // The 200 x 100 target at (50, 50) puts the rectangle at x 100..200 and y 75..125. (60, 60) is
    // picture background, and (150, 155) lies just below the target's bottom edge at 150.
    const QImage image = Play(redRectangle(), QSize(300, 200), QRectF(50, 50, 200, 100));
    EXPECT_EQ(image.pixel(150, 100), kRed);
    EXPECT_EQ(image.pixel(60, 60), kWhite);
    EXPECT_EQ(image.pixel(240, 140), kWhite);
    EXPECT_EQ(image.pixel(40, 40), kGrey);
    EXPECT_EQ(image.pixel(260, 160), kGrey);
    EXPECT_EQ(image.pixel(150, 155), kGrey);
}

// Whatever the file does with its own clip, nothing shows outside the target.
TEST_P(PlayTest, DrawingBeyondTheFrameStaysOutsideTheTarget) {
    // Spans x -1000..2000 and y -500..1000, a full window width past each side.
    const QRect everywhere(-1000, -500, 3000, 1500);
    // The variants are: no clip, a clip larger than the frame, and a clip lifted again by
    // restoreDC.
    const std::function<void(MetafileWriter&)> clips[] = {
        [](MetafileWriter&) {},
        [&](MetafileWriter& w) { w.intersectClipRect(everywhere); },
        [](MetafileWriter& w) {
            w.saveDC();
            w.intersectClipRect(QRect(0, 0, 500, 250));
            w.restoreDC(-1);
        },
    };
    for (const auto& clip : clips) {
        const Metafile metafile = Build(GetParam(), [&](MetafileWriter& w) {
            FillWith(w, kRed);
            clip(w);
            w.rectangle(everywhere);
            w.select(w.createFont(-150, 400, false, "DejaVu Sans"));
            // Text starting 1000 units left of the window runs well past both sides, so the target
            // must also bound text.
            w.textOut({-1000, 200}, "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH");
        });
        const QImage image = Play(metafile, QSize(300, 200), QRectF(50, 50, 200, 100));
        // Inside the target near its top, which the oversized rectangle covers. The points below
        // lie outside the target in each direction.
        EXPECT_EQ(image.pixel(150, 60), kRed);
        for (const QPoint outside : {QPoint(20, 20), QPoint(280, 180), QPoint(20, 100),
                                     QPoint(280, 100), QPoint(150, 20), QPoint(150, 180)})
            EXPECT_EQ(image.pixel(outside), kGrey) << outside.x() << ", " << outside.y();
    }
}

TEST_P(PlayTest, EmptyTargetDrawsNothing) {
    // A zero-size target must leave all 2500 pixels grey.
    const QImage image = Play(redRectangle(), QSize(50, 50), QRectF(10, 10, 0, 0));
    EXPECT_EQ(PixelsOf(image, kGrey), 50 * 50);
}

// ---- Text ----

class TextTest : public ::testing::TestWithParam<Kind> {
protected:
    // align and bkMode are passed through raw. The tests' names call align 0 and 2 left-top and
    // right, and bkMode 1 and 2 transparent and opaque. Black text on a yellow background makes
    // glyphs dark and the cell fill countable by exact colour.
    QImage drawText(int align, int bkMode, QPoint at, const QString& text) {
        return Play(Build(GetParam(),
                          [&](MetafileWriter& w) {
                              w.select(w.createFont(-150, 700, false, "DejaVu Sans"));
                              w.setTextColor(qRgb(0, 0, 0));
                              w.setBkColor(kYellow);
                              w.setBkMode(bkMode);
                              w.setTextAlign(align);
                              w.textOut(at, text);
                          }),
                    kPictureSize);
    }
};

TEST_P(TextTest, LeftTopTextStartsAtItsReference) {
    // The reference point (100, 100) units is (0.1, 0.2). Glyphs must hang below and to the right
    // of it: none above 0.18, left of 0.09, or below 0.6.
    const QImage image = drawText(0, 1, {100, 100}, "HHHH");
    EXPECT_GT(DarkPixels(image, QRectF(0.1, 0.2, 0.4, 0.32)), 100);
    EXPECT_EQ(DarkPixels(image, QRectF(0.0, 0.0, 1.0, 0.18)), 0);
    EXPECT_EQ(DarkPixels(image, QRectF(0.0, 0.0, 0.09, 1.0)), 0);
    EXPECT_EQ(DarkPixels(image, QRectF(0.0, 0.6, 1.0, 0.4)), 0);
    EXPECT_EQ(PixelsOf(image, kYellow), 0); // transparent background mode
}

TEST_P(TextTest, RightAlignedTextEndsAtItsReference) {
    // The reference at x 900 is 0.9 of the width. The glyphs must end there, with none past 0.92
    // and none in the left 0.3.
    const QImage image = drawText(2, 1, {900, 100}, "HHHH");
    EXPECT_GT(DarkPixels(image, QRectF(0.6, 0.2, 0.29, 0.32)), 100);
    EXPECT_EQ(DarkPixels(image, QRectF(0.0, 0.0, 0.3, 1.0)), 0);
    EXPECT_EQ(DarkPixels(image, QRectF(0.92, 0.0, 0.08, 1.0)), 0);
}

TEST_P(TextTest, OpaqueModeFillsTheTextCell) {
    // Opaque mode must paint yellow behind the glyphs.
    const QImage image = drawText(0, 2, {100, 100}, "HHHH");
    EXPECT_GT(PixelsOf(image, kYellow), 100);
    EXPECT_GT(DarkPixels(image, QRectF(0.1, 0.2, 0.4, 0.32)), 100);
}

TEST_P(TextTest, UnderlineRunsUnderTheGapBetweenWords) {
    // x 0.17..0.23 falls among the spaces between the two I's of the 400 x 200 picture, so only an
    // underline can darken it.
    const QRectF gap(0.17, 0.4, 0.06, 0.2);
    for (const bool underline : {false, true}) {
        const QImage image =
            Play(Build(GetParam(),
                       [&](MetafileWriter& w) {
                           w.select(w.createFont(-150, 400, false, "DejaVu Sans", underline));
                           w.setBkMode(1);
                           w.textOut({100, 100}, "I    I");
                       }),
                 kPictureSize * 2);
        EXPECT_GT(DarkPixels(image, QRectF(0.1, 0.2, 0.06, 0.3)), 20); // the first I
        if (underline)
            EXPECT_GT(DarkPixels(image, gap), 5);
        else
            EXPECT_EQ(DarkPixels(image, gap), 0);
    }
}

TEST_P(TextTest, ScalesWithTheTarget) {
    const Metafile metafile = Build(GetParam(), [](MetafileWriter& w) {
        w.select(w.createFont(-150, 400, false, "DejaVu Sans"));
        w.setBkMode(1);
        w.textOut({100, 100}, "HHHH");
    });
    // Counts dark pixels over the whole image at both sizes; the guard below makes sure the small
    // count is meaningful.
    const int small = DarkPixels(Play(metafile, kPictureSize), QRectF(0, 0, 1, 1));
    const int large = DarkPixels(Play(metafile, kPictureSize * 2), QRectF(0, 0, 1, 1));
    ASSERT_GT(small, 50);
    // Four times the area, give or take the glyph edges.
    EXPECT_GT(large, small * 3);
    EXPECT_LT(large, small * 5);
}

INSTANTIATE_TEST_SUITE_P(Metafile, PlayTest, ::testing::Values(Kind::Wmf, Kind::Emf),
                         [](const auto& info) { return KindName(info.param); });
INSTANTIATE_TEST_SUITE_P(Metafile, TextTest, ::testing::Values(Kind::Wmf, Kind::Emf),
                         [](const auto& info) { return KindName(info.param); });

// ---- Sizes and kinds ----

TEST(MetafileSize, PlaceableHeaderGivesPixelsAt96Dpi) {
    // expected is the box extent divided by unitsPerInch, times 96, rounded.
    struct Case {
        QRect box;
        int unitsPerInch;
        QSize expected;
    };
    // 1000 / 480 x 96 = 200. 1440 / 1440 x 96 = 96. The box at (100, 100) has the same 1000 x 500
    // extent: at 1440 per inch that gives 66.7 and 33.3, so 67 by 33. The offset is ignored and
    // rounding goes to nearest.
    for (const Case& c :
         {Case{{0, 0, 1000, 500}, 480, {200, 100}}, Case{{0, 0, 1440, 720}, 1440, {96, 48}},
          Case{{100, 100, 1000, 500}, 1440, {67, 33}}, Case{{0, 0, 96, 96}, 96, {96, 96}}}) {
        WmfWriter writer(c.box, c.unitsPerInch);
        writer.whiteBackground(c.box);
        const Metafile metafile = Metafile::Parse(writer.finish());
        EXPECT_EQ(metafile.size(), c.expected) << c.unitsPerInch;
        EXPECT_FALSE(metafile.enhanced());
    }
}

TEST(MetafileSize, WithoutPlaceableHeaderTheWindowIsInPixels) {
    // With no header, the window extent is taken as pixels. No background is drawn, so undrawn
    // parts stay grey.
    WmfWriter writer(QRect(0, 0, 300, 150), 0, /*placeable=*/false);
    writer.select(writer.createBrush(0, kRed));
    writer.rectangle(QRect(0, 0, 150, 150));
    const Metafile metafile = Metafile::Parse(writer.finish());
    EXPECT_EQ(metafile.size(), QSize(300, 150));
    const QImage image = Play(metafile, QSize(300, 150));
    EXPECT_EQ(image.pixel(75, 75), kRed);
    EXPECT_EQ(image.pixel(225, 75), kGrey);
}

TEST(MetafileSize, EnhancedFrameGivesPixelsAt96Dpi) {
    for (const QSize size : {QSize(200, 100), QSize(37, 411)}) {
        // 37 x 411 has nothing to do with the square window, so the size must come from the frame
        // alone.
        EmfWriter writer(QRect(0, 0, 1000, 1000), size);
        writer.whiteBackground(QRect(0, 0, 1000, 1000));
        const QByteArray file = writer.finish();
        const Metafile metafile = Metafile::Parse(file);
        EXPECT_EQ(metafile.size(), size);
        EXPECT_TRUE(metafile.enhanced());
        // data() must return exactly the bytes that were parsed.
        EXPECT_EQ(metafile.data(), file);
    }
}

TEST(MetafileSize, WithoutHeaderOrWindowTheDrawingIsTheFrame) {
    // With an empty window and no header, the size falls back to the drawing's extent, 120 x 60
    // within a pixel.
    WmfWriter writer(QRect(), 0, /*placeable=*/false);
    writer.select(writer.createPen(5, 0, 0));
    writer.select(writer.createBrush(0, kRed));
    writer.rectangle(QRect(100, 50, 120, 60));
    const Metafile metafile = Metafile::Parse(writer.finish());
    EXPECT_NEAR(metafile.size().width(), 120, 1);
    EXPECT_NEAR(metafile.size().height(), 60, 1);
    // At half size the drawing still fills the target: red near opposite corners shows that the
    // rectangle's offset at (100, 50) is removed.
    const QImage image = Play(metafile, QSize(60, 30));
    EXPECT_EQ(image.pixel(2, 2), kRed);
    EXPECT_EQ(image.pixel(57, 27), kRed);
}

TEST(WindowsMetafile, ExtTextOutFillsItsOpaqueRectangle) {
    WmfWriter w(kWindow, 480);
    w.whiteBackground(kWindow);
    w.select(w.createFont(-150, 700, false, "DejaVu Sans"));
    w.setBkColor(kYellow);
    // The mode set here is transparent, so any yellow must come from the record's opaque
    // rectangle.
    w.setBkMode(1);
    // y, x, length, ETO_OPAQUE, then the rectangle as left, top, right, bottom, then "HH".
    w.record(0x0A32, {100, 100, 2, 2, 50, 50, 950, 450, 0x4848});
    const QImage image = Play(Metafile::Parse(w.finish()), kPictureSize);
    // The rectangle 50..950 by 50..450 is fractions 0.05..0.95 by 0.1..0.9, so (0.8, 0.8) lies
    // inside it and (0.02, 0.02) outside.
    EXPECT_EQ(At(image, 0.8, 0.8), kYellow);
    EXPECT_EQ(At(image, 0.02, 0.02), kWhite);
    EXPECT_GT(DarkPixels(image, QRectF(0.1, 0.2, 0.3, 0.32)), 50);
}

// ---- Enhanced-only records ----

Metafile BuildEmf(const std::function<void(EmfWriter&)>& scene) {
    // Like Build, but hands the scene an EmfWriter so it can call records that only EMF has.
    EmfWriter writer(kWindow, kPictureSize);
    writer.whiteBackground(kWindow);
    scene(writer);
    return Metafile::Parse(writer.finish());
}

TEST(EnhancedMetafile, WorldTransformScalesAndMoves) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  FillWith(w, kRed);
                                  // Halves and then shifts by (500, 250), mapping the window onto
                                  // 500..1000 by 250..500: the lower-right quarter. (0.45, 0.75)
                                  // is just left of it.
                                  w.setWorldTransform(0.5f, 0, 0, 0.5f, 500, 250);
                                  w.rectangle(kWindow);
                              }),
                              kPictureSize);
    EXPECT_EQ(At(image, 0.75, 0.75), kRed);
    EXPECT_EQ(At(image, 0.25, 0.25), kWhite);
    EXPECT_EQ(At(image, 0.45, 0.75), kWhite);
}

TEST(EnhancedMetafile, FillPathFillsWhatThePathEncloses) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  FillWith(w, kBlue);
                                  w.record(59, {}); // begin path
                                  w.moveTo({100, 50});
                                  w.lineTo({900, 50});
                                  w.lineTo({900, 450});
                                  w.record(61, {});           // close figure
                                  w.record(60, {});           // end path
                                  w.record(62, {0, 0, 0, 0}); // fill path
                              }),
                              kPictureSize);
    // The closed triangle lies above its diagonal from (100, 50) to (900, 450). At x 800 the
    // diagonal is at y 400, so (800, 150) is inside. At x 200 it is at y 100, so (200, 350) is
    // outside.
    EXPECT_EQ(At(image, 0.8, 0.3), kBlue);
    EXPECT_EQ(At(image, 0.2, 0.7), kWhite);
}

TEST(EnhancedMetafile, DrawingInsideAPathIsNotPainted) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  FillWith(w, kBlue);
                                  w.record(59, {});
                                  // Shapes drawn between begin path and end path only add to the
                                  // path. With no fill or stroke record, nothing reaches the
                                  // image.
                                  w.rectangle(QRect(250, 125, 500, 250));
                                  w.record(60, {});
                              }),
                              kPictureSize);
    EXPECT_EQ(At(image, 0.5, 0.5), kWhite);
}

TEST(EnhancedMetafile, StockObjectsAreSelectable) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  // Stock handles need no create record before selection.
                                  w.select(int(0x80000008)); // NULL_PEN
                                  w.select(int(0x80000004)); // BLACK_BRUSH
                                  w.rectangle(QRect(250, 125, 500, 250));
                              }),
                              kPictureSize);
    EXPECT_EQ(At(image, 0.5, 0.5), qRgb(0, 0, 0));
}

TEST(EnhancedMetafile, FixedMappingModeHasUpwardY) {
    // A 200 x 100 pixel frame at 96 dpi is about 529 x 265 tenths of a millimetre.
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  FillWith(w, kRed);
                                  w.record(17, {2}); // MM_LOMETRIC
                                  w.record(10, {0, 0});
                                  w.record(12, {0, 0});
                                  // With y upward, negative y runs down the picture. 264 and 132
                                  // are about half of 529 and 265, so the rectangle must land in
                                  // the upper-left quarter.
                                  w.rectangle(QRect(0, -132, 264, 132));
                              }),
                              kPictureSize);
    EXPECT_EQ(At(image, 0.25, 0.25), kRed);
    EXPECT_EQ(At(image, 0.75, 0.25), kWhite);
    EXPECT_EQ(At(image, 0.25, 0.75), kWhite);
}

TEST(EnhancedMetafile, ClipRegionInDeviceUnits) {
    const QImage image =
        Play(BuildEmf([](EmfWriter& w) {
                 FillWith(w, kRed);
                 // RGN_COPY of one rectangle: the left half.
                 w.record(75, {48, 5, 32, 1, 1, 16, 0, 0, 100, 100, 0, 0, 100, 100});
                 // The clip stops the red fill at half the width.
                 w.rectangle(kWindow);
                 w.record(75, {0, 5}); // no region: unclipped again
                 w.select(w.createBrush(0, kBlue));
                 // x 800..1000 is 0.8..1.0 of the width. Blue there shows the clip was lifted,
                 // while white at 0.65 shows the earlier red had been clipped.
                 w.rectangle(QRect(800, 0, 200, 500));
             }),
             kPictureSize);
    EXPECT_EQ(At(image, 0.25, 0.5), kRed);
    EXPECT_EQ(At(image, 0.65, 0.5), kWhite);
    EXPECT_EQ(At(image, 0.9, 0.5), kBlue);
}

TEST(EnhancedMetafile, SpacingArrayPlacesEachCharacter) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  w.select(w.createFont(-150, 700, false, "DejaVu Sans"));
                                  w.setBkMode(1);
                                  // "II" at 100, 100, the second character 700 units on.
                                  w.record(84, {0,  0, 0, 0, 1, 0, 0,  100,      100, 2,
                                                76, 0, 0, 0, 0, 0, 80, 0x490049, 700, 0});
                              }),
                              kPictureSize);
    // The two I's land at 100 and 800 units, fractions 0.1 and 0.8.
    EXPECT_GT(DarkPixels(image, QRectF(0.08, 0.2, 0.1, 0.32)), 20);
    EXPECT_GT(DarkPixels(image, QRectF(0.78, 0.2, 0.1, 0.32)), 20);
    // Nothing may be drawn between them, so the spacing array must replace the font's own advance.
    EXPECT_EQ(DarkPixels(image, QRectF(0.25, 0.0, 0.45, 1.0)), 0);
}

TEST(EnhancedMetafile, WideTextBeyondLatin1IsDrawn) {
    const QImage image = Play(BuildEmf([](EmfWriter& w) {
                                  w.select(w.createFont(-150, 700, false, "DejaVu Sans"));
                                  w.setBkMode(1);
                                  // The omegas lie outside Latin-1, so this path needs the
                                  // wide-character text record.
                                  w.textOut({100, 100}, QString::fromUtf8("ΩΩΩ"));
                              }),
                              kPictureSize);
    EXPECT_GT(DarkPixels(image, QRectF(0.1, 0.2, 0.5, 0.32)), 100);
}

} // namespace
} // namespace ov
