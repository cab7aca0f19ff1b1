/*
 * Checks the scaling of a frame to fit 640 by 480 and the numbered rotation of saved pictures in a
 * temporary folder. The Rotation fixture writes and reads pictures by number through
 * PictureFileName. Its tick mimics the pipeline: RotatePictures first, then a complete temporary
 * file is renamed to picture 1. The tests check which content sits at each number and that a
 * picture is moved rather than copied.
 */
#include "broadcast/FrameScale.h"
#include "broadcast/PictureRotation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using ov::PictureSize;

// The scale is the smaller of 640/width and 480/height, capped at 1, and the result is rounded:
// 641x480 gives 640/641 = 0.9984, and 480 × 0.9984 = 479.2, which rounds to 479.
TEST(FrameScale, FitsInto640By480WithoutEverEnlarging) {
    const std::pair<PictureSize, PictureSize> cases[] = {
        {{320, 240}, {320, 240}},  {{640, 480}, {640, 480}},
        {{1280, 960}, {640, 480}}, {{1280, 720}, {640, 360}}, // ratios 0.5 and 0.6667
        {{720, 480}, {640, 427}},                             // 0.8889 and 1: 426.672 rounds to 427
        {{800, 800}, {480, 480}},                             // the height's ratio is the smaller
        {{160, 1200}, {64, 480}},  {{641, 480}, {640, 479}},  // 0.9984 × 480 = 479.2
        {{0, 0}, {0, 0}},
    };
    for (const auto& [frame, expected] : cases)
        EXPECT_EQ(ov::ScaleToFit(frame), expected) << frame.width << "x" << frame.height;
}

class Rotation : public ::testing::Test {
protected:
    QString path(int n) const { return dir.filePath(ov::PictureFileName("Pic", n)); }
    void write(int n, const QByteArray& bytes) {
        QFile f(path(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray read(int n) const {
        QFile f(path(n));
        // A file that cannot be opened reads as "<missing>", so a comparison with real content
        // fails and shows why.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // What the frame pipeline does each tick: rotate, then write the new picture 1 by renaming a
    // complete file into place.
    void tick(int count, const QByteArray& picture) {
        ov::RotatePictures(dir.path(), QStringLiteral("Pic"), count);
        QFile f(dir.filePath(QStringLiteral("new.tmp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
        f.close();
        // QFile::rename returns false when the target already exists, so after the first tick
        // picture 1 is removed and the rename is tried again.
        ASSERT_TRUE(QFile::rename(f.fileName(), path(1)) ||
                    (QFile::remove(path(1)) && QFile::rename(f.fileName(), path(1))));
    }
    QTemporaryDir dir;
};

// With a count of one nothing is shifted, so picture 2 is never created and picture 1 holds only
// the newest frame.
TEST_F(Rotation, CountOneOnlyEverWritesPictureOne) {
    for (int i = 1; i <= 5; ++i)
        tick(1, "frame" + QByteArray::number(i));
    EXPECT_EQ(read(1), "frame5");
    EXPECT_FALSE(QFile::exists(path(2)));
}

TEST_F(Rotation, CountThreeKeepsTheThreeNewestNewestFirst) {
    for (int i = 1; i <= 5; ++i)
        tick(3, "frame" + QByteArray::number(i));
    EXPECT_EQ(read(1), "frame5");
    EXPECT_EQ(read(2), "frame4");
    EXPECT_EQ(read(3), "frame3");
    EXPECT_FALSE(QFile::exists(path(4)));
    // Nothing is left behind but the pictures.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// Picture 2 is absent: picture 1 still moves up to 2 and also stays at 1, and picture 3 both stays
// and moves up to 4.
TEST_F(Rotation, AMissingPictureIsSkippedAndTheOlderOneStillMovesUp) {
    write(1, "one");
    write(3, "three");
    ASSERT_TRUE(ov::RotatePictures(dir.path(), QStringLiteral("Pic"), 4));
    EXPECT_EQ(read(1), "one"); // kept until the new picture replaces it
    EXPECT_EQ(read(2), "one");
    EXPECT_EQ(read(3), "three"); // nothing moved onto it, as nothing was before it
    EXPECT_EQ(read(4), "three");
}

TEST_F(Rotation, PicturesAreMovedNotCopiedAndTheOldestGoes) {
    write(1, "one");
    write(2, "two");
    write(3, "three");
    struct stat before {};
    // The inode of picture 2 is taken before rotating, so it can be compared with the inode of
    // picture 3 afterwards.
    ASSERT_EQ(::stat(QFile::encodeName(path(2)).constData(), &before), 0);
    ASSERT_TRUE(ov::RotatePictures(dir.path(), QStringLiteral("Pic"), 3));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path(3)).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "picture 2 became picture 3 without a copy";
    EXPECT_EQ(read(2), "one");
    EXPECT_EQ(read(3), "two");
}

} // namespace
