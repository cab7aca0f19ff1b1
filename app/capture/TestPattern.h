#pragma once

// The built-in source that needs no hardware: colour bars, a square that slides along the
// bottom with the time, and the time of day and a frame number drawn on it, so that two frames
// never look alike.

#include "CaptureSource.h"

#include <QTime>

#include <array>

namespace ov {

class TestPattern final : public CaptureSource {
public:
    static constexpr std::array<QSize, 4> kSizes{
        {{320, 240}, {640, 480}, {1280, 720}, {1280, 960}}};
    static constexpr QSize kDefaultSize{640, 480};
    static constexpr int kDefaultBrightness = 128; // 0..255; 128 leaves the colours as they are

    bool IsAlive() const override { return true; }
    QImage Frame() override;
    std::vector<PixelFormatChoice> Formats() override;
    VideoFormat CurrentFormat() const override { return {0, size_, {}}; }
    bool SetFormat(const VideoFormat& format, DeviceError* error) override;
    std::vector<ControlInfo> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;

private:
    QSize size_ = kDefaultSize;
    int brightness_ = kDefaultBrightness;
    quint64 frameNumber_ = 0;
};

QImage RenderTestPattern(QSize size, int brightness, QTime time, quint64 frameNumber);

} // namespace ov
