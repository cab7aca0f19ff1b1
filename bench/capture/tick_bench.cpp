// One tick of the broadcast as the program runs it: the built-in test pattern at 1280 x 960
// grabbed to the frame bitmap, loaded and scaled to 640 x 480 by the picture object made through
// the imaging library's class loader, the caption and the date stamped on it, nine time-lapse
// pictures moved along and the newest picture saved as a JPEG of quality 85. Measured in a web
// root folder on the ordinary disk and on tmpfs, live and off the air.
//
// Printed: the median of the real FramePipeline::Tick(), and of each of its steps, timed by the
// pipeline's step observer within the same ticks. In the same run, ffmpeg makes the same live
// picture from the same bitmap in one long-running process (one thread); the difference of two
// run lengths removes its start-up.
//
// Usage: capture_tick_bench [rounds [folder on the ordinary disk]]: 200 rounds by default, the
// disk folder /var/tmp by default. Needs ffmpeg on PATH for the comparison.

#include "OvAPI/Loader.h"
#include "OvAPI/OvAPI.h"
#include "broadcast/BroadcastState.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/PictureFiles.h"
#include "capture/CaptureService.h"
#include "capture/Libv4l2DeviceIo.h"

#include "../support/Ffmpeg.h"
#include "../support/Stamp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using bench::Median;
using bench::Stamp;
using bench::Usage;

namespace {

constexpr int kWarmUp = 10;
constexpr int kTimeLapse = 9;
constexpr int kQuality = 85;
const char* const kCaption = "Ov-WebCam benchmark caption";

struct Figures {
    std::vector<double> tickCpu, tickWall;
    std::array<std::vector<double>, ov::kFrameStepCount> stepCpu, stepWall;
};

// Real ticks, each step timed from the pipeline's observer.
Figures Measure(int rounds, ov::FramePipeline& pipeline) {
    std::array<Stamp, ov::kFrameStepCount> began{}, took{};
    pipeline.SetStepObserver([&](ov::FrameStep step, bool done) {
        const auto s = static_cast<std::size_t>(step);
        const Stamp now = Stamp::Now();
        if (done)
            took[s] = now - began[s];
        else
            began[s] = now;
    });
    Figures figures;
    for (int round = 0; round < kWarmUp + rounds; ++round) {
        took = {};
        const Stamp start = Stamp::Now();
        pipeline.Tick();
        const Stamp tick = Stamp::Now() - start;
        if (round < kWarmUp)
            continue;
        figures.tickCpu.push_back(tick.cpuMs);
        figures.tickWall.push_back(tick.wallMs);
        for (std::size_t s = 0; s < ov::kFrameStepCount; ++s) {
            figures.stepCpu[s].push_back(took[s].cpuMs);
            figures.stepWall[s].push_back(took[s].wallMs);
        }
    }
    pipeline.SetStepObserver({});
    return figures;
}

void Print(const char* label, const Figures& f) {
    double stepsWall = 0;
    for (const auto& s : f.stepWall)
        stepsWall += Median(s);
    std::printf("  %s: real Tick() %.3f ms wall (%.3f ms CPU); sum of step medians %.3f ms wall\n",
                label, Median(f.tickWall), Median(f.tickCpu), stepsWall);
    for (std::size_t s = 0; s < ov::kFrameStepCount; ++s) {
        const double wall = Median(f.stepWall[s]);
        std::printf("    %-10s %7.3f ms wall %7.3f ms CPU  %5.1f %% of the steps\n",
                    ov::FrameStepName(static_cast<ov::FrameStep>(s)), wall, Median(f.stepCpu[s]),
                    100 * wall / stepsWall);
    }
}

// The live picture: nearest-neighbour scale, the caption, the date on its black box.
std::string FfmpegFilters() {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    const std::string base = "drawtext=fontfile=" + font + ":fontsize=11:fontcolor=white:";
    return "scale=640:480:flags=neighbor," + base + "text='" + kCaption + "':x=2:y=h-15," + base +
           "text='12/31/24 23\\:59\\:59':x=5:y=2:box=1:boxcolor=black";
}

struct PlaceResult {
    double liveWall = 0, liveCpu = 0, rotationWall = 0;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    const QString diskFolder =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/var/tmp");

    ovapi::ClassLoader loader(OV_API_LIBRARY);
    ComPtr<IOvGraphicX> graphic;
    if (FAILED(loader.create(CLSID_OvGraphicX, graphic)) || !graphic) {
        std::fprintf(stderr, "cannot create the picture object: %s\n", loader.lastError().c_str());
        return 1;
    }
    graphic->put_SaveType(ovitJpeg);
    graphic->put_CompressionQuality(kQuality);

    // No camera is looked for where none can be: the test pattern is the only driver.
    ov::Libv4l2DeviceIo io;
    ov::CaptureService capture(io, QStringLiteral("/nonexistent/video%1"));
    capture.EnumerateDrivers();
    if (!capture.Connect(0) || !capture.SetFormat({0, QSize(1280, 960), {}})) {
        std::fprintf(stderr, "cannot connect the test pattern at 1280 x 960\n");
        return 1;
    }

    const ov::FrameSettings settings{QString::fromLatin1(kCaption), QStringLiteral("FFFFFF"), true,
                                     kTimeLapse};
    QTimer frameTimer;

    std::printf("test pattern 1280 x 960 -> 640 x 480, caption and date, time-lapse %d, JPEG "
                "quality %d; %d rounds, medians\n",
                kTimeLapse, kQuality, rounds);
    QString bitmapCopy;
    long long savedBytes = 0;
    std::optional<PlaceResult> disk;
    for (const QString& where : {diskFolder, QStringLiteral("/dev/shm")}) {
        QTemporaryDir dir(where + QStringLiteral("/tick-bench-XXXXXX"));
        if (!dir.isValid()) {
            std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(where));
            continue;
        }
        const ov::PictureFiles files = ov::PictureFiles::InFolder(dir.path());
        ov::BroadcastState broadcast;
        ov::FramePipeline pipeline(files, graphic, capture, broadcast, &frameTimer,
                                   [&settings] { return settings; });
        pipeline.SetShowPicture([](IPictureDisp*) {});

        std::printf("web root %s (%s)\n", qPrintable(dir.path()),
                    where == diskFolder ? "ordinary disk" : "tmpfs");
        broadcast.mode = ov::BroadcastMode::Broadcasting;
        const Figures live = Measure(rounds, pipeline);
        Print("live", live);
        broadcast.mode = ov::BroadcastMode::Stopped;
        const Figures offAir = Measure(rounds, pipeline);
        Print("off-air", offAir);

        if (where == diskFolder) {
            disk = PlaceResult{Median(live.tickWall), Median(live.tickCpu),
                               Median(live.stepWall[std::size_t(ov::FrameStep::Rotate)])};
            // The same bitmap for ffmpeg, and the size its JPEG should come near.
            bitmapCopy = QStringLiteral("/dev/shm/tick-bench-frame.bmp");
            QFile::remove(bitmapCopy);
            QFile::copy(files.BitmapPath(), bitmapCopy);
            broadcast.mode = ov::BroadcastMode::Broadcasting;
            pipeline.Tick();
            savedBytes = QFileInfo(files.PicturePath(1)).size();
        }
    }
    if (!disk || bitmapCopy.isEmpty())
        return 1;

    // ffmpeg: the quality scale whose picture comes closest in size to ours.
    const std::string bitmap = bitmapCopy.toStdString();
    const QString outputPath = QStringLiteral("/dev/shm/tick-bench-ffmpeg.jpg");
    const std::string output = outputPath.toStdString();
    const std::string filters = FfmpegFilters();
    const bench::FfmpegQuality match = bench::MatchQuality(bitmap, output, filters, savedBytes);
    if (match.quality < 0)
        return 1;
    const Usage perFrame = bench::FfmpegPerFrame(bitmap, output, match.quality, filters, rounds);
    QFile::remove(bitmapCopy);
    QFile::remove(outputPath);
    if (perFrame.cpuMs < 0)
        return 1;
    const double ffmpegCpu = perFrame.cpuMs;
    const double ffmpegWall = perFrame.wallMs;
    std::printf("ffmpeg, same live picture from the same bitmap (-q:v %d, %lld bytes; ours %lld "
                "bytes), one thread, per frame: %.3f ms CPU (%.3f ms wall)\n",
                match.quality, match.bytes, savedBytes, ffmpegCpu, ffmpegWall);
    std::printf("live tick on the ordinary disk / ffmpeg per frame (target <= 0.5): %.3f CPU, "
                "%.3f wall\n",
                disk->liveCpu / ffmpegCpu, disk->liveWall / ffmpegWall);
    std::printf("live tick on the ordinary disk (target <= 5 ms): %.3f ms wall\n", disk->liveWall);
    std::printf("rotation / live tick on the ordinary disk (target <= 0.2): %.3f\n",
                disk->rotationWall / disk->liveWall);
    return 0;
}
