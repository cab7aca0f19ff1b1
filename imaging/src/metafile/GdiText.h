#pragma once

// Metafile text: one run of characters laid out with a logical font and placed in device
// units as glyph outlines.

#include "metafile/GdiObjects.h"

#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace ov::metafile {

enum TextAlign : std::uint32_t {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_HORIZONTAL_MASK = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_VERTICAL_MASK = 24,
};

struct PlacedText {
    QPainterPath glyphs; // device units
    QPainterPath cell;   // the background behind the run, device units
    double advance = 0;  // along the baseline, logical units
};

// Lays out text at reference (logical units) with the alignment flags, mapped by toDevice.
// advances: one per UTF-16 unit in logical units, or empty for the font's own; defaultEm is
// the character height in device units for a font of height 0. Nothing (no value) when the
// mapping leaves the text no size. Throws EOvError when the host has no QGuiApplication.
//
// Text becomes glyph outlines rather than text items: Qt's glyph cache can fail (and crash)
// under the lopsided scales that a file's mapping or a stretched target may give.
std::optional<PlacedText> PlaceText(const LogFont& font, std::uint32_t align,
                                    const QTransform& toDevice, double defaultEm, QPointF reference,
                                    const QString& text, const std::vector<QPointF>& advances);

} // namespace ov::metafile
