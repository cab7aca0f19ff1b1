#include "TestPattern.h"

#include <linux/videodev2.h>

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cerrno>

namespace ov {

namespace {

QColor Brightened(QColor colour, int brightness) {
    const int shift = brightness - TestPattern::kDefaultBrightness;
    auto channel = [shift](int value) { return std::clamp(value + shift, 0, 255); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

} // namespace

QImage RenderTestPattern(QSize size, int brightness, QTime time, quint64 frameNumber) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    auto colour = [brightness](int r, int g, int b) {
        return Brightened(QColor(r, g, b), brightness);
    };

    // Eight bars at three quarters of full strength over the upper three quarters.
    static constexpr int kBars[8][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                        {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    const int w = size.width();
    const int h = size.height();
    const int barsHeight = h * 3 / 4;
    for (int i = 0; i < 8; ++i) {
        const int left = w * i / 8;
        const int right = w * (i + 1) / 8;
        painter.fillRect(left, 0, right - left, barsHeight,
                         colour(kBars[i][0], kBars[i][1], kBars[i][2]));
    }

    // The strip below: a white square crossing it once every ten seconds.
    const int stripHeight = h - barsHeight;
    painter.fillRect(0, barsHeight, w, stripHeight, colour(32, 32, 32));
    const int side = stripHeight / 2;
    const int travel = std::max(1, w - side);
    const int x = int(qint64(time.msecsSinceStartOfDay() % 10000) * travel / 10000);
    painter.fillRect(x, barsHeight + (stripHeight - side) / 2, side, side, colour(255, 255, 255));

    // The time on a black box in the middle of the bars, the frame number under it.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(8, h / 10));
    font.setBold(true);
    painter.setFont(font);
    const QString clock = time.toString(QStringLiteral("HH:mm:ss"));
    const QString number = QStringLiteral("#%1").arg(frameNumber);
    const QRect box(w / 8, barsHeight / 2 - h / 8, w * 3 / 4, h / 4);
    painter.fillRect(box, colour(0, 0, 0));
    painter.setPen(colour(255, 255, 255));
    painter.drawText(box.adjusted(0, 0, 0, -box.height() / 2), Qt::AlignCenter, clock);
    painter.drawText(box.adjusted(0, box.height() / 2, 0, 0), Qt::AlignCenter, number);
    return image;
}

QImage TestPattern::Frame() {
    return RenderTestPattern(size_, brightness_, QTime::currentTime(), ++frameNumber_);
}

std::vector<PixelFormatChoice> TestPattern::Formats() {
    PixelFormatChoice choice{0, QStringLiteral("Test Pattern"), {}};
    for (const QSize& size : kSizes)
        choice.sizes.push_back({size, {}});
    return {choice};
}

bool TestPattern::SetFormat(const VideoFormat& format, DeviceError* error) {
    if (std::find(kSizes.begin(), kSizes.end(), format.size) == kSizes.end()) {
        *error = {EINVAL, QStringLiteral("the test pattern has no such size")};
        return false;
    }
    size_ = format.size;
    return true;
}

std::vector<ControlInfo> TestPattern::Controls() {
    ControlInfo brightness;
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
