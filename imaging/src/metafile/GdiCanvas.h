#pragma once

// A device context as metafile records drive it: the mapping from logical to device units,
// the selected pen, brush and font, colours and modes, the current position, an open path
// and the clip, with the SaveDC stack. Drawing calls take logical coordinates and paint in
// device units into the recorder, so the recording can later be scaled as a whole.

#include "metafile/ClippedPicture.h"
#include "metafile/GdiObjects.h"
#include "metafile/GdiText.h"

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace ov::metafile {

enum MapMode : std::uint32_t {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

enum BkMode : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum PolyFillMode : std::uint32_t { ALTERNATE = 1, WINDING = 2 };

enum TextOutOption : std::uint32_t {
    ETO_OPAQUE = 0x2,
    ETO_CLIPPED = 0x4,
    ETO_GLYPH_INDEX = 0x10,
    ETO_PDY = 0x2000,
};

enum RegionMode : std::uint32_t {
    RGN_AND = 1,
    RGN_OR = 2,
    RGN_XOR = 3,
    RGN_DIFF = 4,
    RGN_COPY = 5
};

enum WorldTransformMode : std::uint32_t {
    MWT_IDENTITY = 1,
    MWT_LEFTMULTIPLY = 2,
    MWT_RIGHTMULTIPLY = 3,
    MWT_SET = 4,
};

// Ternary raster operations that the bitmap records use.
enum RasterOp : std::uint32_t {
    BLACKNESS = 0x00000042,
    NOTSRCCOPY = 0x00330008,
    DSTINVERT = 0x00550009,
    PATINVERT = 0x005A0049,
    SRCINVERT = 0x00660046,
    SRCAND = 0x008800C6,
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    PATCOPY = 0x00F00021,
    WHITENESS = 0x00FF0062,
};

enum class ArcKind { Arc, Chord, Pie };

// The mapping in effect before the first record, and the size of a millimetre in device
// units (which the fixed mapping modes scale by).
struct DeviceSetup {
    std::uint32_t mapMode = MM_TEXT;
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
    QPointF viewportOrg;
    QSizeF viewportExt{1, 1};
    QSizeF unitsPerMm{96 / 25.4, 96 / 25.4};
};

class GdiCanvas {
public:
    GdiCanvas(PictureRecorder& recorder, const DeviceSetup& setup);

    void saveDC();
    // which < 0 counts back from the newest saved state, which > 0 names one by number.
    void restoreDC(int which);

    void setMapMode(std::uint32_t mode);
    void setWindowOrg(QPointF origin) { state_.windowOrg = origin; }
    void setWindowExt(QSizeF extent);
    void setViewportOrg(QPointF origin) { state_.viewportOrg = origin; }
    void setViewportExt(QSizeF extent);
    void offsetWindowOrg(QPointF delta) { state_.windowOrg += delta; }
    void offsetViewportOrg(QPointF delta) { state_.viewportOrg += delta; }
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform& transform);
    void modifyWorldTransform(const QTransform& transform, std::uint32_t mode);

    void setTextColor(QColor color) { state_.textColor = color; }
    void setBkColor(QColor color) { state_.bkColor = color; }
    void setBkMode(std::uint32_t mode) { state_.bkMode = mode; }
    void setTextAlign(std::uint32_t align) { state_.textAlign = align; }
    void setPolyFillMode(std::uint32_t mode);
    void select(const GdiObject& object);

    void intersectClipRect(const QRectF& logical);
    void excludeClipRect(const QRectF& logical);
    // Rectangles in device units combined with the clip; RGN_COPY of no rectangles removes it.
    void selectClipRects(const std::vector<QRectF>& device, std::uint32_t mode);
    void selectClipPath(std::uint32_t mode);

    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polyBezier(const QPolygonF& points);
    void polyBezierTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void rectangle(const QRectF& box);
    void roundRect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    // From the radial through start counter-clockwise to the radial through end.
    void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void arcTo(const QRectF& box, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDegrees, double sweepDegrees);
    void setPixel(QPointF point, QColor color);

    // advances: one per UTF-16 unit in logical units (x, and y with ETO_PDY), or empty for
    // the font's own. rect is used with ETO_OPAQUE and ETO_CLIPPED. Throws EOvError when the
    // host has no QGuiApplication (fonts need one).
    void text(QPointF reference, const QString& text, const std::vector<QPointF>& advances,
              std::uint32_t options, const QRectF& rect);
    // source in image pixels (top-left origin), dest in logical units.
    void bitmap(const QImage& image, const QRectF& source, const QRectF& dest, std::uint32_t rop);
    // The raster operations that need no source: brush, black, white, inversion.
    void patBlt(const QRectF& dest, std::uint32_t rop);

    void beginPath();
    void endPath() { pathOpen_ = false; }
    void closeFigure();
    void abortPath();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();

private:
    struct State {
        std::uint32_t mapMode = MM_TEXT;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        QTransform world;
        LogPen pen;
        LogBrush brush;
        LogFont font;
        QColor textColor = Qt::black;
        QColor bkColor = Qt::white;
        std::uint32_t bkMode = OPAQUE;
        std::uint32_t textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        QPointF position;
        std::optional<QPainterPath> clip; // device units
    };

    QTransform toDevice() const;
    QPen devicePen(const QTransform& toDevice) const;
    QBrush deviceBrush() const;
    // Maps a shape to device units and either adds it to the open path or paints it.
    void draw(QPainterPath logical, bool fill, bool stroke);
    void paint(const QPainterPath& device, bool fill, bool stroke);
    void extendFigure(const QPolygonF& logical);
    void combineClip(const QPainterPath& device, std::uint32_t mode);
    // The painter for drawing under the current clip.
    QPainter& painter() { return recorder_.painter(state_.clip); }
    QPainterPath takePath();

    PictureRecorder& recorder_;
    QSizeF unitsPerMm_;
    State state_;
    std::vector<State> saved_;
    QPainterPath path_; // device units
    bool pathOpen_ = false;
    bool figureOpen_ = false;
};

} // namespace ov::metafile
