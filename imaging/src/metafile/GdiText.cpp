#include "metafile/GdiText.h"

#include "core/OvErrors.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ov::metafile {

namespace {

// The logical font at a workable pixel size; em receives the wanted character height in
// device units. Fonts are laid out at a sensible pixel size and scaled to the wanted one,
// so tiny and huge device units draw the same as ordinary ones.
QFont DeviceFont(const LogFont& logFont, double yScale, double defaultEm, double& em) {
    QFont font;
    if (!logFont.face.isEmpty())
        font.setFamily(logFont.face);
    font.setWeight(QFont::Weight(logFont.weight == 0 ? 400 : std::clamp(logFont.weight, 100, 900)));
    font.setItalic(logFont.italic);
    font.setUnderline(logFont.underline);
    font.setStrikeOut(logFont.strikeOut);
    // A positive logical height is the whole cell, a negative one the character alone.
    em = logFont.height == 0 ? defaultEm : std::abs(logFont.height) * yScale;
    if (logFont.height > 0) {
        font.setPixelSize(100);
        const QFontMetricsF cell(font);
        em *= 100 / (cell.ascent() + cell.descent());
    }
    if (std::isfinite(em) && em > 0)
        font.setPixelSize(static_cast<int>(std::clamp(std::round(em), 32.0, 2048.0)));
    return font;
}

// Where the run starts relative to the reference point, in font pixels.
QPointF AlignedOrigin(std::uint32_t align, double width, const QFontMetricsF& metrics) {
    QPointF origin;
    switch (align & TA_HORIZONTAL_MASK) {
    case TA_RIGHT:
        origin.setX(-width);
        break;
    case TA_CENTER:
        origin.setX(-width / 2);
        break;
    default:
        break;
    }
    switch (align & TA_VERTICAL_MASK) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        origin.setY(-metrics.descent());
        break;
    default:
        origin.setY(metrics.ascent());
        break;
    }
    return origin;
}

} // namespace

std::optional<PlacedText> PlaceText(const LogFont& logFont, std::uint32_t align,
                                    const QTransform& toDevice, double defaultEm, QPointF reference,
                                    const QString& text, const std::vector<QPointF>& advances) {
    // Without a GUI application Qt has no fonts and ends the process on the first use.
    if (!QGuiApplication::instance())
        throw EOvError("Metafile text needs a QGuiApplication for its fonts");
    const double xScale = std::hypot(toDevice.m11(), toDevice.m12());
    const double yScale = std::hypot(toDevice.m21(), toDevice.m22());
    if (!(xScale > 0 && yScale > 0))
        return std::nullopt;
    double em = 0;
    const QFont font = DeviceFont(logFont, yScale, defaultEm, em);
    if (!std::isfinite(em) || em <= 0)
        return std::nullopt;
    const double scale = em / font.pixelSize();
    const QFontMetricsF metrics(font);

    // Per-character advances in font pixels along the baseline.
    std::vector<QPointF> steps;
    steps.reserve(advances.size());
    double width = 0;
    for (const QPointF& a : advances) {
        steps.emplace_back(a.x() * yScale / scale, a.y() * yScale / scale);
        width += steps.back().x();
    }
    if (advances.empty())
        width = metrics.horizontalAdvance(text);
    const QPointF origin = AlignedOrigin(align, width, metrics);

    // Characters one by one where the file places them, else the whole run.
    QPainterPath outline;
    if (steps.empty()) {
        outline.addText(origin, font, text);
    } else {
        QPointF at = origin;
        std::size_t unit = 0;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            outline.addText(at, font, text.mid(i, length));
            for (qsizetype k = 0; k < length; ++k, ++unit)
                if (unit < steps.size())
                    at += steps[unit];
            i += length;
        }
    }

    // Font pixels to device units: scaled to the wanted size, stretched as the mapping
    // stretches, turned by the escapement and by a rotating mapping, at the reference.
    double angle = -logFont.escapement / 10.0;
    if (toDevice.m12() != 0 || toDevice.m21() != 0)
        angle += std::atan2(toDevice.m12(), toDevice.m11()) * 180 / M_PI;
    const QPointF anchor = toDevice.map(reference);
    const QTransform place = QTransform::fromScale(scale * xScale / yScale, scale) *
                             QTransform().rotate(angle) *
                             QTransform::fromTranslate(anchor.x(), anchor.y());
    QPainterPath cell;
    cell.addRect(QRectF(origin.x(), origin.y() - metrics.ascent(), width,
                        metrics.ascent() + metrics.descent()));
    return PlacedText{place.map(outline), place.map(cell), width * scale / yScale};
}

} // namespace ov::metafile
