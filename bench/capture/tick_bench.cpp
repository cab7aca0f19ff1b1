// One tick of the broadcast as the program runs it: the built-in test pattern at 1280 x 960
// grabbed to the frame bitmap, loaded and scaled to 640 x 480 by the picture object made through
// the imaging library's class loader, the caption and the date stamped on it, nine time-lapse
// pictures moved along and the newest picture saved as a JPEG of quality 85. Measured in a web
// root folder on the ordinary disk and on tmpfs, live and off the air.
//
// Printed: the median of the real FramePipeline::Tick(), and the share of each step, taken from a
// timed copy of the same calls in the same order through the same interfaces (run in alternation
// with the real ticks). In the same run, ffmpeg makes the same live picture from the same bitmap
// in one long-running process (one thread); the difference of two run lengths removes its
// start-up.
//
// Usage: capture_tick_bench [rounds [folder on the ordinary disk]]: 200 rounds by default, the
// disk folder /var/tmp by default. Needs ffmpeg on PATH for the comparison.

#include "OvAPI/Bstr.h"
#include "OvAPI/Loader.h"
#include "OvAPI/OvAPI.h"
#include "broadcast/AppState.h"
#include "capture/CaptureService.h"
#include "broadcast/FramePipeline.h"
#include "broadcast/FrameScale.h"
#include "capture/Libv4l2DeviceIo.h"
#include "broadcast/PictureRotation.h"

#include "../support/Ffmpeg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using bench::Median;
using bench::Usage;

namespace {

constexpr int kWarmUp = 10;
constexpr int kTimeLapse = 9;
constexpr int kQuality = 85;
const char* const kCaption = "Ov-WebCam benchmark caption";
const QString kBaseName = QStringLiteral("DedAzaZerImage");

// A point in time on both clocks: this thread's CPU time and the wall clock.
struct Stamp {
    double cpuMs = 0;
    double wallMs = 0;

    static Stamp Now() {
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        const auto wall = std::chrono::steady_clock::now().time_since_epoch();
        return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6,
                std::chrono::duration<double, std::milli>(wall).count()};
    }
};

Bstr Latin1(const QString& text) {
    return Bstr::attach(BstrFromLatin1(text.toLatin1().toStdString()));
}

// The calls the pipeline makes for one overlay, through the same interfaces.
void PlaceBox(IOvRectX* box, int left, int top, int width, int height) {
    box->put_Top(top);
    box->put_Left(left);
    box->put_Width(width);
    box->put_Height(height);
}

void DrawOverlay(IOvGraphicX* graphic, IOvTextX* text, int size, const QString& words,
                 const char* colour, const char* fillColour, bool fill, int left, int top,
                 int width, int height) {
    ComPtr<IFontDisp> font;
    if (SUCCEEDED(text->get_Font(font.put())) && font) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = size;
        DispatchPut(font.get(), 2, value);
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
        DispatchPut(font.get(), 3, value);
    }
    text->put_Text(Latin1(words).get());
    text->put_ColorString(Latin1(QLatin1String(colour)).get());
    ComPtr<IOvRectX> box;
    if (SUCCEEDED(text->get_Box(box.put())) && box)
        PlaceBox(box.get(), left, top, width, height);
    if (fillColour)
        text->put_FillColorString(Latin1(QLatin1String(fillColour)).get());
    text->put_Fill(fill ? VARIANT_TRUE : VARIANT_FALSE);
    graphic->DrawTextBox();
}

enum Step { Grab, Load, Resize, Overlays, Rotation, Save, StepCount };
const char* const kStepNames[StepCount] = {
    "grab and bitmap write", "load", "resize", "overlays", "rotation (9 pictures)",
    "save (and hand over)"};

// The pipeline's tick written out step by step, with a clock read between the steps.
std::array<Stamp, StepCount> TimedTick(ov::AppState& state, IOvGraphicX* graphic,
                                       ov::CaptureService& capture, const QString& caption) {
    std::array<Stamp, StepCount> took{};
    Stamp step = Stamp::Now();
    const auto next = [&](Step s) {
        const Stamp now = Stamp::Now();
        took[s] = {now.cpuMs - step.cpuMs, now.wallMs - step.wallMs};
        step = now;
    };
    const QString bitmap = state.SaveFramePath + state.SaveFrameName;
    capture.GrabToFile(bitmap);
    next(Grab);

    graphic->put_Filename(Latin1(bitmap).get());
    graphic->Load();
    QString jpeg = bitmap;
    jpeg.replace(QStringLiteral(".bmp"), QStringLiteral(".jpg"));
    graphic->put_Filename(Latin1(jpeg).get());
    next(Load);

    ComPtr<IOvRectX> source;
    std::int32_t width = 0, height = 0;
    if (SUCCEEDED(graphic->get_SourceRect(source.put())) && source) {
        source->get_Width(&width);
        source->get_Height(&height);
    }
    const ov::PictureSize picture = ov::ScaleToFit({width, height});
    ComPtr<IOvRectX> dest;
    if (SUCCEEDED(graphic->get_DestRect(dest.put())) && dest) {
        PlaceBox(dest.get(), 0, 0, picture.width, picture.height);
        graphic->Resize();
    }
    next(Resize);

    ComPtr<IOvTextX> text;
    graphic->get_TextBox(text.put());
    if (state.StopSendingVideo) {
        text->put_Format(37);
        const QString offAir = QStringLiteral("OFF THE AIR");
        const int w = picture.width, h = picture.height;
        DrawOverlay(graphic, text.get(), 14, offAir, "FFFFFF", "000000", true, 0, 0, w, h);
        for (int x = -2; x <= 2; ++x)
            for (int y = -2; y <= 2; ++y)
                DrawOverlay(graphic, text.get(), 14, offAir, "FF0000", nullptr, false, x, y, w, h);
        DrawOverlay(graphic, text.get(), 14, offAir, "FFFFFF", nullptr, false, 0, 0, w, h);
    }
    text->put_Format(0);
    DrawOverlay(graphic, text.get(), 8, caption, "FFFFFF", "000000", false, 2, picture.height - 15,
                picture.width - 4, 18);
    text->put_Format(0);
    DrawOverlay(graphic, text.get(), 8, ov::DateTimeStampText(QDateTime::currentDateTime()),
                "FFFFFF", "000000", true, 5, 2, 150, 14);
    next(Overlays);

    ov::RotatePictures(state.SaveFramePath, state.WCImageBaseName, kTimeLapse);
    next(Rotation);

    if (SUCCEEDED(graphic->Save()) &&
        QFile::exists(state.SaveFramePath + ov::PictureFileName(state.WCImageBaseName, 1))) {
        ComPtr<IPictureDisp> shown;
        graphic->get_Picture(shown.put());
    }
    next(Save);
    return took;
}

struct Figures {
    std::vector<double> tickCpu, tickWall;
    std::array<std::vector<double>, StepCount> stepCpu, stepWall;
};

// Real ticks and timed copies in alternation, so that both meet the same disk and caches.
Figures Measure(int rounds, ov::AppState& state, IOvGraphicX* graphic, ov::FramePipeline& pipeline,
                ov::CaptureService& capture, const QString& caption) {
    Figures figures;
    for (int round = 0; round < kWarmUp + rounds; ++round) {
        const Stamp start = Stamp::Now();
        pipeline.Tick();
        const Stamp end = Stamp::Now();
        const auto steps = TimedTick(state, graphic, capture, caption);
        if (round < kWarmUp)
            continue;
        figures.tickCpu.push_back(end.cpuMs - start.cpuMs);
        figures.tickWall.push_back(end.wallMs - start.wallMs);
        for (std::size_t s = 0; s < StepCount; ++s) {
            figures.stepCpu[s].push_back(steps[s].cpuMs);
            figures.stepWall[s].push_back(steps[s].wallMs);
        }
    }
    return figures;
}

void Print(const char* label, const Figures& f) {
    const double tickWall = Median(f.tickWall);
    double stepsWall = 0;
    for (const auto& s : f.stepWall)
        stepsWall += Median(s);
    std::printf("  %s: real Tick() %.3f ms wall (%.3f ms CPU); timed copy, sum of step medians "
                "%.3f ms wall\n",
                label, tickWall, Median(f.tickCpu), stepsWall);
    for (std::size_t s = 0; s < StepCount; ++s) {
        const double wall = Median(f.stepWall[s]);
        std::printf("    %-24s %7.3f ms wall %7.3f ms CPU  %5.1f %% of the steps\n", kStepNames[s],
                    wall, Median(f.stepCpu[s]), 100 * wall / stepsWall);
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

    QLineEdit txtVidCaption(QString::fromLatin1(kCaption));
    QCheckBox chkDateTimeStamp;
    chkDateTimeStamp.setChecked(true);
    QLineEdit txtTimeLapseFrames(QString::number(kTimeLapse));
    QTimer Timer1;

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
        ov::AppState state;
        state.WCImageBaseName = kBaseName;
        state.SaveFrameName = kBaseName + QStringLiteral("1.bmp");
        state.SaveFramePath = dir.path() + QLatin1Char('/');
        ov::FramePipeline pipeline(state, graphic, capture,
                                   {&txtVidCaption, &chkDateTimeStamp, &txtTimeLapseFrames},
                                   &Timer1);
        pipeline.SetShowPicture([](IPictureDisp*) {});

        std::printf("web root %s (%s)\n", qPrintable(dir.path()),
                    where == diskFolder ? "ordinary disk" : "tmpfs");
        state.StopSendingVideo = false;
        const Figures live =
            Measure(rounds, state, graphic.get(), pipeline, capture, txtVidCaption.text());
        Print("live", live);
        state.StopSendingVideo = true;
        const Figures offAir =
            Measure(rounds, state, graphic.get(), pipeline, capture, txtVidCaption.text());
        Print("off-air", offAir);

        if (where == diskFolder) {
            disk = PlaceResult{Median(live.tickWall), Median(live.tickCpu),
                               Median(live.stepWall[Rotation])};
            // The same bitmap for ffmpeg, and the size its JPEG should come near.
            bitmapCopy = QStringLiteral("/dev/shm/tick-bench-frame.bmp");
            QFile::remove(bitmapCopy);
            QFile::copy(state.SaveFramePath + state.SaveFrameName, bitmapCopy);
            state.StopSendingVideo = false;
            pipeline.Tick();
            savedBytes = QFileInfo(state.SaveFramePath + ov::PictureFileName(kBaseName, 1)).size();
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
