/*
 * Checks picture files on disk. LoadGraphicFile picks a reader by extension and refuses unknown
 * extensions, absent files, and files whose header claims far more pixels than they hold.
 * SavePicture writes BMP or JPEG by the low byte of its save type, leaves no temporary file, and
 * leaves no file at all when it fails. A loaded JPEG is kept as its bytes and decoded once, on
 * first render. Drawing text on it or resizing it turns it into a bitmap, and a damaged one
 * empties the picture only when such a change decodes it.
 */
#include "codecs/Codecs.h"
#include "graphics/ColorString.h"
#include "core/OvErrors.h"
#include "graphics/PictureOps.h"

#include "PictureTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include <sys/stat.h>

namespace {

using ovtest::HolderWith;
using ovtest::Quadrants;

class PictureFiles : public ::testing::Test {
protected:
    // Path of the name inside the test's own temporary directory.
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    // Lists every file, hidden ones included, so a stray temporary file would show up.
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Empty when the file cannot be opened.
    static QByteArray read(const std::string& file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

struct ExtensionCase {
    const char* path;
    const char* message;
};

// Lets gtest print a case by its path.
std::ostream& operator<<(std::ostream& out, const ExtensionCase& c) {
    return out << c.path;
}

class UnknownExtension : public ::testing::TestWithParam<ExtensionCase> {};

// The extension is taken after the last dot of the file name, with its case kept. A dot in a
// directory name does not count, and no extension is shown as ".".
TEST_P(UnknownExtension, IsRefusedBeforeTheFileIsRead) {
    try {
        ov::LoadGraphicFile(GetParam().path);
        FAIL() << "loaded";
    } catch (const ov::EPictureFile& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnknownExtension,
    ::testing::Values(ExtensionCase{"/nowhere/frame.png", "Unknown picture file extension (.png)"},
                      ExtensionCase{"/nowhere/frame.PNG", "Unknown picture file extension (.PNG)"},
                      ExtensionCase{"/nowhere/frame.bmp.gif",
                                    "Unknown picture file extension (.gif)"},
                      ExtensionCase{"/nowhere/frame", "Unknown picture file extension (.)"},
                      ExtensionCase{"/no.where/frame", "Unknown picture file extension (.)"},
                      ExtensionCase{"/nowhere/frame.", "Unknown picture file extension (.)"}));

TEST_F(PictureFiles, MissingFileFailsNamingIt) {
    try {
        ov::LoadGraphicFile(path("absent.bmp"));
        FAIL() << "loaded";
    } catch (const ov::EPictureFile& e) {
        EXPECT_NE(std::string(e.what()).find("absent.bmp"), std::string::npos) << e.what();
    }
}

// Save type 0 writes a bitmap file, which starts with "BM". Reloaded, its pixels equal the
// original exactly.
TEST_F(PictureFiles, BitmapSavedAndLoadedAgainKeepsItsPixels) {
    const QImage frame = Quadrants(64, 48);
    ov::SavePicture(HolderWith(frame), path("frame.BMP"), 0, 85);
    EXPECT_TRUE(read(path("frame.BMP")).startsWith("BM"));

    const ov::GraphicPtr loaded = ov::LoadGraphicFile(path("frame.BMP"));
    ASSERT_EQ(loaded->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(loaded->className(), "TBitmap");
    ov::PictureHolder picture;
    picture.setGraphic(loaded);
    EXPECT_EQ(ov::RenderPicture(picture), frame);
    // The graphic's own file data is a bitmap file of the same pixels.
    EXPECT_EQ(ov::DecodeBmp(loaded->fileData()), frame);
}

// 256 and 257 have low bytes 0 and 1. The first gives a bitmap file and the second a JPEG, both
// under a .jpg name, so the type, not the extension, chooses the format.
TEST_F(PictureFiles, OnlyTheLowByteOfTheSaveTypeCounts) {
    ov::SavePicture(HolderWith(Quadrants(16, 8)), path("a.jpg"), 256, 85);
    EXPECT_TRUE(read(path("a.jpg")).startsWith("BM"));
    ov::SavePicture(HolderWith(Quadrants(16, 8)), path("b.jpg"), 257, 85);
    EXPECT_TRUE(read(path("b.jpg")).startsWith("\xFF\xD8"));
}

// An older file is cut to zero bytes by an empty JPEG save, while an empty bitmap save still
// writes a "BM" file.
TEST_F(PictureFiles, EmptyPictureIsAnEmptyJpegFileOrAnEmptyBitmap) {
    std::ofstream(path("empty.jpg")) << "an older, longer picture";
    ov::SavePicture(ov::PictureHolder(), path("empty.jpg"), 1, 85);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path("empty.jpg"))));
    EXPECT_EQ(read(path("empty.jpg")).size(), 0);

    ov::SavePicture(ov::PictureHolder(), path("empty.bmp"), 0, 85);
    EXPECT_TRUE(read(path("empty.bmp")).startsWith("BM"));
}

// Three rounds of saves leave only the two targets beside the reference file. The JPEG's
// permission bits match those of a file made by ofstream in the same directory.
TEST_F(PictureFiles, SavingLeavesNoTemporaryFileAndUsesDefaultPermissions) {
    std::ofstream(path("reference")) << "x";
    for (int i = 0; i < 3; ++i) {
        ov::SavePicture(HolderWith(Quadrants(16, 8)), path("pic.jpg"), 1, 85);
        ov::SavePicture(HolderWith(Quadrants(16, 8)), path("pic.bmp"), 0, 85);
    }
    EXPECT_EQ(entries(), (QStringList{"pic.bmp", "pic.jpg", "reference"}));

    struct stat reference {
    }, saved{};
    ASSERT_EQ(::stat(path("reference").c_str(), &reference), 0);
    ASSERT_EQ(::stat(path("pic.jpg").c_str(), &saved), 0);
    EXPECT_EQ(saved.st_mode & 0777, reference.st_mode & 0777);
}

// The absent folder is not created, and nothing is written.
TEST_F(PictureFiles, FailedSaveThrowsAndLeavesNoFile) {
    const std::string target = path("missing-folder/pic.jpg");
    EXPECT_THROW(ov::SavePicture(HolderWith(Quadrants(16, 8)), target, 1, 85), ov::EPictureFile);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(QDir(dir_.filePath("missing-folder")).exists());
}

TEST_F(PictureFiles, JpegIsHeldAsItsFileAndDecodedWhenNeeded) {
    ov::SavePicture(HolderWith(Quadrants(64, 48)), path("frame.jpeg"), 1, 85);
    const QByteArray file = read(path("frame.jpeg"));
    ASSERT_TRUE(file.startsWith("\xFF\xD8"));

    ov::PictureHolder picture;
    picture.setGraphic(ov::LoadGraphicFile(path("frame.jpeg")));
    const ov::Graphic& jpeg = *picture.graphic();
    EXPECT_EQ(jpeg.kind(), ov::GraphicKind::Jpeg);
    EXPECT_EQ(jpeg.className(), "TJPEGImage");
    EXPECT_EQ(jpeg.width(), 64);
    EXPECT_EQ(jpeg.height(), 48);
    EXPECT_EQ(jpeg.fileData(), file);
    // Decoded once: later renders hand out the same pixels.
    const QImage first = ov::RenderPicture(picture);
    EXPECT_EQ(first.size(), QSize(64, 48));
    // The buffer address is the same both times: the decoded image is kept after the first render.
    EXPECT_EQ(ov::RenderPicture(picture).constBits(), first.constBits());
}

// Drawing a filled text box and resizing each replace the JPEG with a bitmap. Point 11, 11 lies
// inside the box and shows black, not the red quadrant beneath.
TEST_F(PictureFiles, JpegPictureBecomesABitmapWhenDrawnOnOrResized) {
    ov::SavePicture(HolderWith(Quadrants(64, 48)), path("frame.jpg"), 1, 85);

    ov::PictureHolder drawn;
    drawn.setGraphic(ov::LoadGraphicFile(path("frame.jpg")));
    ov::TextLayer layer;
    layer.text = "Hi";
    layer.box = {10, 10, 50, 30};
    layer.fill = true;
    ov::Rect box = layer.box;
    ov::DrawTextLayer(drawn, layer, box);
    ASSERT_TRUE(drawn.hasGraphic());
    EXPECT_EQ(drawn.graphic()->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(ov::RenderPicture(drawn).pixel(11, 11), qRgb(0, 0, 0));

    ov::PictureHolder resized;
    resized.setGraphic(ov::LoadGraphicFile(path("frame.jpg")));
    ov::ResizePicture(resized, {0, 0, 64, 48}, {0, 0, 32, 24});
    ASSERT_TRUE(resized.hasGraphic());
    EXPECT_EQ(resized.graphic()->kind(), ov::GraphicKind::Bitmap);
    EXPECT_EQ(resized.width(), 32);
}

// A file far smaller than the picture its header claims (10000 x 10000 pixels here) is refused
// by Load itself: nothing of the claimed size is allocated, nothing waits for the first draw.
TEST_F(PictureFiles, FileClaimingAFarLargerPictureIsRefusedByLoad) {
    // The bytes at offsets 5..8 after the frame marker are overwritten, so only the claimed size
    // changes and the data stays small.
    QByteArray jpeg = ov::EncodeJpeg(Quadrants(64, 48), 85);
    const qsizetype frame = jpeg.indexOf("\xFF\xC0");
    for (int i = 0; i < 4; ++i) {
        jpeg[frame + 5 + i] = char(i % 2 ? 0x10 : 0x27); // height, width: 0x2710 each
    }
    QByteArray rle(62, '\0'); // file header, information header, two colours, then the codes
    rle[0] = 'B';
    rle[1] = 'M';
    qToLittleEndian<quint32>(62, rle.data() + 10);    // the codes' offset
    qToLittleEndian<quint32>(40, rle.data() + 14);    // information header size
    qToLittleEndian<quint32>(10000, rle.data() + 18); // width
    qToLittleEndian<quint32>(10000, rle.data() + 22); // height
    qToLittleEndian<quint16>(1, rle.data() + 26);     // planes
    qToLittleEndian<quint16>(8, rle.data() + 28);     // bits per pixel
    qToLittleEndian<quint32>(1, rle.data() + 30);     // 8-bit run lengths
    qToLittleEndian<quint32>(2, rle.data() + 46);     // colours
    rle.append("\xFF\x01\x00\x00\x00\x01", 6);        // a run, end of row, end of bitmap

    // Each file must be refused by LoadGraphicFile itself, with a message containing the given
    // text.
    struct Case {
        const char* name;
        QByteArray data;
        const char* message;
    };
    for (const Case& c : {Case{"bomb.jpg", jpeg, "JPEG error #"},
                          Case{"bomb.bmp", rle, "ends before the last row"}}) {
        SCOPED_TRACE(c.name);
        std::ofstream(path(c.name), std::ios::binary).write(c.data.constData(), c.data.size());
        try {
            ov::LoadGraphicFile(path(c.name));
            ADD_FAILURE() << "loaded";
        } catch (const ov::EPictureFile& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A JPEG file whose header reads but whose data ends early loads (the pixels wait for the
// first draw), then fails where it is first decoded.
TEST_F(PictureFiles, DamagedJpegEmptiesThePictureOnlyWhereItChangesIt) {
    // The copy lacks the file's last two bytes, so its header still reads and the width is known.
    ov::SavePicture(HolderWith(Quadrants(64, 48)), path("whole.jpg"), 1, 85);
    const QByteArray whole = read(path("whole.jpg"));
    std::ofstream(path("cut.jpg"), std::ios::binary).write(whole.constData(), whole.size() - 2);

    ov::PictureHolder picture;
    picture.setGraphic(ov::LoadGraphicFile(path("cut.jpg")));
    EXPECT_EQ(picture.width(), 64);
    // Saving only reads the picture: it fails and keeps it.
    EXPECT_THROW(ov::SavePicture(picture, path("copy.jpg"), 1, 85), ov::EPictureFile);
    EXPECT_TRUE(picture.hasGraphic());
    EXPECT_FALSE(QFile::exists(dir_.filePath("copy.jpg")));

    // Resizing decodes the picture, fails, and leaves the picture empty.
    EXPECT_THROW(ov::ResizePicture(picture, {0, 0, 64, 48}, {0, 0, 32, 24}), ov::EPictureFile);
    EXPECT_FALSE(picture.hasGraphic());

    picture.setGraphic(ov::LoadGraphicFile(path("cut.jpg")));
    ov::TextLayer layer;
    layer.text = "x";
    layer.box = {0, 0, 10, 10};
    ov::Rect box = layer.box;
    // Text drawing decodes the reloaded picture too, with the same result.
    EXPECT_THROW(ov::DrawTextLayer(picture, layer, box), ov::EPictureFile);
    EXPECT_FALSE(picture.hasGraphic());
}

} // namespace
