/*
 * Checks how each kind of graphic loads and draws. A transparent bitmap leaves out the colour of
 * its bottom-left pixel, and bitmaps draw without smoothing. An icon and a metafile are built byte
 * by byte into temporary files and loaded through LoadGraphicFile. Each keeps its exact file
 * bytes, reports its kind, class name and size, and renders into pixels. RenderPicture shows
 * left-out pixels as white, and resizing an icon turns it into a bitmap.
 */
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

TEST(BitmapGraphic, TransparencyLeavesOutTheBottomLeftColour) {
    QImage image = ovtest::Solid(4, 4, kBlue); // bottom-left is blue: blue drops out
    image.setPixel(1, 1, kRed);
    ov::PictureHolder picture = ovtest::HolderWith(image);
    picture.graphic()->setTransparent(true);

    // A green canvas keeps green wherever the picture leaves a pixel out, so green corners show
    // that blue was dropped.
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

// Two pixels drawn 20 wide must give ten red columns, then ten blue, with no blend between, even
// with SmoothPixmapTransform set. The hint must still be set afterwards, so draw leaves the
// painter's state as it found it.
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

// Appends the value's low bytes, least significant first: PutLe(out, 0x1234, 2) appends 0x34, then
// 0x12.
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

    // The part of the file in front of the image: a six-byte header and one sixteen-byte entry,
    // which is why the image starts at offset 6 + 16.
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
    // fileData must be the written file, byte for byte.
    EXPECT_EQ(icon.fileData(), file);
    ASSERT_EQ(icon.width(), 2);
    ASSERT_EQ(icon.height(), 2);

    const QImage rendered = ov::RenderPicture(picture);
    // The transparent top-left pixel renders white, and the others render red.
    EXPECT_EQ(rendered.pixel(0, 0), kWhite);
    EXPECT_EQ(rendered.pixel(1, 0), kRed);
    EXPECT_EQ(rendered.pixel(1, 1), kRed);

    // Resizing turns the icon into a bitmap of the rendered pixels.
    ov::ResizePicture(picture, {0, 0, 2, 2}, {0, 0, 4, 4});
    EXPECT_EQ(picture.graphic()->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(ov::RenderPicture(picture).pixel(1, 1), kWhite);
    EXPECT_EQ(ov::RenderPicture(picture).pixel(3, 3), kRed);
}

// A placeable metafile 20 x 10 pixels at 96 per inch, filled with red by a rectangle without
// an outline.
QByteArray RedRectangleMetafile() {
    QByteArray records;
    // Each record starts with its length in 16-bit words: two for the length field, one for the
    // function, plus its parameters.
    auto record = [&records](std::uint16_t function, std::initializer_list<std::uint16_t> words) {
        PutLe(records, std::uint32_t(3 + words.size()), 4);
        PutLe(records, function, 2);
        for (std::uint16_t w : words)
            PutLe(records, w, 2);
    };
    record(0x02FC, {0 /* BS_SOLID */, 0x00FF, 0x0000 /* COLORREF red */, 0}); // CreateBrushIndirect
    record(0x012D, {0});                                                      // SelectObject
    record(0x02FA, {5 /* PS_NULL */, 0, 0, 0, 0});                            // CreatePenIndirect
    record(0x012D, {1});                                                      // SelectObject
    record(0x041B, {10, 20, 0, 0}); // Rectangle: bottom, right, top, left
    record(0x0000, {});             // end of file

    QByteArray placeable;
    PutLe(placeable, 0x9AC6CDD7, 4);
    PutLe(placeable, 0, 2);
    for (std::uint16_t v : {0, 0, 20, 10})
        PutLe(placeable, v, 2);
    PutLe(placeable, 96, 2);
    PutLe(placeable, 0, 4);
    // XOR of the first ten little-endian 16-bit words, bytes 0..19, of what has been written so
    // far.
    std::uint16_t checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= std::uint16_t(std::uint8_t(placeable[i]) | std::uint8_t(placeable[i + 1]) << 8);
    PutLe(placeable, checksum, 2);

    QByteArray header;
    PutLe(header, 1, 2);      // kept in a file
    PutLe(header, 9, 2);      // header words
    PutLe(header, 0x0300, 2); // version
    // Whole size in words: nine header words plus the records.
    PutLe(header, std::uint32_t(9 + records.size() / 2), 4);
    PutLe(header, 2, 2); // objects
    PutLe(header, 8, 4); // largest record, words
    PutLe(header, 0, 2);
    return placeable + header + records;
}

TEST(MetafileGraphic, LoadsFromItsFileAndPlaysIntoThePicture) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("red.WMF").toStdString();
    const QByteArray file = RedRectangleMetafile();
    std::ofstream(path, std::ios::binary).write(file.constData(), file.size());

    ov::PictureHolder picture;
    picture.setGraphic(ov::LoadGraphicFile(path));
    const ov::Graphic& metafile = *picture.graphic();
    EXPECT_EQ(metafile.kind(), ov::GraphicKind::Metafile);
    EXPECT_EQ(metafile.className(), "TMetafile");
    EXPECT_EQ(metafile.fileData(), file);
    ASSERT_EQ(metafile.width(), 20);
    ASSERT_EQ(metafile.height(), 10);

    const QImage rendered = ov::RenderPicture(picture);
    // Both points lie inside the 20 × 10 rectangle, so the played metafile fills them red.
    EXPECT_EQ(rendered.pixel(10, 5), kRed);
    EXPECT_EQ(rendered.pixel(2, 2), kRed);
}

} // namespace
