// Damaged metafiles are refused with EPictureFile, odd but harmless ones still play, and no
// byte of a valid file can be changed so that reading or playing it crashes.

#include "metafile/Metafile.h"

#include "MetafileWriter.h"
#include "core/OvErrors.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace ov {
namespace {

using test::ByteWriter;
using test::EmfWriter;
using test::WmfWriter;

// Logical 1000 x 500 maps onto 200 x 100 pixels, so each pixel spans 5 units on each axis.
const QRect kWindow(0, 0, 1000, 500);
const QSize kPictureSize(200, 100);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

// A white picture with a red rectangle in its middle, with the damage applied before the
// rectangle is drawn.
template <class Writer> QByteArray RedRectangle(Writer& w) {
    // The rectangle covers units 250 to 750 by 125 to 375, which is pixels 50 to 150 by 25 to 75.
    // Pixel (100, 50) is therefore red and pixel (10, 10) stays white.
    w.whiteBackground(kWindow);
    w.select(w.createBrush(0, kRed));
    w.rectangle(QRect(250, 125, 500, 250));
    return w.finish();
}

QByteArray Wmf(const std::function<void(WmfWriter&)>& damage) {
    WmfWriter w(kWindow, 480);
    // Damage records come after the writer's own opening records but before the background and
    // rectangle, so a reader must get past them to draw the rectangle.
    damage(w);
    return RedRectangle(w);
}

QByteArray Emf(const std::function<void(EmfWriter&)>& damage) {
    EmfWriter w(kWindow, kPictureSize);
    damage(w);
    return RedRectangle(w);
}

// width 2 writes each value as a 16-bit word and any other width writes 32-bit values.
QByteArray Bytes(std::initializer_list<std::uint32_t> values, int width) {
    ByteWriter b;
    for (const std::uint32_t v : values)
        width == 2 ? b.u16(static_cast<std::uint16_t>(v)) : b.u32(v);
    return b.data();
}

// Overwrites four bytes at offset in little-endian order. Offset 4 of the enhanced header is its
// size field, normally 88.
QByteArray Patched32(QByteArray file, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        file[offset + i] = char((value >> (8 * i)) & 0xFF);
    return file;
}

QImage Play(const Metafile& metafile, QSize size = kPictureSize) {
    QImage image(size, QImage::Format_RGB32);
    // Grey makes pixels the player never painted differ from both white and red.
    image.fill(Qt::gray);
    QPainter painter(&image);
    metafile.play(painter, QRectF(QPointF(), QSizeF(size)));
    return image;
}

struct FileCase {
    const char* name;
    std::function<QByteArray()> make;
};

// Gives the case name to GoogleTest when it prints a parameter.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// ---- Refused ----

const FileCase kRefused[] = {
    {"Empty", [] { return QByteArray(); }},
    {"NotAMetafile",
     [] {
         static const char kGif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00;";
         return QByteArray(kGif, sizeof kGif - 1);
     }},
    {"PlaceableKeyAlone", [] { return Bytes({0x9AC6CDD7}, 4); }},
    {"WmfTruncatedInsideARecord",
     [] {
         const QByteArray file = Wmf([](WmfWriter&) {});
         // The end record is 6 bytes and the rectangle's last 4 bytes are its left and top, so
         // cutting 10 ends the file partway through the rectangle.
         return file.left(file.size() - 6 - 4); // into the rectangle, before the end record
     }},
    {"WmfRecordOfSizeZero", [] { return Wmf([](WmfWriter& w) {
                                     // Writes a 32-bit size of zero words with no function word
                                     // after it.
                                     w.raw(Bytes({0, 0}, 2));
                                 }); }},
    {"WmfRecordShorterThanItsHeader",
     [] { return Wmf([](WmfWriter& w) {
              // Two words is less than the 3-word record header.
              w.raw(Bytes({2, 0, 0x041B}, 2));
          }); }},
    {"WmfRecordPastTheEnd",
     [] { return Wmf([](WmfWriter& w) {
              // Words 0xFFFF and 0x7FFF form the size 0x7FFFFFFF words.
              w.raw(Bytes({0xFFFF, 0x7FFF, 0x041B}, 2));
          }); }},
    {"WmfPolygonCountBeyondItsRecord",
     [] { return Wmf([](WmfWriter& w) {
              // Claims 30000 points where only two pairs follow.
              w.record(0x0324, {30000, 0, 0, 10, 10});
          }); }},
    {"WmfPolyPolygonCountsBeyondItsRecord",
     [] { return Wmf([](WmfWriter& w) {
              w.record(0x0538, {2, 30000, 30000, 0, 0});
          }); }},
    {"WmfPolyPolygonWithMorePolygonsThanData",
     [] { return Wmf([](WmfWriter& w) {
              // -1 is written as 0xFFFF polygons, followed by just one count.
              w.record(0x0538, {-1, 3});
          }); }},
    {"WmfTextLongerThanItsRecord",
     [] { return Wmf([](WmfWriter& w) {
              w.record(0x0521, {5000, 0x4141, 0, 0});
          }); }},
    {"WmfExtTextLongerThanItsRecord",
     [] { return Wmf([](WmfWriter& w) {
              w.record(0x0A32, {0, 0, 5000, 0, 0x4141});
          }); }},
    {"WmfSelectBeyondTheObjectTable",
     [] { return Wmf([](WmfWriter& w) { w.select(w.createPen(0, 0, 0) + 40); }); }},
    {"WmfDeleteBeyondTheObjectTable",
     [] { return Wmf([](WmfWriter& w) { w.deleteObject(0xFFFF); }); }},
    {"WmfMoreObjectsThanDeclared", [] { return Wmf([](WmfWriter& w) { w.setObjectCount(2); }); }},
    {"WmfPlaceableWithoutUnitsPerInch",
     [] { return Wmf([](WmfWriter& w) { w.setUnitsPerInch(0); }); }},
    {"WmfPlaceableWithEmptyBox",
     [] { return Wmf([](WmfWriter& w) { w.setBoundingBox(QRect(10, 10, 0, 0)); }); }},
    {"WmfPlaceableTooLargeToShow",
     [] {
         return Wmf([](WmfWriter& w) {
             // At 1 unit per inch the 32000-unit box is 32000 inches across.
             w.setBoundingBox(QRect(0, 0, 32000, 32000));
             w.setUnitsPerInch(1);
         });
     }},
    {"WmfHeaderOfTheWrongSize",
     [] {
         QByteArray file = Wmf([](WmfWriter&) {});
         // The 22-byte placeable prefix comes first, and offset 2 in the next header holds its
         // size of 9 words.
         file[22 + 2] = 10;
         return file;
     }},
    {"WmfDamagedBitmap",
     [] {
         return Wmf([](WmfWriter& w) {
             ByteWriter p;
             p.u32(0x00CC0020);
             p.u16(0);
             for (int i = 0; i < 8; ++i)
                 p.i16(10);
             p.u32(40);
             // The info header describes 3000-byte rows of 1000 rows, but the record ends right
             // after its 40 bytes.
             p.i32(1000); // 1000 x 1000 pixels, no bits
             p.i32(1000);
             p.u16(1);
             p.u16(24);
             p.bytes(QByteArray(24, '\0'));
             w.record(0x0F43, p.data());
         });
     }},
    {"WmfSaveDcWithoutEnd",
     [] {
         return Wmf([](WmfWriter& w) {
             // Leaves 5000 saved states open to the end of the file.
             for (int i = 0; i < 5000; ++i)
                 w.saveDC();
         });
     }},
    {"EmfHeaderRecordTooShort", [] { return Patched32(Emf([](EmfWriter&) {}), 4, 40); }},
    {"EmfHeaderRecordBeyondTheFile",
     [] { return Patched32(Emf([](EmfWriter&) {}), 4, 0x10000000); }},
    {"EmfTruncatedInsideARecord",
     [] {
         const QByteArray file = Emf([](EmfWriter&) {});
         // Removes the 20-byte end record and the last 8 bytes of the rectangle record.
         return file.left(file.size() - 20 - 8);
     }},
    {"EmfRecordSizeBelowItsHeader",
     [] { return Emf([](EmfWriter& w) {
              w.raw(Bytes({43, 4}, 4));
          }); }},
    {"EmfRecordPastTheEnd",
     [] { return Emf([](EmfWriter& w) {
              w.raw(Bytes({43, 0xFFFFFFF0, 0, 0}, 4));
          }); }},
    {"EmfPolygonCountBeyondItsRecord",
     [] { return Emf([](EmfWriter& w) {
              // Claims 0x40000000 points but carries two.
              w.record(86, {0, 0, 0, 0, 0x40000000, 0, 0});
          }); }},
    {"EmfPolyPolygonCountsDisagree",
     [] { return Emf([](EmfWriter& w) {
              // Two polygons of 2 points each add up to 4, not the declared total of 3.
              w.record(91, {0, 0, 0, 0, 2, 3, 2, 2, 0, 0, 0, 0});
          }); }},
    {"EmfPolyPolygonHugePolygonCount",
     [] { return Emf([](EmfWriter& w) {
              w.record(91, {0, 0, 0, 0, -1, 0, 0, 0});
          }); }},
    {"EmfTextStringOutsideItsRecord",
     [] {
         return Emf([](EmfWriter& w) {
             // Declares 4 characters at string offset 5000, far past the record's end.
             w.record(84, {0, 0, 0, 0, 1, 0, 0, 10, 10, 4, 5000, 0, 0, 0, 0, 0, 0, 0x410041});
         });
     }},
    {"EmfTextWithHugeCharacterCount",
     [] {
         return Emf([](EmfWriter& w) {
             w.record(84, {0, 0, 0, 0, 1, 0, 0, 10, 10, -1, 76, 0, 0, 0, 0, 0, 0, 0x410041});
         });
     }},
    {"EmfTextSpacingOutsideItsRecord",
     [] {
         return Emf([](EmfWriter& w) {
             // Two characters with the spacing array at offset 900, outside the record.
             w.record(84, {0, 0, 0, 0, 1, 0, 0, 10, 10, 2, 76, 0, 0, 0, 0, 0, 900, 0x410041});
         });
     }},
    {"EmfSelectBeyondTheHandleTable", [] { return Emf([](EmfWriter& w) { w.select(1000); }); }},
    {"EmfCreateBeyondTheHandleTable",
     [] {
         return Emf([](EmfWriter& w) {
             // Handles start at 1, so a table declared with one entry leaves no room for any
             // created pen or brush.
             w.setHandleCount(1);
             w.createPen(0, 0, 0);
         });
     }},
    {"EmfBitmapOffsetsOutsideItsRecord",
     [] {
         return Emf([](EmfWriter& w) {
             // The bits offset of 7000 lies far beyond the record.
             w.record(81, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 7000, 4, 0, 0x00CC0020, 10, 10});
         });
     }},
    {"EmfRegionLargerThanItsRecord",
     [] { return Emf([](EmfWriter& w) {
              w.record(75, {1000, 5, 32, 1, 100, 16});
          }); }},
    {"EmfWithoutFrameOrBounds",
     [] {
         // Zero pixels give a frame of zero size and bounds ending at -1.
         EmfWriter w(kWindow, QSize(0, 0));
         return w.finish();
     }},
};

class RefusedFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(RefusedFileTest, ThrowsPictureFileError) {
    const QByteArray file = GetParam().make();
    EXPECT_THROW(Metafile::Parse(file), EPictureFile);
}

INSTANTIATE_TEST_SUITE_P(Metafile, RefusedFileTest, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Odd but playable: the red rectangle still shows ----

const FileCase kPlayable[] = {
    {"WmfWithoutEndRecord",
     [] {
         const QByteArray file = Wmf([](WmfWriter&) {});
         // Only the 6-byte end record is removed, so every drawing record is still whole.
         return file.left(file.size() - 6);
     }},
    {"WmfUnknownRecord", [] { return Wmf([](WmfWriter& w) {
                                  w.record(0x0777, {1, 2, 3});
                              }); }},
    {"WmfRestoreWithoutSave",
     [] {
         return Wmf([](WmfWriter& w) {
             // No state was ever saved, so each restore targets a state that does not exist.
             w.restoreDC(-1);
             w.restoreDC(7);
             w.restoreDC(0);
         });
     }},
    {"WmfZeroWindowExtent",
     [] { return Wmf([](WmfWriter& w) {
              // A zero window extent is set before drawing; the rectangle must still appear in its
              // normal place.
              w.setWindowOrgExt({0, 0}, {0, 0});
          }); }},
    {"WmfZeroScaleDenominator",
     [] { return Wmf([](WmfWriter& w) {
              w.record(0x0410, {0, 1, 0, 1});
          }); }},
    {"WmfSelectDeletedObject",
     [] {
         return Wmf([](WmfWriter& w) {
             const int pen = w.createPen(0, 0, 0);
             // The select refers to a slot that has just been freed.
             w.deleteObject(pen);
             w.select(pen);
         });
     }},
    {"EmfWithoutEndRecord",
     [] {
         const QByteArray file = Emf([](EmfWriter&) {});
         // Removes just the 20-byte end record; the header still counts it.
         return file.left(file.size() - 20);
     }},
    {"EmfUnknownRecord", [] { return Emf([](EmfWriter& w) {
                                  w.record(250, {1, 2, 3});
                              }); }},
    {"EmfRestoreWithoutSave",
     [] {
         return Emf([](EmfWriter& w) {
             w.restoreDC(-3);
             w.restoreDC(9);
         });
     }},
    {"EmfNonFiniteWorldTransform",
     [] {
         return Emf([](EmfWriter& w) {
             const float nan = std::numeric_limits<float>::quiet_NaN();
             w.setWorldTransform(nan, 0, 0, nan, 0, 0);
             // A NaN transform and then an all-zero one, which has no inverse; the drawing must
             // still show in the normal place.
             w.setWorldTransform(0, 0, 0, 0, 0, 0);
         });
     }},
    {"EmfUnknownStockObject", [] { return Emf([](EmfWriter& w) { w.select(int(0x800000FF)); }); }},
    {"EmfPathNeverEnded",
     [] {
         return Emf([](EmfWriter& w) {
             w.record(59, {});
             w.record(60, {});
             w.record(64, {0, 0, 0, 0});
         });
     }},
};

class PlayableFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(PlayableFileTest, StillShowsTheRectangle) {
    const Metafile metafile = Metafile::Parse(GetParam().make());
    const QImage image = Play(metafile);
    // At 5 units per pixel, pixel (100, 50) lies inside the red rectangle and (10, 10) lies in the
    // white background.
    EXPECT_EQ(image.pixel(100, 50), kRed);
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

INSTANTIATE_TEST_SUITE_P(Metafile, PlayableFileTest, ::testing::ValuesIn(kPlayable),
                         [](const auto& info) { return std::string(info.param.name); });

// Lopsided mappings and targets once made Qt's glyph cache fail and crash while drawing text.
TEST(MetafileText, PlaysUnderLopsidedScales) {
    // Nothing is checked: each of the 5 scales with each of the 4 target sizes only has to parse
    // and play without crashing.
    for (const float xScale : {1.0f, 8.0f, 33.0f, 100.0f, 400.0f}) {
        EmfWriter w(kWindow, kPictureSize);
        w.whiteBackground(kWindow);
        w.setWorldTransform(xScale, 0.02f, 0, 0.1f, 0, 0);
        w.select(w.createFont(-150, 400, false, "DejaVu Sans"));
        w.textOut({0, 300}, "Ov");
        const Metafile metafile = Metafile::Parse(w.finish());
        // Includes very wide and very tall targets to skew the scale further.
        for (const QSize size : {QSize(64, 32), QSize(2000, 4), QSize(4, 300), QSize(200, 100)})
            Play(metafile, size);
    }
}

// ---- Every byte changed, every length cut ----

// A file that uses most kinds of record: objects, text, polygons, a bitmap, the stack.
template <class Writer> QByteArray Busy(Writer& w) {
    w.whiteBackground(kWindow);
    w.saveDC();
    w.select(w.createPen(1, 20, kBlue));
    w.select(w.createFont(-100, 400, true, "DejaVu Sans"));
    w.textOut({50, 50}, "Ov");
    w.polyPolygon({{{100, 50}, {900, 50}, {900, 450}}, {{400, 150}, {600, 150}, {600, 350}}});
    w.pie(QRect(200, 0, 600, 500), {800, 250}, {500, 0});
    w.restoreDC(-1);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(kRed);
    w.stretchDib(QRect(0, 0, 100, 100), image);
    return w.finish();
}

// Reading either succeeds, and then playing works, or fails with EPictureFile.
void ReadAndPlay(const QByteArray& file) {
    try {
        const Metafile metafile = Metafile::Parse(file);
        // Only EPictureFile is caught, so any other exception fails the test and any crash ends
        // the run.
        Play(metafile, QSize(40, 20));
    } catch (const EPictureFile&) {
    }
}

class MutationTest : public ::testing::TestWithParam<bool> {
protected:
    QByteArray busyFile() {
        // true builds the enhanced file and false the Windows one, matching the names given to the
        // instantiation.
        if (GetParam()) {
            EmfWriter w(kWindow, kPictureSize);
            return Busy(w);
        }
        WmfWriter w(kWindow, 480);
        return Busy(w);
    }
};

TEST_P(MutationTest, ChangedBytesNeverCrash) {
    const QByteArray file = busyFile();
    for (int i = 0; i < file.size(); ++i) {
        // Each byte is tried with three values, so a file of n bytes is parsed and played 3n
        // times.
        for (const char value : {'\xFF', '\x80', '\x00'}) {
            QByteArray changed = file;
            changed[i] = value;
            EXPECT_NO_FATAL_FAILURE(ReadAndPlay(changed)) << "byte " << i;
        }
    }
}

TEST_P(MutationTest, CutFilesNeverCrash) {
    const QByteArray file = busyFile();
    // Plays every proper prefix, from the empty file up to one byte short of the whole file.
    for (int length = 0; length < file.size(); ++length)
        EXPECT_NO_FATAL_FAILURE(ReadAndPlay(file.left(length))) << "length " << length;
}

INSTANTIATE_TEST_SUITE_P(Metafile, MutationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Emf" : "Wmf"; });

} // namespace
} // namespace ov
