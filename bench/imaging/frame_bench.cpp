// The work the broadcaster does on every frame, on the imaging library alone: load a 1280 x 960
// bitmap, scale it to 640 x 480, burn in the off-air picture (one filled pass, 25 border passes,
// one top pass), a caption and a date line, and save a JPEG at quality 85.
//
// Printed: the median time per step and per frame; the save step against a bare libjpeg encode
// of the same pixels (measured in alternation with it); the whole frame against ffmpeg doing
// the same work in one long-running process (steady state, one thread). Times are CPU time, so
// that other processes on a busy machine do not count; wall time is shown beside them.
//
// Usage: frame_bench [rounds [folder]]: 200 rounds by default, files in /dev/shm when it exists
// (else the temporary folder). Needs ffmpeg on PATH for the last figure.

#include "codecs/Codecs.h"
#include "graphics/ColorString.h"
#include "graphics/FileIO.h"
#include "graphics/PictureOps.h"

#include "../support/Ffmpeg.h"
#include "../support/Stamp.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using bench::Median;
using bench::Stamp;
using bench::Usage;

namespace {

// Something like a camera frame: smooth shading, a few hard edges and sensor noise.
QImage CameraLikeFrame(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 noise(1234);
    std::uniform_int_distribution<int> grain(-6, 6);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double s = std::sin(x * 0.011) * std::cos(y * 0.017);
            int r = int(120 + 90 * s), g = int(100 + 60 * std::sin((x + y) * 0.006)),
                b = int(90 + 70 * std::cos(x * 0.004));
            if ((x / 160 + y / 120) % 5 == 0) {
                r = 230;
                g = 220;
                b = 40;
            }
            auto clamp = [&](int v) { return std::clamp(v + grain(noise), 0, 255); };
            row[x] = qRgb(clamp(r), clamp(g), clamp(b));
        }
    }
    return image;
}

// A bare libjpeg encode: float DCT, baseline quality, rows straight from the 32-bit pixels.
class BareJpegEncoder {
public:
    BareJpegEncoder() {
        cinfo_.err = jpeg_std_error(&error_);
        jpeg_create_compress(&cinfo_);
    }
    BareJpegEncoder(const BareJpegEncoder&) = delete;
    BareJpegEncoder& operator=(const BareJpegEncoder&) = delete;
    ~BareJpegEncoder() { jpeg_destroy_compress(&cinfo_); }

    unsigned long encode(const QImage& image, int quality) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo_, &buffer, &size);
        cinfo_.image_width = JDIMENSION(image.width());
        cinfo_.image_height = JDIMENSION(image.height());
        cinfo_.input_components = 4;
        cinfo_.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo_);
        cinfo_.dct_method = JDCT_FLOAT;
        jpeg_set_quality(&cinfo_, quality, TRUE);
        jpeg_start_compress(&cinfo_, TRUE);
        while (cinfo_.next_scanline < cinfo_.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo_.next_scanline)));
            jpeg_write_scanlines(&cinfo_, &row, 1);
        }
        jpeg_finish_compress(&cinfo_);
        std::free(buffer);
        return size;
    }

private:
    jpeg_compress_struct cinfo_{};
    jpeg_error_mgr error_{};
};

ov::TextLayer Text(const char* text, double size, const char* colour, ov::Rect box, int format,
                   bool fill, const char* fillColour = "000000") {
    ov::TextLayer layer;
    layer.text = text;
    layer.font.size = size;
    layer.font.bold = true;
    layer.font.color = ov::ColorStringToColor(colour);
    layer.fillColor = ov::ColorStringToColor(fillColour);
    layer.box = box;
    layer.format = format;
    layer.fill = fill;
    return layer;
}

void Draw(ov::PictureHolder& picture, const ov::TextLayer& layer) {
    ov::Rect box = layer.box;
    ov::DrawTextLayer(picture, layer, box);
}

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const char* const kCaption = "Ov-WebCam benchmark caption";
const char* const kDate = "12/31/2024 23:59:59";

void OffAir(ov::PictureHolder& picture) {
    Draw(picture, Text("OFF THE AIR", 14, "FFFFFF", {0, 0, kWidth, kHeight}, 37, true));
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            Draw(picture,
                 Text("OFF THE AIR", 14, "FF0000", {x, y, x + kWidth, y + kHeight}, 37, false));
    Draw(picture, Text("OFF THE AIR", 14, "FFFFFF", {0, 0, kWidth, kHeight}, 37, false));
}

std::string FfmpegFilters(const std::string& font) {
    const std::string base = "drawtext=fontfile=" + font + ":fontsize=";
    std::string chain = "scale=640:480:flags=neighbor";
    chain += ",drawbox=x=0:y=0:w=iw:h=ih:color=black:t=fill";
    chain += "," + base + "19:fontcolor=white:text='OFF THE AIR':x=(w-text_w)/2:y=(h-text_h)/2";
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            chain += "," + base + "19:fontcolor=red:text='OFF THE AIR':x=(w-text_w)/2+(" +
                     std::to_string(x) + "):y=(h-text_h)/2+(" + std::to_string(y) + ")";
    chain += "," + base + "19:fontcolor=white:text='OFF THE AIR':x=(w-text_w)/2:y=(h-text_h)/2";
    chain += "," + base + "11:fontcolor=yellow:text='" + kCaption + "':x=2:y=h-15";
    chain += ",drawbox=x=5:y=2:w=150:h=14:color=black:t=fill";
    // Colons end a filter option unless escaped.
    std::string date = kDate;
    for (std::size_t at = date.find(':'); at != std::string::npos; at = date.find(':', at + 2))
        date.insert(at, "\\");
    chain += "," + base + "11:fontcolor=white:text='" + date + "':x=5:y=2";
    return chain;
}

enum Step { Load, Resize, OffAirStep, Caption, Date, Save, Bare, StepCount };
const char* const kStepNames[StepCount] = {
    "load 1280x960 bmp", "resize to 640x480", "off-air, 27 text draws", "caption",
    "date line",         "save jpeg q85",     "bare libjpeg encode"};

struct SequenceResult {
    std::array<std::vector<double>, StepCount> stepsCpu;
    std::vector<double> framesCpu;  // the steps before Bare, summed
    std::vector<double> framesWall; // the same on the wall clock
    std::vector<double> saveOverBare;
    long long savedBytes = 0;
    unsigned long bareBytes = 0;
};

// One frame's work per round; with offAir false the frame is the live picture with its caption
// and date only. The bare encode of the saved pixels comes right before or after each save.
SequenceResult RunSequence(const std::string& bitmapPath, const std::string& jpegPath, int rounds,
                           bool offAir) {
    SequenceResult result;
    BareJpegEncoder bare;
    ov::PictureHolder picture;
    const int warmUp = 10;
    for (int round = 0; round < warmUp + rounds; ++round) {
        std::array<double, StepCount> cpu{};
        std::array<double, StepCount> wall{};
        Stamp step = Stamp::Now();
        const auto next = [&](Step s) {
            const Stamp now = Stamp::Now();
            cpu[s] = now.cpuMs - step.cpuMs;
            wall[s] = now.wallMs - step.wallMs;
            step = now;
        };
        picture.setGraphic(ov::LoadGraphicFile(bitmapPath));
        next(Load);
        ov::ResizePicture(picture, {0, 0, 1280, 960}, {0, 0, kWidth, kHeight});
        next(Resize);
        if (offAir)
            OffAir(picture);
        next(OffAirStep);
        Draw(picture,
             Text(kCaption, 8, "FFFF00", {2, kHeight - 15, kWidth - 2, kHeight + 3}, 0, false));
        next(Caption);
        Draw(picture, Text(kDate, 8, "FFFFFF", {5, 2, 155, 16}, 0, true));
        next(Date);
        // The order of the two alternates so that neither always finds the other's warm caches.
        const QImage pixels = ov::RenderPicture(picture);
        const auto save = [&] {
            step = Stamp::Now();
            ov::SavePicture(picture, jpegPath, 1, 85);
            next(Save);
        };
        const auto encode = [&] {
            step = Stamp::Now();
            result.bareBytes = bare.encode(pixels, 85);
            next(Bare);
        };
        if (round % 2) {
            encode();
            save();
        } else {
            save();
            encode();
        }
        if (round < warmUp)
            continue;
        double frameCpu = 0;
        double frameWall = 0;
        for (std::size_t s = 0; s < Bare; ++s) {
            frameCpu += cpu[s];
            frameWall += wall[s];
        }
        for (std::size_t s = 0; s < StepCount; ++s)
            result.stepsCpu[s].push_back(cpu[s]);
        result.framesCpu.push_back(frameCpu);
        result.framesWall.push_back(frameWall);
        result.saveOverBare.push_back(cpu[Save] / cpu[Bare]);
    }
    result.savedBytes = std::ifstream(jpegPath, std::ios::ate).tellg();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 200;
    // Files go to memory when it can, so that the figures are the library's and not the disk's.
    const QString folder = argc > 2                        ? QString::fromLocal8Bit(argv[2])
                           : QFileInfo("/dev/shm").isDir() ? QStringLiteral("/dev/shm")
                                                           : QDir::tempPath();
    QTemporaryDir dir(folder + "/frame_bench-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
        return 1;
    }
    const std::string bitmapPath = dir.filePath("frame.bmp").toStdString();
    const std::string jpegPath = dir.filePath("frame.jpg").toStdString();
    {
        const QByteArray bmp = ov::EncodeBmp24(CameraLikeFrame(1280, 960));
        std::ofstream(bitmapPath, std::ios::binary).write(bmp.constData(), bmp.size());
    }
    std::printf("files in %s, %d rounds, median CPU ms\n", qPrintable(folder), rounds);

    const SequenceResult offAir = RunSequence(bitmapPath, jpegPath, rounds, true);
    const SequenceResult live = RunSequence(bitmapPath, jpegPath, rounds, false);
    std::printf("  %-28s %10s %10s\n", "step", "off-air", "live");
    for (std::size_t s = 0; s < StepCount; ++s)
        std::printf("  %-28s %10.3f %10.3f\n", kStepNames[s], Median(offAir.stepsCpu[s]),
                    Median(live.stepsCpu[s]));
    const double frameCpu = Median(offAir.framesCpu);
    std::printf("  %-28s %10.3f %10.3f\n", "whole frame (without bare)", frameCpu,
                Median(live.framesCpu));
    std::printf("  %-28s %10.3f %10.3f\n", "whole frame, wall clock", Median(offAir.framesWall),
                Median(live.framesWall));
    std::printf("  %-28s %10.4f\n", "text draw, each of the 27",
                Median(offAir.stepsCpu[OffAirStep]) / 27);
    std::printf("  %-28s %10lld %10lld\n", "saved bytes", offAir.savedBytes, live.savedBytes);
    std::printf("  %-28s %10lu %10lu\n", "bare encode bytes", offAir.bareBytes, live.bareBytes);

    // The load step in its two parts.
    std::vector<double> reads, decodes;
    for (int round = 0; round < rounds; ++round) {
        const Stamp start = Stamp::Now();
        const QByteArray file = ov::ReadWholeFile(bitmapPath);
        const Stamp read = Stamp::Now();
        const QImage decoded = ov::DecodeBmp(file);
        reads.push_back(read.cpuMs - start.cpuMs);
        decodes.push_back(Stamp::Now().cpuMs - read.cpuMs);
    }
    std::printf("  load = read the file %.3f + decode %.3f\n", Median(reads), Median(decodes));
    std::printf("save / bare libjpeg encode (median of per-round ratios, target <= 1.05): "
                "off-air %.3f, live %.3f\n",
                Median(offAir.saveOverBare), Median(live.saveOverBare));

    // ffmpeg: the same steps in one process; the difference of two runs removes the start-up.
    const std::string filters =
        FfmpegFilters("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    const std::string output = dir.filePath("ffmpeg.jpg").toStdString();
    const bench::FfmpegQuality match =
        bench::MatchQuality(bitmapPath, output, filters, offAir.savedBytes);
    if (match.quality < 0)
        return 1;
    const Usage perFrame = bench::FfmpegPerFrame(bitmapPath, output, match.quality, filters, rounds);
    if (perFrame.cpuMs < 0)
        return 1;
    const double ffmpegCpu = perFrame.cpuMs;
    std::printf("ffmpeg, same off-air frame (-q:v %d, %lld bytes, one thread), steady state per "
                "frame: %.3f CPU ms (%.3f wall)\n",
                match.quality, match.bytes, ffmpegCpu, perFrame.wallMs);
    std::printf("whole off-air frame / ffmpeg, CPU time (target <= 0.5): %.3f\n",
                frameCpu / ffmpegCpu);
    return 0;
}
