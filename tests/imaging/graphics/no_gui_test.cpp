// Text drawing in a host without a QGuiApplication (a console program using the library):
// a clear error instead of an abort inside Qt, and the picture stays as it was.
#include "core/OvErrors.h"
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

// The text layer fails before touching the picture. For both a plain draw and a DT_CALCRECT
// measure, the error names QGuiApplication, the picture keeps the very same graphic, and the box
// passed in is left as it was.
TEST(NoGuiHost, TextDrawingRefusesWithAClearErrorAndKeepsThePicture) {
    ov::PictureHolder picture = ovtest::HolderWith(ovtest::Solid(32, 24, qRgb(1, 2, 3)));
    const ov::GraphicPtr before = picture.graphic();
    ov::TextLayer layer;
    layer.text = "OFF THE AIR";
    layer.box = {0, 0, 32, 24};
    layer.fill = true;
    for (std::int32_t format : {0, int(ov::DT_CALCRECT)}) {
        ov::Rect box = layer.box;
        layer.format = format;
        try {
            ov::DrawTextLayer(picture, layer, box);
            ADD_FAILURE() << "drew without a QGuiApplication";
        } catch (const ov::EOvError& e) {
            EXPECT_NE(std::string(e.what()).find("QGuiApplication"), std::string::npos) << e.what();
        }
        EXPECT_EQ(picture.graphic(), before);
        EXPECT_EQ(box, layer.box);
    }
}

// With no graphic, ENoGraphic is raised instead of the QGuiApplication error.
TEST(NoGuiHost, EmptyPictureStillReportsTheMissingGraphic) {
    ov::PictureHolder picture;
    ov::Rect box;
    EXPECT_THROW(ov::DrawTextLayer(picture, ov::TextLayer{}, box), ov::ENoGraphic);
}

// Halving 64 × 48 to 32 × 24 keeps the bottom-right pixel in the yellow quadrant.
TEST(NoGuiHost, ResizeNeedsNoFonts) {
    ov::PictureHolder picture = ovtest::HolderWith(ovtest::Quadrants(64, 48));
    ov::ResizePicture(picture, {0, 0, 64, 48}, {0, 0, 32, 24});
    EXPECT_EQ(ov::RenderPicture(picture).pixel(31, 23), qRgb(255, 255, 0));
}

} // namespace

// Only a QCoreApplication is created, so these tests run with no GUI application.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
