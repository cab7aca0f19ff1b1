// How the control shows its picture: placement, background, the opaque style, auto-size,
// the repaints that property puts cause and the painting itself.

#include "ControlTestSupport.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

using namespace ovtest;

// Renders the widget off screen and converts it to RGB32, whose pixels carry a full alpha byte
// just as QColor::rgb() does, so Uniform can compare them directly.
QImage Grab(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// "" when every pixel of area has the colour, else where the first one differs.
std::string Uniform(const QImage& image, const QRect& area, QColor colour) {
    // Walks the area row by row, left to right. QRect's right() and bottom() are inclusive, so
    // QRect(0, 0, 50, 40) checks x 0..49 and y 0..39. An empty result makes EXPECT_EQ(..., "")
    // pass, and a failure prints the first differing pixel.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != colour.rgb())
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                       QColor(image.pixel(x, y)).name().toStdString() + ", not " +
                       colour.name().toStdString();
    return "";
}

// ov::Rect holds edges, not a size: a 160 × 120 placement at the origin is RectOf(0, 0, 160, 120).
ov::Rect RectOf(int left, int top, int right, int bottom) {
    return ov::Rect{left, top, right, bottom};
}

class ImagePainting : public ControlTest {};

// ---- repaints ----

struct FlagCase {
    const char* name;
    // The setter is called through a member pointer, so one loop drives every flag.
    HRESULT (IOvImageX::*put)(VARIANT_BOOL);
    // The value the control starts with; putting it again must not repaint.
    VARIANT_BOOL initial;
    // False for flags whose change must cause no repaint at all.
    bool repaintsWhenChanged;
};

// For each flag, putting its starting value must not repaint. Putting the opposite value must
// repaint, unless the flag is plain or the control is then hidden. Putting the start back must
// repaint whenever the flag repaints. For Visible, the change hides the widget, so only the change
// back, which shows it again, is counted.
TEST_F(ImagePainting, AFlagPutOfTheSameValueDoesNotRepaintAChangeDoes) {
    const FlagCase cases[] = {
        {"Center", &IOvImageX::put_Center, VARIANT_FALSE, true},
        {"StretchExpand", &IOvImageX::put_StretchExpand, VARIANT_FALSE, true},
        {"StretchShrink", &IOvImageX::put_StretchShrink, VARIANT_FALSE, true},
        {"Transparent", &IOvImageX::put_Transparent, VARIANT_FALSE, true},
        {"FixedAspect", &IOvImageX::put_FixedAspect, VARIANT_TRUE, true},
        {"Visible", &IOvImageX::put_Visible, VARIANT_TRUE, true},
        {"IncrementalDisplay", &IOvImageX::put_IncrementalDisplay, VARIANT_FALSE, false},
        {"DoubleBuffered", &IOvImageX::put_DoubleBuffered, VARIANT_FALSE, false},
    };
    auto control = NewControl();
    ComPtr<IPictureDisp> picture = SolidPicture(40, 30, Qt::darkGreen);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    host(*control, 10, 10, 120, 90);
    // A widget of the same window away from the control: once it has painted, every
    // invalidation made before it has been painted too (one window paints in one pass).
    QWidget sentinel(window_.get());
    // Placed at 300, 250, outside the control's x 10..129 and y 10..99, so updating it does not
    // invalidate the control.
    sentinel.setGeometry(300, 250, 10, 10);
    sentinel.show();
    PaintCounter sentinelPaints(&sentinel);
    // Returns false if the sentinel is not painted before QTest::qWaitFor times out, and the
    // ASSERT_TRUE calls turn that into a stopped test.
    auto settle = [&] {
        const int before = sentinelPaints.paints;
        sentinel.update();
        return QTest::qWaitFor([&] { return sentinelPaints.paints > before; });
    };
    // Counts the control's own paint events. The settle that follows lets the paint from showing
    // it finish before any baseline is taken.
    PaintCounter paints(&control->image());
    ASSERT_TRUE(settle());

    for (const FlagCase& flag : cases) {
        SCOPED_TRACE(flag.name);
        int before = paints.paints;
        ASSERT_EQ((control.get()->*flag.put)(flag.initial), S_OK);
        ASSERT_TRUE(settle());
        EXPECT_EQ(paints.paints, before) << "same value repainted";

        // VARIANT_TRUE is -1 and VARIANT_FALSE 0, so this flips the starting value: FixedAspect's
        // -1 becomes 0, and Center's 0 becomes -1.
        const auto changed = static_cast<VARIANT_BOOL>(flag.initial ? 0 : -1);
        ASSERT_EQ((control.get()->*flag.put)(changed), S_OK);
        ASSERT_TRUE(settle());
        if (!flag.repaintsWhenChanged) {
            EXPECT_EQ(paints.paints, before) << "plain flag repainted";
        } else if (control->image().isVisible()) { // a hidden control is not painted
            EXPECT_GT(paints.paints, before) << "change not repainted";
        }

        // A new baseline, so the change back is measured on its own.
        before = paints.paints;
        ASSERT_EQ((control.get()->*flag.put)(flag.initial), S_OK); // back
        ASSERT_TRUE(settle());
        if (flag.repaintsWhenChanged) {
            EXPECT_GT(paints.paints, before) << "change back not repainted";
        }
    }

    // The colour repaints on every put.
    const int before = paints.paints;
    // 0x0000FF is red, since red sits in the low byte.
    ASSERT_EQ(control->put_Color(0x0000FF), S_OK);
    ASSERT_TRUE(settle());
    EXPECT_GT(paints.paints, before);
}

// HandlePictureProgress paints only when passed true while IncrementalDisplay is on, and then it
// paints before it returns: the counts are read without running the event loop.
TEST_F(ImagePainting, ProgressPaintsAtOnceOnlyWithIncrementalDisplay) {
    auto control = NewControl();
    host(*control, 0, 0, 50, 50);
    ov::ImageWidget& image = control->image();
    PaintCounter paints(&image);
    image.HandlePictureProgress(true);
    EXPECT_EQ(paints.paints, 0);
    image.setIncrementalDisplay(true);
    image.HandlePictureProgress(false);
    EXPECT_EQ(paints.paints, 0);
    image.HandlePictureProgress(true);
    EXPECT_EQ(paints.paints, 1) << "painted before returning";
}

// The Visible property and the widget's visibility follow each other both ways.
TEST_F(ImagePainting, VisibleShowsAndHidesTheWidget) {
    auto control = NewControl();
    host(*control, 0, 0, 50, 50);
    VARIANT_BOOL visible = VARIANT_FALSE;
    ASSERT_EQ(control->get_Visible(&visible), S_OK);
    EXPECT_EQ(visible, VARIANT_TRUE);
    EXPECT_TRUE(control->image().isVisible());

    ASSERT_EQ(control->put_Visible(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(control->image().isVisible());
    control->get_Visible(&visible);
    EXPECT_EQ(visible, VARIANT_FALSE);
    ASSERT_EQ(control->put_Visible(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(control->image().isVisible());

    // Hidden before it has a parent, it stays hidden when it gets one.
    auto hidden = NewControl();
    ASSERT_EQ(hidden->put_Visible(VARIANT_FALSE), S_OK);
    // The hidden flag set before SetParentWidget is kept when the widget gets a parent.
    ASSERT_EQ(hidden->SetParentWidget(window_.get()), S_OK);
    EXPECT_FALSE(hidden->image().isVisible());
}

// ---- auto-size ----

TEST_F(ImagePainting, AutoSizeTakesThePictureSizeAndKeepsItForAnEmptyPicture) {
    // Trace: the bounds are 7, 9, 105 × 105, and turning AutoSize on alone keeps them. A 320 × 240
    // picture then resizes the widget and leaves its top-left at 7, 9.
    auto control = NewControl();
    ASSERT_EQ(control->SetBounds(7, 9, 105, 105), S_OK);
    ASSERT_EQ(control->put_AutoSize(VARIANT_TRUE), S_OK);
    EXPECT_EQ(control->image().geometry(), QRect(7, 9, 105, 105)) << "no picture: size kept";

    ComPtr<IPictureDisp> picture = SolidPicture(320, 240, Qt::gray);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    EXPECT_EQ(control->image().geometry(), QRect(7, 9, 320, 240));

    // A picture object built without a graphic. Like a null picture, it leaves the size as it was.
    auto empty = ov::com::MakeObject<ov::PictureObject>(nullptr);
    ASSERT_EQ(control->put_Picture(empty.get()), S_OK);
    EXPECT_EQ(control->image().size(), QSize(320, 240));
    ASSERT_EQ(control->put_Picture(nullptr), S_OK);
    EXPECT_EQ(control->image().size(), QSize(320, 240));

    // Off, a picture leaves the size; turned on, the size follows at once.
    ASSERT_EQ(control->put_AutoSize(VARIANT_FALSE), S_OK);
    ComPtr<IPictureDisp> small = SolidPicture(64, 48, Qt::gray);
    ASSERT_EQ(control->put_Picture(small.get()), S_OK);
    EXPECT_EQ(control->image().size(), QSize(320, 240));
    // Turning AutoSize back on sizes the widget at once to the 64 × 48 picture that was put while
    // it was off.
    ASSERT_EQ(control->put_AutoSize(VARIANT_TRUE), S_OK);
    EXPECT_EQ(control->image().geometry(), QRect(7, 9, 64, 48));
}

// ---- opaque style and background ----

struct OpaqueCase {
    const char* name;
    int pictureWidth, pictureHeight; // 0: no picture
    bool stretchExpand, transparent;
    // Expected value of both opaque() and Qt::WA_OpaquePaintEvent.
    bool opaque;
};

// A new control is 105 × 105, so the 105 × 105 case just covers it, while 50 × 200 covers its
// height only. The control is opaque only when the picture, grown by StretchExpand or not, covers
// both sides, and Transparent turns opacity off in every case. The widget attribute must match
// opaque(), because Qt leaves an opaque-paint widget unerased.
TEST_F(ImagePainting, TheOpaqueStyleFollowsWhetherThePictureCoversTheControl) {
    const OpaqueCase cases[] = {
        {"no picture", 0, 0, false, false, false},
        {"smaller, not stretched", 50, 40, false, false, false},
        {"narrower only", 50, 200, false, false, false},
        {"as large", 105, 105, false, false, true},
        {"larger", 200, 150, false, false, true},
        {"smaller, stretched", 50, 40, true, false, true},
        {"larger but transparent", 200, 150, false, true, false},
        {"stretched but transparent", 50, 40, true, true, false},
    };
    for (const OpaqueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each case, so flags from the previous case do not carry over.
        auto control = NewControl();
        ASSERT_EQ(control->put_StretchExpand(ToVariantBool(c.stretchExpand)), S_OK);
        ASSERT_EQ(control->put_Transparent(ToVariantBool(c.transparent)), S_OK);
        if (c.pictureWidth > 0) {
            ComPtr<IPictureDisp> picture = SolidPicture(c.pictureWidth, c.pictureHeight, Qt::red);
            ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
        }
        EXPECT_EQ(control->image().opaque(), c.opaque);
        EXPECT_EQ(control->image().testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
    }
}

TEST_F(ImagePainting, ASmallPictureLeavesTheRestPaintedWithColor) {
    auto control = NewControl();
    ASSERT_EQ(control->put_Color(0x0000FF), S_OK); // red
    ComPtr<IPictureDisp> picture = SolidPicture(50, 40, Qt::green);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    host(*control, 0, 0, 105, 105);
    EXPECT_FALSE(control->image().opaque());

    const QImage shown = Grab(control->image());
    ASSERT_EQ(shown.size(), QSize(105, 105));
    // The picture is drawn unscaled at the top-left, 50 × 40. The two red checks cover the strip
    // to its right (x 50..104) and the strip below it (y 40..104).
    EXPECT_EQ(Uniform(shown, QRect(0, 0, 50, 40), Qt::green), "");
    EXPECT_EQ(Uniform(shown, QRect(50, 0, 55, 105), Qt::red), "");
    EXPECT_EQ(Uniform(shown, QRect(0, 40, 50, 65), Qt::red), "");
}

TEST_F(ImagePainting, AnEmptyControlPaintsOnlyItsColor) {
    auto control = NewControl();
    host(*control, 0, 0, 60, 40);
    // The default is the system window colour.
    EXPECT_EQ(
        Uniform(Grab(control->image()), QRect(0, 0, 60, 40), ov::ResolveColor(ov::kWindowColor)),
        "");
    ASSERT_EQ(control->put_Color(0xFF8000), S_OK); // blue FF, green 80, red 00
    EXPECT_EQ(Uniform(Grab(control->image()), QRect(0, 0, 60, 40), QColor(0x00, 0x80, 0xFF)), "");
}

// The program's own control: 160 × 120, both stretch flags, Transparent and FixedAspect on,
// Center off, black.
class ApplicationControl : public ImagePainting {
protected:
    // The base SetUp runs first, so its state exists before the control is made. Every property is
    // put before host. Color 0 is black.
    void SetUp() override {
        ImagePainting::SetUp();
        control_ = NewControl();
        ASSERT_EQ(control_->put_HelpType(htKeyword), S_OK);
        ASSERT_EQ(control_->put_Color(0), S_OK);
        ASSERT_EQ(control_->put_StretchExpand(VARIANT_TRUE), S_OK);
        ASSERT_EQ(control_->put_StretchShrink(VARIANT_TRUE), S_OK);
        ASSERT_EQ(control_->put_Transparent(VARIANT_TRUE), S_OK);
        host(*control_, 10, 51, 160, 120);
    }
    // The control is released before the base TearDown, so it does not outlive what that teardown
    // clears.
    void TearDown() override {
        control_ = nullptr;
        ImagePainting::TearDown();
    }
    ComPtr<ov::ImageControl> control_;
};

// The picture goes in through IDispatch by DISPID. 640 × 480 and 160 × 120 are both 4:3, so
// StretchShrink scales by exactly one quarter and each quadrant becomes 80 × 60.
TEST_F(ApplicationControl, AFourByThreeFrameFillsTheControl) {
    ComPtr<IPictureDisp> frame = QuadrantPicture(640, 480);
    ASSERT_EQ(DispatchPut(control_.get(), OvImageXDispId::Picture,
                          ComVariant(static_cast<IDispatch*>(frame.get()))),
              S_OK);
    EXPECT_EQ(control_->image().placementRect(), RectOf(0, 0, 160, 120));
    const QImage shown = Grab(control_->image());
    EXPECT_EQ(Uniform(shown, QRect(0, 0, 80, 60), Qt::red), "");
    EXPECT_EQ(Uniform(shown, QRect(80, 0, 80, 60), Qt::green), "");
    EXPECT_EQ(Uniform(shown, QRect(0, 60, 80, 60), Qt::blue), "");
    EXPECT_EQ(Uniform(shown, QRect(80, 60, 80, 60), Qt::yellow), "");
}

// 320 × 200 is wider than 4:3. The width limits the scale to 160 / 320 = 0.5, giving 160 × 100.
// The picture stays at the top-left because Center is off, which leaves rows 100..119 uncovered.
TEST_F(ApplicationControl, AWiderFrameKeepsItsAspectAtTheTopLeft) {
    ComPtr<IPictureDisp> frame = QuadrantPicture(320, 200);
    ASSERT_EQ(control_->put_Picture(frame.get()), S_OK);
    EXPECT_EQ(control_->image().placementRect(), RectOf(0, 0, 160, 100));
    const QImage shown = Grab(control_->image());
    EXPECT_EQ(Uniform(shown, QRect(0, 0, 80, 50), Qt::red), "");
    EXPECT_EQ(Uniform(shown, QRect(80, 0, 80, 50), Qt::green), "");
    EXPECT_EQ(Uniform(shown, QRect(0, 50, 80, 50), Qt::blue), "");
    EXPECT_EQ(Uniform(shown, QRect(80, 50, 80, 50), Qt::yellow), "");
    // Below the picture the control is erased with its colour before painting.
    EXPECT_FALSE(control_->image().opaque());
    EXPECT_EQ(Uniform(shown, QRect(0, 100, 160, 20), Qt::black), "");
}

// With no stretch flags, the 400 × 300 picture keeps its size and is centred in 300 × 200: left
// (300 − 400) / 2 = −50, top (200 − 300) / 2 = −50.
TEST_F(ImagePainting, ACentredLargerPictureIsCutEvenlyOnBothSides) {
    auto control = NewControl();
    ASSERT_EQ(control->put_Center(VARIANT_TRUE), S_OK);
    ComPtr<IPictureDisp> picture = QuadrantPicture(400, 300);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    host(*control, 0, 0, 300, 200);
    EXPECT_EQ(control->image().placementRect(), RectOf(-50, -50, 350, 250));
    const QImage shown = Grab(control->image());
    // The quadrants meet at the picture's 200, 150: the control's 150, 100.
    EXPECT_EQ(Uniform(shown, QRect(0, 0, 150, 100), Qt::red), "");
    EXPECT_EQ(Uniform(shown, QRect(150, 100, 150, 100), Qt::yellow), "");
}

// 0x00FFFF is red FF, green FF and blue 00, with red in the low byte, which makes yellow. Centred,
// the 60 × 30 picture starts at (100 − 60) / 2 = 20 and (80 − 30) / 2 = 25. So rows 0..24 show
// only the colour, and the red quadrant covers x 20..49, y 25..39.
TEST_F(ImagePainting, DoubleBufferedPaintsTheSame) {
    auto control = NewControl();
    ASSERT_EQ(control->put_Color(0x00FFFF), S_OK);
    ASSERT_EQ(control->put_Center(VARIANT_TRUE), S_OK);
    ComPtr<IPictureDisp> picture = QuadrantPicture(60, 30);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    host(*control, 0, 0, 100, 80);
    for (VARIANT_BOOL transparent : {VARIANT_FALSE, VARIANT_TRUE}) {
        SCOPED_TRACE(transparent);
        ASSERT_EQ(control->put_Transparent(transparent), S_OK);
        ASSERT_EQ(control->put_DoubleBuffered(VARIANT_FALSE), S_OK);
        const QImage direct = Grab(control->image());
        ASSERT_EQ(control->put_DoubleBuffered(VARIANT_TRUE), S_OK);
        const QImage buffered = Grab(control->image());
        // Compares every pixel, for both Transparent settings.
        EXPECT_TRUE(buffered == direct) << "the buffered painting differs";
        EXPECT_EQ(Uniform(buffered, QRect(0, 0, 100, 25), QColor(0xFF, 0xFF, 0x00)), "");
        EXPECT_EQ(Uniform(buffered, QRect(20, 25, 30, 15), Qt::red), "");
    }
}

// ---- the Drawing flag ----

class ProbeGraphic final : public ov::Graphic {
public:
    // Holds a reference to the widget, which must outlive the probe, as it does in the test.
    ProbeGraphic(const ov::CustomImageWidget& control, bool fail) : control_(control), fail_(fail) {}
    ov::GraphicKind kind() const override { return ov::GraphicKind::Bitmap; }
    int width() const override { return 20; }
    int height() const override { return 20; }
    void draw(QPainter& painter, const QRect& target) const override {
        // Records the widget's drawing() flag at the moment the graphic is asked to draw.
        sawDrawing = control_.drawing();
        if (fail_)
            throw std::runtime_error("cannot draw");
        painter.fillRect(target, Qt::green);
    }
    QString className() const override { return "TBitmap"; }
    QByteArray fileData() const override { return {}; }
    // mutable because draw() is const.
    mutable bool sawDrawing = false;

private:
    const ov::CustomImageWidget& control_;
    bool fail_;
};

// Whether draw succeeds or throws, drawing() is true inside it and false again once the grab
// returns, and the exception does not escape the grab. The failing graphic leaves its 20 × 20 area
// in the red colour, so the background is painted before the graphic. The graphic is set on the
// widget's picture directly, not through put_Picture.
TEST_F(ImagePainting, DrawingIsOnWhilePaintingAndRestoredAfterAFailure) {
    auto control = NewControl();
    ASSERT_EQ(control->put_Color(0x0000FF), S_OK);
    ov::ImageWidget& image = control->image();
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing graphic" : "graphic");
        auto graphic = std::make_shared<ProbeGraphic>(image, fail);
        image.picture().setGraphic(graphic);
        EXPECT_FALSE(image.drawing());
        const QImage shown = Grab(image);
        EXPECT_TRUE(graphic->sawDrawing);
        EXPECT_FALSE(image.drawing());
        EXPECT_EQ(Uniform(shown, QRect(0, 0, 20, 20), fail ? Qt::red : Qt::green), "");
        EXPECT_EQ(Uniform(shown, QRect(20, 20, 85, 85), Qt::red), "");
    }
}

} // namespace
