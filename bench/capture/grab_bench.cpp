// What grabbing a frame costs: drawing the test pattern, turning a picture into a 24-bit bitmap
// file and writing it over the previous one, on the ordinary disk and on tmpfs. The bitmap
// encoder is compared with Qt's own BMP writer in the same run.
//
//   capture_grab_bench [folder on the ordinary disk]   (default: the current folder)
#include "capture/BitmapFile.h"
#include "capture/CaptureService.h"
#include "capture/Libv4l2DeviceIo.h"
#include "capture/TestPattern.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QString diskFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    constexpr int kRuns = 60;

    for (const QSize size : {QSize(640, 480), QSize(1280, 960)}) {
        quint64 n = 0;
        const double pattern =
            MedianMs(kRuns, [&] { ov::RenderTestPattern(size, 128, QTime::currentTime(), ++n); });
        const QImage picture = ov::RenderTestPattern(size, 128, QTime(12, 0), 1);
        const double ours = MedianMs(kRuns, [&] { ov::FrameToBmp24(picture); });
        const double qt = MedianMs(kRuns, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "BMP");
        });
        std::printf("%4d x %-4d  test pattern %.2f ms   bitmap encode %.2f ms (Qt's BMP writer "
                    "%.2f ms, ratio %.2f)\n",
                    size.width(), size.height(), pattern, ours, qt, ours / qt);
    }

    // The whole grab as the frame tick calls it: the test pattern at 1280 x 960, written over
    // the bitmap of the previous tick.
    ov::Libv4l2DeviceIo io;
    ov::CaptureService capture(io, QStringLiteral("/nonexistent/video%1"));
    capture.EnumerateDrivers();
    capture.Connect(0);
    capture.SetFormat({0, QSize(1280, 960), {}});
    QTemporaryDir onDisk(diskFolder + QStringLiteral("/grab-bench-XXXXXX"));
    QTemporaryDir onTmpfs(QStringLiteral("/dev/shm/grab-bench-XXXXXX"));
    for (const auto& [label, dir] : {std::pair{"disk ", &onDisk}, std::pair{"tmpfs", &onTmpfs}}) {
        if (!dir->isValid())
            continue;
        const QString path = dir->filePath(QStringLiteral("DedAzaZerImage1.bmp"));
        capture.GrabToFile(path);
        const double grab = MedianMs(kRuns, [&] { capture.GrabToFile(path); });
        const double frame = MedianMs(kRuns, [&] { capture.Frame(); });
        const double encode = MedianMs(kRuns, [&] { ov::FrameToBmp24(capture.Frame()); });
        const QByteArray bitmap = ov::FrameToBmp24(capture.Frame());
        const double write = MedianMs(kRuns, [&] {
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(bitmap);
        });
        std::printf("grab to file, 1280 x 960, %s (%s): %.2f ms  (picture %.2f, picture + "
                    "encode %.2f, write over the old file %.2f)\n",
                    label, qPrintable(dir->path()), grab, frame, encode, write);
    }
    return 0;
}
