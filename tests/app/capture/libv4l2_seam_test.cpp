// The real libv4l2 seam on this machine, which has no camera: nodes that are not cameras are
// passed over, and a missing one is reported as such.
#include "capture/Libv4l2DeviceIo.h"

#include "capture/CaptureService.h"
#include "capture/V4l2Camera.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(Libv4l2Seam, FilesThatAreNoCamerasAreNotListed) {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("video0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a camera");
    plain.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("video1"))));

    ov::Libv4l2DeviceIo io;
    EXPECT_FALSE(ov::ProbeCaptureDevice(io, dir.filePath(QStringLiteral("video0"))));
    EXPECT_FALSE(ov::ProbeCaptureDevice(io, dir.filePath(QStringLiteral("video1"))));
    ov::CaptureService service(io, dir.filePath(QStringLiteral("video%1")));
    EXPECT_EQ(service.EnumerateDrivers(), QStringList({ov::kTestPatternName}));
}

TEST(Libv4l2Seam, MissingNodeFailsWithNoEntry) {
    ov::Libv4l2DeviceIo io;
    ov::DeviceError error;
    EXPECT_EQ(ov::V4l2Camera::Open(io, QStringLiteral("/nonexistent/video0"), {}, {}, &error),
              nullptr);
    EXPECT_EQ(error.errnum, ENOENT);
}

} // namespace
