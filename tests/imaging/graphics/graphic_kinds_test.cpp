#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

TEST(BitmapGraphic, TransparencyLeavesOutTheBottomLeftColour) {
    QImage image = ovtest::Solid(4, 4, kBlue); // bottom-left is blue: blue drops out
    image.setPixel(1, 1, kRed);
    ov::PictureHolder picture = ovtest::HolderWith(image);
    picture.graphic()->setTransparent(true);

    QImage canvas = ovtest::Solid(8, 8, qRgb(0, 255, 0));
    {
        QPainter painter(&canvas);
        picture.graphic()->draw(painter, QRect(0, 0, 8, 8));
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(7, 7), qRgb(0, 255, 0));
    // Stretched twice, nearest-neighbour: source pixel 1, 1 covers 2..3.
    EXPECT_EQ(canvas.pixel(2, 2), kRed);
    EXPECT_EQ(canvas.pixel(3, 3), kRed);

    // Rendered on its own, the left-out pixels show a fresh bitmap's white.
    const QImage rendered = ov::RenderPicture(picture);
    EXPECT_EQ(rendered.pixel(0, 0), kWhite);
    EXPECT_EQ(rendered.pixel(1, 1), kRed);
}

TEST(BitmapGraphic, DrawsWithoutSmoothingWhateverThePainterAsks) {
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, kRed);
    two.setPixel(1, 0, kBlue);
    const ov::GraphicPtr graphic = ov::MakeBitmapGraphic(two);
    QImage canvas(20, 1, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    graphic->draw(painter, QRect(0, 0, 20, 1));
    EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
    painter.end();
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(canvas.pixel(x, 0), x < 10 ? kRed : kBlue) << x;
}

void PutLe(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A 2 x 2 icon, 32 bits per pixel, its top-left pixel fully transparent, the rest opaque red.
QByteArray TinyIcon() {
    QByteArray image;
    PutLe(image, 40, 4); // BITMAPINFOHEADER
    PutLe(image, 2, 4);
    PutLe(image, 4, 4); // height of colour and mask together
    PutLe(image, 1, 2);
    PutLe(image, 32, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(image, 0, 4);
    // Rows bottom-up, pixels B G R A.
    PutLe(image, 0xFFFF0000, 4);
    PutLe(image, 0xFFFF0000, 4);
    PutLe(image, 0x00000000, 4); // top-left
    PutLe(image, 0xFFFF0000, 4);
    PutLe(image, 0, 4); // mask rows, padded to 4 bytes: all drawn
    PutLe(image, 0, 4);

    QByteArray file;
    PutLe(file, 0, 2);
    PutLe(file, 1, 2);
    PutLe(file, 1, 2);
    file.append(char(2)).append(char(2)).append(char(0)).append(char(0));
    PutLe(file, 1, 2);
    PutLe(file, 32, 2);
    PutLe(file, std::uint32_t(image.size()), 4);
    PutLe(file, 6 + 16, 4);
    return file + image;
}

TEST(IconGraphic, LoadsFromItsFileAndDrawsWithItsTransparency) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("tiny.ICO").toStdString();
    const QByteArray file = TinyIcon();
    std::ofstream(path, std::ios::binary).write(file.constData(), file.size());

    ov::PictureHolder picture;
    picture.setGraphic(ov::LoadGraphicFile(path));
    const ov::Graphic& icon = *picture.graphic();
    EXPECT_EQ(icon.kind(), ov::GraphicKind::Icon);
    EXPECT_EQ(icon.className(), "TIcon");
    EXPECT_EQ(icon.fileData(), file);
    ASSERT_EQ(icon.width(), 2);
    ASSERT_EQ(icon.height(), 2);

    const QImage rendered = ov::RenderPicture(picture);
    EXPECT_EQ(rendered.pixel(0, 0), kWhite);
    EXPECT_EQ(rendered.pixel(1, 0), kRed);
    EXPECT_EQ(rendered.pixel(1, 1), kRed);

    // Resizing turns the icon into a bitmap of the rendered pixels.
    ov::ResizePicture(picture, {0, 0, 2, 2}, {0, 0, 4, 4});
    EXPECT_EQ(picture.graphic()->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(ov::RenderPicture(picture).pixel(1, 1), kWhite);
    EXPECT_EQ(ov::RenderPicture(picture).pixel(3, 3), kRed);
}

} // namespace
