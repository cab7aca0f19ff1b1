#pragma once

// The built-in source that needs no hardware: colour bars, a square that slides along the
// bottom with the time, and the time of day and a frame number drawn on it, so that two frames
// never look alike.

#include "capture/BitmapFile.h"
#include "capture/CaptureSource.h"

class QPainter;

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRegion>
#include <QTime>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace ov {

// Text of one font and colour stamped from pictures of its characters, each drawn once. At
// the pattern's sizes the painter would otherwise fill every glyph's outline anew each frame.
class TextStamp {
public:
    TextStamp(const QFont& font, const QColor& colour);
    // Draws text centred in box; returns where the character pictures went.
    QRegion Draw(QPainter& painter, const QRect& box, const QString& text);

private:
    struct Glyph {
        QImage picture; // only the part of the character that is drawn on, premultiplied
        QPoint offset;  // of the picture from the pen position on the baseline
        qreal advance = 0;
    };
    const Glyph& glyph(QChar c);

    QFont font_;
    QColor colour_;
    QFontMetricsF metrics_;
    std::map<char16_t, Glyph> glyphs_;
};

// The pattern's picture kept from one frame to the next: the bars, the strip and the black box
// stay, only the square and the text are drawn again.
class TestPatternCanvas {
public:
    // Brings the picture to this moment and returns where it changed (all of it after a change
    // of size or brightness).
    QRegion Draw(QSize size, int brightness, QTime time, quint64 frameNumber);
    // Shares its pixels: holding it makes the next Draw copy the picture first.
    const QImage& picture() const { return picture_; }

private:
    QSize size_;
    int brightness_ = -1;
    QImage background_; // the bars, the strip and the box alone
    QImage picture_;
    std::optional<TextStamp> text_;
    QRegion moving_; // where the square and the text of the picture lie
};

class TestPattern final : public CaptureSource {
public:
    static constexpr std::array<QSize, 4> kSizes{
        {{320, 240}, {640, 480}, {1280, 720}, {1280, 960}}};
    static constexpr QSize kDefaultSize{640, 480};
    static constexpr int kDefaultBrightness = 128; // 0..255; 128 leaves the colours as they are

    // clock gives the time of day drawn on each frame.
    explicit TestPattern(std::function<QTime()> clock = [] { return QTime::currentTime(); });

    bool IsAlive() const override { return true; }
    QImage Frame() override;
    QByteArray FrameAsBitmapFile() override;
    std::vector<PixelFormatChoice> Formats() override;
    VideoFormat CurrentFormat() const override { return {0, size_, {}}; }
    bool SetFormat(const VideoFormat& format, DeviceError* error) override;
    std::vector<ControlInfo> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;

private:
    void advance();

    std::function<QTime()> clock_;
    QSize size_ = kDefaultSize;
    int brightness_ = kDefaultBrightness;
    quint64 frameNumber_ = 0;
    TestPatternCanvas canvas_;
    BitmapFileImage bitmap_;
    QRegion bitmapStale_; // where the canvas changed since the bitmap file was last updated
};

QImage RenderTestPattern(QSize size, int brightness, QTime time, quint64 frameNumber);

} // namespace ov
