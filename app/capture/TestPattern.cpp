/*
 * Draws the test pattern incrementally. The bars, strip and box are rendered once for each size
 * and brightness into a background image. On every later frame only the pixels under the previous
 * square and text are copied back from that background, and the new square and text are stamped
 * from cached glyph pictures. Each Draw returns the region it changed. TestPattern adds these
 * regions up so that its bitmap file is rewritten only where the picture moved.
 */
#include "capture/TestPattern.h"

#include <linux/videodev2.h>

#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ov {

namespace {

QColor Brightened(QColor colour, int brightness) {
    // Adds the same offset to every channel and clamps the result: at brightness 200 the shift is
    // 72, so a 191 bar channel becomes 255 and a 0 channel becomes 72. At 128 the colours are
    // unchanged.
    const int shift = brightness - TestPattern::kDefaultBrightness;
    auto channel = [shift](int value) { return std::clamp(value + shift, 0, 255); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

// Where the parts of the pattern go in a picture of a given size.
struct Layout {
    // For 640x480: bars 360 high, strip 120, square side 60, and the box at (80, 120), 480 by 120.
    explicit Layout(QSize size)
        : width(size.width()), height(size.height()), barsHeight(height * 3 / 4),
          stripHeight(height - barsHeight), side(stripHeight / 2),
          box(width / 8, barsHeight / 2 - height / 8, width * 3 / 4, height / 4) {}

    int width, height;
    int barsHeight;  // bars over the upper three quarters
    int stripHeight; // the strip below them
    int side;        // of the square
    QRect box;       // the black box with the clock and the frame number
};

QImage RenderBackground(QSize size, int brightness) {
    // Format_RGB32 gives 4 bytes per pixel, which the row copies in TestPatternCanvas::Draw rely
    // on. The bars and the strip together cover every row, so no pixel is left unpainted.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const Layout l(size);
    // Eight bars at three quarters of full strength.
    static constexpr int kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                        {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        // Edges come from width*i/8 rather than a fixed bar width, so the bars meet without gaps
        // even when the width is not a multiple of 8.
        const int left = l.width * i / 8;
        const int right = l.width * (i + 1) / 8;
        painter.fillRect(left, 0, right - left, l.barsHeight,
                         Brightened(QColor(kBars[i][0], kBars[i][1], kBars[i][2]), brightness));
    }
    painter.fillRect(0, l.barsHeight, l.width, l.stripHeight,
                     Brightened(QColor(32, 32, 32), brightness));
    painter.fillRect(l.box, Brightened(QColor(0, 0, 0), brightness));
    return image;
}

QFont PatternFont(QSize size) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // A tenth of the picture height, never below 8 pixels: 48 at 480, 24 at 240.
    font.setPixelSize(std::max(8, size.height() / 10));
    font.setBold(true);
    return font;
}

// The smallest rectangle holding every pixel of image that is not fully transparent.
QRect DrawnPart(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Returns a null rectangle when no pixel is drawn; right stays -1 in that case.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TextStamp::TextStamp(const QFont& font, const QColor& colour)
    : font_(font), colour_(colour), metrics_(font) {}

const TextStamp::Glyph& TextStamp::glyph(QChar c) {
    // Glyphs are cached by UTF-16 code unit. std::map nodes never move, so references already
    // returned stay valid when later characters are added.
    const auto found = glyphs_.find(c.unicode());
    if (found != glyphs_.end())
        return found->second;
    // Room around the character's cell for overhangs and smoothing.
    const int pad = font_.pixelSize() / 2 + 2;
    const qreal advance = metrics_.horizontalAdvance(c);
    // The cell is the character's advance and line height, plus pad on every side; pad is 26 for a
    // 48-pixel font.
    QImage cell(qCeil(advance) + 2 * pad, qCeil(metrics_.height()) + 2 * pad,
                QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    // The pen sits on the baseline inside the cell, so the cropped picture's offset from it can be
    // reapplied wherever the character is stamped.
    const QPoint pen(pad, pad + qCeil(metrics_.ascent()));
    {
        QPainter painter(&cell);
        painter.setFont(font_);
        painter.setPen(colour_);
        painter.drawText(pen, QString(c));
    }
    const QRect drawn = DrawnPart(cell);
    Glyph& glyph = glyphs_[c.unicode()];
    // A character that draws nothing (a blank) gets no picture, only its advance.
    glyph.picture = drawn.isNull() ? QImage() : cell.copy(drawn);
    glyph.offset = drawn.topLeft() - pen;
    glyph.advance = advance;
    return glyph;
}

QRegion TextStamp::Draw(QPainter& painter, const QRect& box, const QString& text) {
    qreal width = 0;
    // This first pass measures the whole text, and it also fills the cache for every character.
    for (const QChar c : text)
        width += glyph(c).advance;
    // Characters start on whole pixels, so that each one's picture fits wherever it goes.
    const qreal left = box.left() + (box.width() - width) / 2;
    // The line is centred vertically by the font's height, then moved down to the baseline by the
    // ascent.
    const int baseline =
        qRound(box.top() + (box.height() - metrics_.height()) / 2 + metrics_.ascent());
    qreal advanced = 0;
    QRegion drawn;
    for (const QChar c : text) {
        const Glyph& g = glyph(c);
        if (!g.picture.isNull()) {
            // The pen is rounded to a whole pixel, because each cached picture was cut at an
            // integer pen position.
            const QPoint at = QPoint(qRound(left + advanced), baseline) + g.offset;
            painter.drawImage(at, g.picture);
            drawn += QRect(at, g.picture.size());
        }
        advanced += g.advance;
    }
    // The canvas stores this region as the area to restore from the background before the next
    // frame.
    return drawn;
}

QRegion TestPatternCanvas::Draw(QSize size, int brightness, QTime time, quint64 frameNumber) {
    const Layout l(size);
    const QColor white = Brightened(QColor(255, 255, 255), brightness);
    QRegion changed;
    // A new size needs new geometry and a new font, and a new brightness changes every colour,
    // glyphs included. So both rebuild everything. Because brightness_ starts at -1, the first
    // call always takes this branch.
    if (size != size_ || brightness != brightness_) {
        background_ = RenderBackground(size, brightness);
        picture_ = background_.copy();
        text_.emplace(PatternFont(size), white);
        size_ = size;
        brightness_ = brightness;
        changed = QRect(QPoint(0, 0), size);
    } else {
        // The last frame's square and text go; what lay under them comes back.
        const QRect bounds(QPoint(0, 0), size);
        // Copies whole clipped rows from the background at 4 bytes per pixel. Writing through
        // scanLine gives picture_ its own pixels first if a caller still holds the previous
        // picture.
        for (const QRect& rect : moving_) {
            const QRect part = rect & bounds;
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(picture_.scanLine(y) + 4 * part.left(),
                            background_.constScanLine(y) + 4 * part.left(),
                            4 * std::size_t(part.width()));
        }
        changed = moving_;
    }

    QPainter painter(&picture_);
    // A white square crossing the strip once every ten seconds.
    const int travel = std::max(1, l.width - l.side);
    // The position wraps every 10 s: at 640 wide, travel is 580, so 5000 ms into the cycle puts
    // the square at x = 290. It is centred vertically in the strip, at y = 390.
    const int x = int(qint64(time.msecsSinceStartOfDay() % 10000) * travel / 10000);
    const QRect square(x, l.barsHeight + (l.stripHeight - l.side) / 2, l.side, l.side);
    painter.fillRect(square, white);
    // The time in the upper half of the box, the frame number in the lower half.
    moving_ = QRegion(square) +
              text_->Draw(painter, l.box.adjusted(0, 0, 0, -l.box.height() / 2),
                          time.toString(QStringLiteral("HH:mm:ss"))) +
              text_->Draw(painter, l.box.adjusted(0, l.box.height() / 2, 0, 0),
                          QStringLiteral("#%1").arg(frameNumber));
    // Both are returned: the area just restored and the area just drawn.
    return changed + moving_;
}

QImage RenderTestPattern(QSize size, int brightness, QTime time, quint64 frameNumber) {
    // A fresh canvas always does a full render, because its stored brightness can never match.
    TestPatternCanvas canvas;
    canvas.Draw(size, brightness, time, frameNumber);
    return canvas.picture();
}

TestPattern::TestPattern(std::function<QTime()> clock) : clock_(std::move(clock)) {}

void TestPattern::advance() {
    // Pre-increment makes the first frame #1. Changes add up here even across Frame() calls, which
    // never touch the bitmap.
    bitmapStale_ += canvas_.Draw(size_, brightness_, clock_(), ++frameNumber_);
}

QImage TestPattern::Frame() {
    advance();
    return canvas_.picture();
}

QByteArray TestPattern::FrameAsBitmapFile() {
    advance();
    // The first call, or one after a size change, writes the whole picture. Otherwise only the
    // region changed since the last file is passed on.
    if (bitmap_.size() != size_)
        bitmap_.Assign(canvas_.picture());
    else
        bitmap_.Update(canvas_.picture(), bitmapStale_);
    bitmapStale_ = QRegion();
    return bitmap_.bytes();
}

std::vector<PixelFormatChoice> TestPattern::Formats() {
    // One choice with no camera pixel format (fourcc 0). Its sizes carry no intervals, so the
    // dialog offers no rate.
    PixelFormatChoice choice{0, QStringLiteral("Test Pattern"), {}};
    for (const QSize& size : kSizes)
        choice.sizes.push_back({size, {}});
    return {choice};
}

bool TestPattern::SetFormat(const VideoFormat& format, DeviceError* error) {
    // Only the fixed sizes are accepted. The fourcc and the interval of the request are ignored.
    if (std::find(kSizes.begin(), kSizes.end(), format.size) == kSizes.end()) {
        *error = {EINVAL, QStringLiteral("the test pattern has no such size")};
        return false;
    }
    size_ = format.size;
    return true;
}

std::vector<ControlInfo> TestPattern::Controls() {
    ControlInfo brightness;
    // The standard V4L2 brightness id, so the pattern's control looks like a camera's. A new value
    // redraws everything on the next frame.
    brightness.id = V4L2_CID_BRIGHTNESS;
    brightness.kind = ControlInfo::Kind::Integer;
    brightness.name = QStringLiteral("Brightness");
    brightness.minimum = 0;
    brightness.maximum = 255;
    brightness.defaultValue = kDefaultBrightness;
    brightness.value = brightness_;
    return {brightness};
}

bool TestPattern::SetControl(std::uint32_t id, int value) {
    if (id != V4L2_CID_BRIGHTNESS || value < 0 || value > 255)
        return false;
    brightness_ = value;
    return true;
}

} // namespace ov
