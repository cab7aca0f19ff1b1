// The built-in test pattern and the bitmap file writer.
#include "capture/TestPattern.h"

#include "capture/BitmapFile.h"
#include "capture/CaptureService.h"

#include "FakeDevices.h"

#include <linux/videodev2.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using ov::TestPattern;

QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Centre of bar i (0..7), near the top where no text is drawn.
QPoint BarPoint(QSize size, int bar) {
    // Each bar is one eighth of the width, and 16ths give its centre: at width 640, bar 0 is at x
    // 40, bar 5 at 440 and bar 7 at 600.
    return {size.width() * (2 * bar + 1) / 16, 2};
}

TEST(TestPattern, BarsFollowTheBrightness) {
    const QSize size(640, 480);
    const QTime noon(12, 0);
    struct Case {
        int brightness;
        QColor white, red, black;
    };
    // The cases fit adding brightness minus 128 to each channel and clamping to 0..255. At 228,
    // white 191 + 100 is clamped to 255 and black becomes 100. At 28, white drops to 91 and black
    // stays at 0.
    const Case cases[] = {{128, {191, 191, 191}, {191, 0, 0}, {0, 0, 0}},
                          {228, {255, 255, 255}, {255, 100, 100}, {100, 100, 100}},
                          {28, {91, 91, 91}, {91, 0, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        const QImage image = ov::RenderTestPattern(size, c.brightness, noon, 1);
        EXPECT_EQ(At(image, BarPoint(size, 0).x(), 2), c.white) << c.brightness;
        EXPECT_EQ(At(image, BarPoint(size, 5).x(), 2), c.red) << c.brightness;
        EXPECT_EQ(At(image, BarPoint(size, 7).x(), 2), c.black) << c.brightness;
    }
}

TEST(TestPattern, SquareMovesWithTheTime) {
    const QSize size(640, 480);
    const int stripTop = 360;
    const int stripMiddle = stripTop + 60;
    const int side = 60;
    const QImage atZero = ov::RenderTestPattern(size, 128, QTime(10, 0, 0), 1);
    const QImage atFive = ov::RenderTestPattern(size, 128, QTime(10, 0, 5), 1);
    const QColor white(255, 255, 255);
    // The strip's middle row is 420. At second 0 the square's centre is at x 30. At second 5 it is
    // at (640 - 60) / 2 + 30 = 320, the middle of the picture.
    const int middleX = (640 - side) / 2 + side / 2;
    EXPECT_EQ(At(atZero, side / 2, stripMiddle), white);
    EXPECT_NE(At(atZero, middleX, stripMiddle), white);
    EXPECT_EQ(At(atFive, middleX, stripMiddle), white);
    EXPECT_NE(At(atFive, side / 2, stripMiddle), white);
}

// The part of the black box in the middle where the clock or the frame number is written.
QImage TextBox(const QImage& image, bool lowerHalf) {
    const int w = image.width(), h = image.height();
    // For 640x480 the box is (80, 120, 480, 120). The upper half holds the clock, and the lower
    // half holds the frame number.
    const QRect box(w / 8, h * 3 / 8 - h / 8, w * 3 / 4, h / 4);
    return image.copy(lowerHalf ? box.adjusted(0, box.height() / 2, 0, 0)
                                : box.adjusted(0, 0, 0, -box.height() / 2));
}

// A pixel with qGray above 200 is taken as text, since the box itself is black.
bool HasWhiteText(const QImage& region) {
    for (int y = 0; y < region.height(); ++y)
        for (int x = 0; x < region.width(); ++x)
            if (qGray(region.pixel(x, y)) > 200)
                return true;
    return false;
}

TEST(TestPattern, ClockAndFrameNumberAreWritten) {
    const QSize size(640, 480);
    const QImage a = ov::RenderTestPattern(size, 128, QTime(9, 15, 30), 7);
    const QImage b = ov::RenderTestPattern(size, 128, QTime(21, 40, 2), 7);
    const QImage c = ov::RenderTestPattern(size, 128, QTime(9, 15, 30), 8);
    EXPECT_TRUE(HasWhiteText(TextBox(a, false)));
    EXPECT_TRUE(HasWhiteText(TextBox(a, true)));
    // a and b differ only in time, and a and c only in frame number, so each half changes with its
    // own value alone.
    EXPECT_NE(TextBox(a, false), TextBox(b, false)); // another time
    EXPECT_EQ(TextBox(a, true), TextBox(b, true));
    EXPECT_NE(TextBox(a, true), TextBox(c, true)); // another frame
}

TEST(TestPattern, ServiceOffersItsSizesAndSuccessiveFramesDiffer) {
    FakeDevices none;
    ov::CaptureService service(none, QStringLiteral("/fake/video%1"));
    ASSERT_EQ(service.EnumerateDrivers(), QStringList({ov::kTestPatternName}));
    std::vector<int> errors;
    service.SetErrorCallback([&](int n, const QString&) { errors.push_back(n); });
    // With no camera the test pattern is entry 0.
    ASSERT_TRUE(service.Connect(0));

    EXPECT_EQ(service.Frame().size(), TestPattern::kDefaultSize);
    // Every call to Frame draws a new frame with the next number, so two calls never give the same
    // picture.
    EXPECT_NE(service.Frame(), service.Frame());

    const auto formats = service.Source()->Formats();
    ASSERT_EQ(formats.size(), 1u);
    ASSERT_EQ(formats[0].sizes.size(), TestPattern::kSizes.size());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.bmp"));
    // Each bitmap replaces the one before it whole, also a smaller one over a larger one.
    std::vector<QSize> sizes(TestPattern::kSizes.begin(), TestPattern::kSizes.end());
    // The first size comes again at the end, so a smaller file is written over a larger one.
    sizes.push_back(TestPattern::kSizes.front());
    for (const QSize& size : sizes) {
        ASSERT_TRUE(service.SetFormat({0, size, {}}));
        ASSERT_TRUE(service.GrabToFile(path));
        EXPECT_EQ(QImage(path).size(), size);
        // Rows are padded to four bytes: width 3 gives 9 bytes, rounded up to 12.
        const qint64 rowBytes = (size.width() * 3 + 3) / 4 * 4;
        EXPECT_EQ(QFileInfo(path).size(), 54 + rowBytes * size.height()) << "no old bytes left";
    }
    // 800x600 is not one of the pattern's sizes. The call fails with one kCaptureErrorFailed
    // report and keeps the last size.
    EXPECT_FALSE(service.SetFormat({0, QSize(800, 600), {}}));
    EXPECT_EQ(errors, std::vector<int>{ov::kCaptureErrorFailed});
    EXPECT_EQ(service.Frame().size(), TestPattern::kSizes.front());

    const auto controls = service.Source()->Controls();
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0].name, "Brightness");
    EXPECT_TRUE(service.Source()->SetControl(V4L2_CID_BRIGHTNESS, 255));
    EXPECT_EQ(service.Source()->Controls()[0].value, 255);
    // The pattern has brightness as its only control, so contrast is refused.
    EXPECT_FALSE(service.Source()->SetControl(V4L2_CID_CONTRAST, 1));
}

TEST(BitmapFile, RowsBottomUpInBlueGreenRedPaddedToFourBytes) {
    QImage image(3, 2, QImage::Format_RGB32);
    const QColor top[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const QColor bottom[] = {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
    for (int x = 0; x < 3; ++x) {
        image.setPixelColor(x, 0, top[x]);
        image.setPixelColor(x, 1, bottom[x]);
    }
    // The bottom row comes first. Each pixel is written blue, green, red, and each 9-byte row has
    // 3 zero bytes of padding.
    const char expectedRows[] = {12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
                                 3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0};
    // Cameras deliver RGB24, the test pattern 32-bit pictures; others are converted.
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_BGR888,
          QImage::Format_ARGB32_Premultiplied}) {
        SCOPED_TRACE(format);
        const QByteArray bmp = ov::FrameToBmp24(image.convertToFormat(format));
        ASSERT_EQ(bmp.size(), 54 + 2 * 12);
        auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
        auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bmp.constData() + at); };
        EXPECT_EQ(bmp.left(2), "BM");
        // 54 header bytes plus 2 rows of 12 bytes make 78.
        EXPECT_EQ(u32(2), 78u);  // file size
        EXPECT_EQ(u32(6), 0u);   // reserved
        EXPECT_EQ(u32(10), 54u); // pixels start
        EXPECT_EQ(u32(14), 40u); // information header size
        EXPECT_EQ(u32(18), 3u);
        EXPECT_EQ(u32(22), 2u); // positive height: bottom row first
        // Offset 26 holds the planes (1), 28 the bits per pixel, 30 the compression (0) and 34 the
        // size of the pixel data.
        EXPECT_EQ(u16(26), 1);
        EXPECT_EQ(u16(28), 24);
        EXPECT_EQ(u32(30), 0u);
        EXPECT_EQ(u32(34), 24u);
        EXPECT_EQ(bmp.mid(54), QByteArray(expectedRows, sizeof expectedRows));
    }
}

// The pattern keeps its picture and redraws only what moves: every frame must still be the
// whole pattern for its moment, and nothing may change outside the region it reports.
TEST(TestPatternCanvas, EachFrameIsTheWholePatternAndChangesOnlyWhereItSays) {
    // Each step is drawn on the same canvas, so the steps run in order and each one starts from
    // what the one before left.
    struct Step {
        QSize size;
        int brightness;
        QTime time;
        quint64 number;
    };
    const QSize vga(640, 480);
    const Step steps[] = {
        {vga, 128, QTime(10, 0, 0), 1},
        {vga, 128, QTime(10, 0, 0, 40), 2},   // the square moves a little
        {vga, 128, QTime(10, 0, 9, 990), 9},  // to the far right
        {vga, 128, QTime(10, 0, 10, 10), 10}, // back to the left; new clock; longer number
        {vga, 128, QTime(10, 0, 10, 10), 10}, // nothing new
        {vga, 128, QTime(10, 0, 11, 500), 1}, // shorter number
        {vga, 200, QTime(10, 0, 11, 500), 2}, // brighter: all of it changes
        {QSize(320, 240), 200, QTime(23, 59, 59, 999), 123456789},
        {QSize(1280, 960), 28, QTime(0, 0), 7}, // a larger picture after a smaller one
        {QSize(1280, 960), 28, QTime(0, 0, 5), 8},
    };
    ov::TestPatternCanvas canvas;
    QImage previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message()
                     << step.size.width() << " x " << step.size.height() << " " << step.brightness
                     << " " << step.time.toString("HH:mm:ss.zzz").toStdString() << " #"
                     << step.number);
        // Draw returns the region it changed. The picture must still equal a full render of the
        // step.
        const QRegion changed = canvas.Draw(step.size, step.brightness, step.time, step.number);
        const QImage picture = canvas.picture();
        ASSERT_EQ(picture,
                  ov::RenderTestPattern(step.size, step.brightness, step.time, step.number));
        // At an unchanged size, any pixel that differs outside the region fails, and the first
        // such pixel is named. A step with nothing new may return an empty region. After a change
        // of size, the region must be the whole picture.
        if (previous.size() == picture.size()) {
            QString outside;
            for (int y = 0; y < picture.height() && outside.isEmpty(); ++y)
                for (int x = 0; x < picture.width() && outside.isEmpty(); ++x)
                    if (picture.pixel(x, y) != previous.pixel(x, y) &&
                        !changed.contains(QPoint(x, y)))
                        outside = QStringLiteral("%1, %2").arg(x).arg(y);
            EXPECT_EQ(outside, QString()) << "changed outside the region";
        } else {
            EXPECT_EQ(changed, QRegion(QRect(QPoint(0, 0), step.size)));
        }
        previous = picture;
    }
}

// Gives a fixed picture for each seed. The seed shifts red and blue, so two seeds differ almost
// everywhere.
QImage Scrambled(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + y * 11 + seed) & 255, (x * 5 + y * 91) & 255,
                                (x * 123 + y * 7 + 3 * seed) & 255));
    return image;
}

TEST(BitmapFile, UpdateRewritesJustTheRegion) {
    // Widths with 3, 2, 1 and no padding bytes per row.
    for (int width : {1, 2, 3, 4, 5, 9}) {
        SCOPED_TRACE(width);
        const QImage before = Scrambled(width, 4, 0);
        const QImage after = Scrambled(width, 4, 100);
        // Two rectangles, one of them reaching past the picture's edges.
        const QRegion region = QRegion(0, 1, 1, 2) + QRegion(width / 2, 2, width + 3, 5);
        QImage expected = before;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < width; ++x)
                if (region.contains(QPoint(x, y)))
                    expected.setPixel(x, y, after.pixel(x, y));

        ov::BitmapFileImage file;
        file.Assign(before);
        // This copy is taken before Update. It must keep the old bytes after the update.
        const QByteArray held = file.bytes();
        file.Update(after, region);
        EXPECT_EQ(file.bytes(), ov::FrameToBmp24(expected));
        EXPECT_EQ(held, ov::FrameToBmp24(before)) << "a file handed out stays as it was";
    }
}

TEST(BitmapFile, AssignFollowsEveryChangeOfSize) {
    ov::BitmapFileImage file;
    // The sizes grow, shrink and come back, so Assign must resize both ways.
    for (const QSize size : {QSize(3, 2), QSize(5, 3), QSize(3, 2), QSize(4, 1)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage picture = Scrambled(size.width(), size.height(), size.width());
        file.Assign(picture);
        EXPECT_EQ(file.size(), size);
        EXPECT_EQ(file.bytes(), ov::FrameToBmp24(picture));
    }
}

// Frames asked for as pictures (the preview) between the bitmap files (the broadcast) must not
// leave anything of an older frame in the next file.
TEST(TestPattern, EveryBitmapFileIsTheWholeFrame) {
    QTime now(8, 30, 0);
    // The clock is injected, so each frame's time is set by the test.
    TestPattern pattern([&now] { return now; });
    ov::DeviceError error;
    quint64 number = 0;
    auto expectFile = [&](const char* when) {
        // Each file moves the clock on by 1370 ms and takes the next frame number.
        now = now.addMSecs(1370);
        const QByteArray file = pattern.FrameAsBitmapFile();
        const QSize size = pattern.CurrentFormat().size;
        EXPECT_EQ(file, ov::FrameToBmp24(ov::RenderTestPattern(size, pattern.Controls()[0].value,
                                                               now, ++number)))
            << when;
    };
    expectFile("first");
    expectFile("next");
    now = now.addSecs(3);
    const QImage held = pattern.Frame();
    // Frame also takes a frame number, so the count is kept in step by hand.
    ++number;
    now = now.addSecs(4);
    pattern.Frame();
    ++number;
    expectFile("after two pictures");
    // Its time is 8:30:00 plus 1.37 + 1.37 + 3 seconds, which is 8:30:05.740. Two more frames
    // followed it, so its number is number - 2. Brightness is at its starting value of 128.
    EXPECT_EQ(held, ov::RenderTestPattern(TestPattern::kDefaultSize, 128, QTime(8, 30, 5, 740),
                                          number - 2))
        << "a picture handed out stays as it was";
    // After a change of brightness and after a change of size, each file must still be the whole
    // frame.
    ASSERT_TRUE(pattern.SetControl(V4L2_CID_BRIGHTNESS, 60));
    expectFile("after a change of brightness");
    ASSERT_TRUE(pattern.SetFormat({0, QSize(320, 240), {}}, &error));
    expectFile("after a change of size");
    expectFile("at the new size");
}

} // namespace
