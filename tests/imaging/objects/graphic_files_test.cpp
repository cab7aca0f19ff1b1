// Load, Resize, Save and DrawTextBox through the picture object's interface.

#include "ObjectTestSupport.h"

#include "objects/OvGraphicX.h"

#include "graphics/PictureOps.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace ovtest;
using ov::com::MakeObject;

// Each test gets its own temporary folder from dir_, and every helper below builds its paths
// inside it; QTemporaryDir removes the folder and its files when the fixture is destroyed.
class GraphicFiles : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // The assertion stops the test at once if the folder could not be made, because every file
        // path the test uses would otherwise point nowhere.
        ASSERT_TRUE(dir_.isValid());
    }

    // A bitmap file of the given size: left half blue, right half yellow.
    std::string writeBitmap(const char* name, int width, int height) {
        // The image has no alpha channel, and columns from width / 2 onward are painted yellow:
        // for width 640, columns 0 to 319 stay blue and 320 to 639 turn yellow, so tests can tell
        // which half of the picture a pixel came from.
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(Qt::blue);
        for (int y = 0; y < height; ++y)
            for (int x = width / 2; x < width; ++x)
                image.setPixelColor(x, y, Qt::yellow);
        const QString path = dir_.filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; if the save fails, the path is still returned and the later Load reports
        // the failure.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path.toStdString();
    }

    // Filename must be set before Load, which reads from it. The put's result is checked here, but
    // Load's result is handed back so each test can compare it with S_OK or E_UNEXPECTED itself.
    static HRESULT load(IOvGraphicX& graphic, const std::string& path) {
        EXPECT_EQ(graphic.put_Filename(Bstr(path).get()), S_OK);
        return graphic.Load();
    }

    // Saves the picture as a JPEG of quality 85 under `name` in the test's folder.
    std::string saveJpeg(IOvGraphicX& graphic, const char* name) {
        // Filename, SaveType and CompressionQuality are all set before Save, which writes using
        // whatever values they hold at that moment.
        const std::string jpeg = dir_.filePath(name).toStdString();
        graphic.put_Filename(Bstr(jpeg).get());
        graphic.put_SaveType(ovitJpeg);
        graphic.put_CompressionQuality(85);
        // gtest evaluates the streamed message only when the expectation fails, so the error
        // record is taken only when there is a failure to explain.
        EXPECT_EQ(graphic.Save(), S_OK) << TakeRecord().description;
        return jpeg;
    }

    QTemporaryDir dir_;
};

// Left is set to 5 before loading, yet the destination afterwards equals the full 640 by 480
// frame, so Load overwrites the destination as well as the source. The upper-case ".BMP" name is
// accepted like ".bmp".
TEST_F(GraphicFiles, LoadReadsTheFileAndResetsBothRectangles) {
    auto graphic = MakeObject<ov::GraphicObject>();
    DestOf(*graphic)->put_Left(5); // anything set before is replaced
    ASSERT_EQ(load(*graphic, writeBitmap("frame.BMP", 640, 480)), S_OK) << TakeRecord().description;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    graphic->get_IsLoaded(&loaded);
    EXPECT_EQ(loaded, VARIANT_TRUE);
    EXPECT_EQ(RectOf(SourceOf(*graphic).get()), (ov::Rect{0, 0, 640, 480}));
    EXPECT_EQ(RectOf(DestOf(*graphic).get()), (ov::Rect{0, 0, 640, 480}));
}

TEST_F(GraphicFiles, AFailedLoadKeepsTheOldPictureAndSaysWhy) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 64, 48)), S_OK);
    ComPtr<IPictureDisp> before;
    graphic->get_Picture(before.put());

    // This .png path is never written, and the description names the extension, so Load rejects
    // the name before reading any file.
    EXPECT_EQ(load(*graphic, dir_.filePath("frame.png").toStdString()), E_UNEXPECTED);
    Record record = TakeRecord();
    EXPECT_EQ(record.description, "Unknown picture file extension (.png)");
    EXPECT_EQ(record.source, "OvAPI.OvGraphicX");
    EXPECT_EQ(record.iid, IOvGraphicX::iid);

    // Here the extension is known but no file exists; only a non-empty description is required,
    // not its wording.
    EXPECT_EQ(load(*graphic, dir_.filePath("missing.bmp").toStdString()), E_UNEXPECTED);
    EXPECT_FALSE(TakeRecord().description.empty());

    ComPtr<IPictureDisp> after;
    graphic->get_Picture(after.put());
    // Pointer equality shows that neither failed load replaced the picture object, and the source
    // rectangle still covers the first 64 by 48 picture.
    EXPECT_EQ(after.get(), before.get());
    EXPECT_EQ(RectOf(SourceOf(*graphic).get()), (ov::Rect{0, 0, 64, 48}));
}

TEST_F(GraphicFiles, ResizeMakesTheDestinationSizeAndKeepsEarlierPictures) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 640, 480)), S_OK);
    ComPtr<IPictureDisp> full;
    graphic->get_Picture(full.put());

    // Top and Left are set before Width and Height because, as
    // RectanglePutsCopyThroughTheProperties expects, a width or height is measured from the
    // current left or top edge. With Left 0, a width of 320 gives Right 320.
    ComPtr<IOvRectX> rect = DestOf(*graphic);
    rect->put_Top(0);
    rect->put_Left(0);
    rect->put_Width(320);
    rect->put_Height(240);
    ASSERT_EQ(graphic->Resize(), S_OK) << TakeRecord().description;

    ComPtr<IPictureDisp> scaled;
    graphic->get_Picture(scaled.put());
    // Resize replaces the picture with a new object, and the earlier object keeps its 640 by 480
    // pixels.
    EXPECT_NE(scaled.get(), full.get());
    std::int32_t width = 0, height = 0;
    scaled->get_Width(&width);
    scaled->get_Height(&height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    full->get_Width(&width);
    EXPECT_EQ(width, 640) << "a picture handed out earlier keeps its pixels";
    EXPECT_EQ(RectOf(SourceOf(*graphic).get()), (ov::Rect{0, 0, 640, 480})) << "kept by Resize";

    // The 640-wide source is scaled to 320, so each output column covers about two source columns:
    // x 10 comes from about x 20 (blue), and x 310 from about x 620, past the half-way line at 320
    // (yellow).
    const QImage image = ov::RenderPicture(graphic->picture());
    EXPECT_EQ(image.pixelColor(10, 120), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(310, 120), QColor(Qt::yellow));
}

// Before any load there is no picture, and both methods fail with E_UNEXPECTED, each with its own
// description.
TEST_F(GraphicFiles, ResizeAndDrawWithoutAPictureFail) {
    auto graphic = MakeObject<ov::GraphicObject>();
    EXPECT_EQ(graphic->Resize(), E_UNEXPECTED);
    EXPECT_EQ(TakeRecord().description, "No graphic to resize!");
    EXPECT_EQ(graphic->DrawTextBox(), E_UNEXPECTED);
    EXPECT_EQ(TakeRecord().description, "No graphic to add text to!");
}

TEST_F(GraphicFiles, SaveWritesBitmapsAndJpegs) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 80, 60)), S_OK);

    const std::string bitmap = dir_.filePath("copy.bmp").toStdString();
    graphic->put_Filename(Bstr(bitmap).get());
    // 256 has a low byte of zero, and the file written reads back as an 80 by 60 image.
    graphic->put_SaveType(static_cast<TxOvImageType>(256)); // only the low 8 bits count
    ASSERT_EQ(graphic->Save(), S_OK) << TakeRecord().description;
    EXPECT_EQ(QImage(QString::fromStdString(bitmap)).size(), QSize(80, 60));

    const std::string jpeg = saveJpeg(*graphic, "copy.jpg");
    QFile file(QString::fromStdString(jpeg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // FF D8 is the JPEG start-of-image marker, so the file holds a JPEG stream whatever the image
    // reader might guess from the name.
    EXPECT_TRUE(file.read(2) == QByteArray("\xFF\xD8", 2));
    EXPECT_EQ(QImage(QString::fromStdString(jpeg)).size(), QSize(80, 60));
}

TEST_F(GraphicFiles, SaveToAnUnwritablePlaceFails) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 8, 8)), S_OK);
    // None of the parent folders exist, and Save fails rather than creating them.
    graphic->put_Filename(Bstr(dir_.filePath("no/such/folder/x.bmp").toStdString()).get());
    EXPECT_EQ(graphic->Save(), E_UNEXPECTED);
    Record record = TakeRecord();
    EXPECT_FALSE(record.description.empty());
    EXPECT_EQ(record.source, "OvAPI.OvGraphicX");
}

// The bytes handed out through the extension interface, or what it answered instead.
struct SavedJpeg {
    // S_OK when bytes were copied, S_FALSE when nothing is held to hand out, E_NOINTERFACE when
    // the object does not answer for IOvSavedJpeg, or any other failure the first call returns.
    HRESULT result;
    QByteArray bytes;
};
// Uses the two-call size protocol: a null buffer of capacity 0 asks only for the size, then a
// buffer of exactly that size is filled and cut to the size the second call reports.
SavedJpeg CopySaved(IOvGraphicX& graphic) {
    ComPtr<IOvSavedJpeg> saved = ComPtr<IOvGraphicX>(&graphic).query<IOvSavedJpeg>();
    if (!saved)
        return {E_NOINTERFACE, {}};
    std::uint32_t size = 0;
    const HRESULT asked = saved->CopySavedJpeg(nullptr, 0, &size);
    if (asked != S_OK)
        return {asked, QByteArray(static_cast<qsizetype>(size), '?')};
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    const HRESULT copied =
        saved->CopySavedJpeg(reinterpret_cast<std::uint8_t*>(bytes.data()), size, &size);
    bytes.truncate(size);
    return {copied, bytes};
}

TEST_F(GraphicFiles, TheSavedJpegIsHandedOutAsTheFileHoldsIt) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 80, 60)), S_OK);
    const SavedJpeg before = CopySaved(*graphic);
    // Before any JPEG save the object answers S_FALSE and reports size 0, which gives the empty
    // bytes checked next.
    EXPECT_EQ(before.result, S_FALSE) << "nothing before the first save";
    EXPECT_TRUE(before.bytes.isEmpty());

    const std::string jpeg = saveJpeg(*graphic, "copy.jpg");
    QFile file(QString::fromStdString(jpeg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    ASSERT_GT(written.size(), 2);
    const SavedJpeg saved = CopySaved(*graphic);
    EXPECT_EQ(saved.result, S_OK);
    // The bytes handed out must match the written file byte for byte, not just decode to the same
    // image.
    EXPECT_EQ(saved.bytes, written);

    // A buffer one byte short gets nothing, and the number it needs.
    ComPtr<IOvSavedJpeg> extension = ComPtr<IOvGraphicX>(graphic).query<IOvSavedJpeg>();
    // One byte too small. The call must fail with E_NOT_SUFFICIENT_BUFFER, report the full size
    // needed, and leave every 'x' in the buffer untouched.
    QByteArray small(written.size() - 1, 'x');
    std::uint32_t size = 0;
    EXPECT_EQ(extension->CopySavedJpeg(reinterpret_cast<std::uint8_t*>(small.data()),
                                       static_cast<std::uint32_t>(small.size()), &size),
              E_NOT_SUFFICIENT_BUFFER);
    EXPECT_EQ(size, written.size());
    EXPECT_EQ(small, QByteArray(written.size() - 1, 'x'));
    // A null size pointer is rejected with E_POINTER, even when no buffer is asked for.
    EXPECT_EQ(extension->CopySavedJpeg(nullptr, 0, nullptr), E_POINTER);

    // A save that fails, or writes a bitmap, leaves nothing to hand out.
    graphic->put_Filename(Bstr(dir_.filePath("no/such/folder/x.jpg").toStdString()).get());
    EXPECT_EQ(graphic->Save(), E_UNEXPECTED);
    // Takes the failed save's error record so that a later check does not read it.
    TakeRecord();
    EXPECT_EQ(CopySaved(*graphic).result, S_FALSE) << "after a failed save";
    graphic->put_Filename(Bstr(jpeg).get());
    ASSERT_EQ(graphic->Save(), S_OK);
    EXPECT_EQ(CopySaved(*graphic).result, S_OK);
    graphic->put_Filename(Bstr(dir_.filePath("copy.bmp").toStdString()).get());
    graphic->put_SaveType(ovitBitmap);
    ASSERT_EQ(graphic->Save(), S_OK);
    EXPECT_EQ(CopySaved(*graphic).result, S_FALSE) << "after a bitmap save";
}

// The box spans x 10 to 39 and y 10 to 29. Pixel (25, 20) lies inside it and must be red; (5, 5)
// lies above and to the left of it, and (45, 20) lies right of it but still in the blue left half,
// which ends at x 50 for a width of 100.
TEST_F(GraphicFiles, DrawTextBoxFillsTheBoxOfTheTextLayer) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 100, 80)), S_OK);
    ComPtr<IOvTextX> text;
    graphic->get_TextBox(text.put());
    text->put_FillColorString(Bstr("FF0000").get());
    text->put_Fill(VARIANT_TRUE);
    ComPtr<IOvRectX> box;
    text->get_Box(box.put());
    box->put_Top(10);
    box->put_Left(10);
    box->put_Width(30);
    box->put_Height(20);
    ASSERT_EQ(graphic->DrawTextBox(), S_OK) << TakeRecord().description;

    const QImage image = ov::RenderPicture(graphic->picture());
    EXPECT_EQ(image.pixelColor(25, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(45, 20), QColor(Qt::blue));
}

// DT_CALCRECT follows the Win32 DrawText meaning of measuring without drawing: DrawTextBox writes
// the needed size into the text layer's box, and the picture object stays the same one as before.
TEST_F(GraphicFiles, MeasuringWritesTheNeededBoxAndLeavesThePicture) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ASSERT_EQ(load(*graphic, writeBitmap("frame.bmp", 200, 100)), S_OK);
    ComPtr<IPictureDisp> before;
    graphic->get_Picture(before.put());
    ComPtr<IOvTextX> text;
    graphic->get_TextBox(text.put());
    text->put_Text(Bstr("Measured text").get());
    text->put_Format(ov::DT_CALCRECT | ov::DT_SINGLELINE);
    ASSERT_EQ(graphic->DrawTextBox(), S_OK) << TakeRecord().description;
    ComPtr<IOvRectX> box;
    text->get_Box(box.put());
    std::int32_t width = 0, height = 0;
    box->get_Width(&width);
    box->get_Height(&height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    ComPtr<IPictureDisp> after;
    graphic->get_Picture(after.put());
    EXPECT_EQ(after.get(), before.get());
}

} // namespace
