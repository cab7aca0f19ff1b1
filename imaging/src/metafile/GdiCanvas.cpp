/*
 * Emulates a GDI device context on top of a PictureRecorder. state_ holds the mapping, selected
 * objects, colours, device-space clip and current position, and saveDC and restoreDC copy it to
 * and from saved_. Each drawing call maps logical coordinates through toDevice, world transform
 * first and page mapping second. It then adds the shape to path_ while a path is open, or paints
 * it. beginPath opens the path, and fillPath, strokePath, strokeAndFillPath or selectClipPath take
 * it.
 */
#include "metafile/GdiCanvas.h"

#include "metafile/RecordReader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ov::metafile {

namespace {

// SaveDC nesting beyond this is refused: each level copies the whole state.
constexpr std::size_t kMaxSavedStates = 4096;
// Stands in for "everything" when a clip is cut out of an unclipped device.
const QRectF kEverywhere(-1e7, -1e7, 2e7, 2e7);

bool Finite(const QTransform& t) {
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
           std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy());
}

// A zero extent would divide by zero in toDevice, so such extents are refused.
bool UsableExtent(QSizeF extent) {
    return extent.width() != 0 && extent.height() != 0 && std::isfinite(extent.width()) &&
           std::isfinite(extent.height());
}

QPainterPath RectPath(const QRectF& rect) {
    QPainterPath path;
    path.addRect(rect.normalized());
    return path;
}

QPainterPath PolygonPath(const QPolygonF& points, bool close) {
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (close)
        path.closeSubpath();
    return path;
}

// Adds cubic Bézier segments (three points each) from the path's current position.
void AddBeziers(QPainterPath& path, const QPolygonF& points, qsizetype first) {
    // Points left over after the last whole group of three are ignored: 7 points from first 1 give
    // segments 1-3 and 4-6.
    for (qsizetype i = first; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
}

// The angle of the radial through point, in the ellipse's own (parametric) degrees as
// QPainterPath::arcTo counts them.
double EllipseAngle(const QRectF& box, QPointF point) {
    // Dividing by the radii gives the parametric angle, and y is negated because device y grows
    // downwards while arcTo counts angles upwards. Example: box 0,0,200,100 and point 100,0 give
    // atan2(1, 0), which is 90 degrees. The 1e-9 floor keeps a flat box from dividing by zero.
    const QPointF c = box.center();
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    return std::atan2(-(point.y() - c.y()) / ry, (point.x() - c.x()) / rx) * 180 / M_PI;
}

double Sweep(double start, double end) {
    // The sweep lands in (0, 360]: start 90 and end 0 give fmod -90, then 270; equal angles give a
    // whole turn.
    double sweep = std::fmod(end - start, 360.0);
    if (sweep <= 0)
        sweep += 360;
    return sweep;
}

double Length(double a, double b) {
    return std::hypot(a, b);
}

} // namespace

GdiCanvas::GdiCanvas(PictureRecorder& recorder, const DeviceSetup& setup)
    : recorder_(recorder), unitsPerMm_(setup.unitsPerMm) {
    state_.mapMode = setup.mapMode;
    state_.windowOrg = setup.windowOrg;
    state_.windowExt = setup.windowExt;
    state_.viewportOrg = setup.viewportOrg;
    state_.viewportExt = setup.viewportExt;
}

void GdiCanvas::saveDC() {
    if (saved_.size() >= kMaxSavedStates)
        Damaged("too many saved states");
    saved_.push_back(state_);
}

void GdiCanvas::restoreDC(int which) {
    const auto depth = static_cast<long long>(saved_.size());
    // Negative levels count back from the newest save, positive ones from the oldest. Example with
    // three saves: -1 keeps index 2 and restores the newest, while 2 keeps index 1. The restored
    // level and all above it are dropped.
    const long long keep = which < 0 ? depth + which : which - 1LL;
    if (which == 0 || keep < 0 || keep >= depth)
        return; // GDI refuses such a level and leaves the state alone
    state_ = saved_[static_cast<std::size_t>(keep)];
    saved_.resize(static_cast<std::size_t>(keep));
}

void GdiCanvas::setMapMode(std::uint32_t mode) {
    // Values outside the known range leave the mode as it is.
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
        state_.mapMode = mode;
}

void GdiCanvas::setWindowExt(QSizeF extent) {
    if (UsableExtent(extent))
        state_.windowExt = extent;
}

void GdiCanvas::setViewportExt(QSizeF extent) {
    if (UsableExtent(extent))
        state_.viewportExt = extent;
}

void GdiCanvas::scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    // A zero denominator leaves the extent alone, and setWindowExt then also refuses a zero or
    // non-finite result.
    if (xDenom != 0 && yDenom != 0)
        setWindowExt(QSizeF(state_.windowExt.width() * xNum / xDenom,
                            state_.windowExt.height() * yNum / yDenom));
}

void GdiCanvas::scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom != 0 && yDenom != 0)
        setViewportExt(QSizeF(state_.viewportExt.width() * xNum / xDenom,
                              state_.viewportExt.height() * yNum / yDenom));
}

void GdiCanvas::setWorldTransform(const QTransform& transform) {
    // Otherwise the previous transform is kept; the combinations in modifyWorldTransform pass
    // through this same check.
    if (Finite(transform) && transform.isInvertible())
        state_.world = transform;
}

void GdiCanvas::modifyWorldTransform(const QTransform& transform, std::uint32_t mode) {
    switch (mode) {
    case MWT_IDENTITY:
        state_.world.reset();
        break;
    case MWT_LEFTMULTIPLY:
        // Qt transforms act on row vectors, so transform * world applies the new transform first
        // and the old one after it.
        setWorldTransform(transform * state_.world);
        break;
    case MWT_RIGHTMULTIPLY:
        setWorldTransform(state_.world * transform);
        break;
    case MWT_SET:
        setWorldTransform(transform);
        break;
    default:
        break;
    }
}

void GdiCanvas::setPolyFillMode(std::uint32_t mode) {
    if (mode == ALTERNATE || mode == WINDING)
        state_.fillRule = mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

void GdiCanvas::select(const GdiObject& object) {
    // Only pens, brushes and fonts change the state; any other object is ignored.
    if (const auto* pen = std::get_if<LogPen>(&object))
        state_.pen = *pen;
    else if (const auto* brush = std::get_if<LogBrush>(&object))
        state_.brush = *brush;
    else if (const auto* font = std::get_if<LogFont>(&object))
        state_.font = *font;
}

// The page mapping translates by the negated window origin, scales, then translates by the
// viewport origin, and the world transform comes before it. Fixed modes scale by millimetres per
// unit times device units per millimetre: MM_LOMETRIC at 4 units per mm gives 0.4 and -0.4, so
// logical 100,100 lands at 40,-40. MM_TEXT and unknown modes scale by 1. MM_ISOTROPIC keeps the
// smaller magnitude with each sign, so 2 and -3 become 2 and -2.
QTransform GdiCanvas::toDevice() const {
    const State& s = state_;
    double mmPerUnit = 0;
    switch (s.mapMode) {
    case MM_LOMETRIC:
        mmPerUnit = 0.1;
        break;
    case MM_HIMETRIC:
        mmPerUnit = 0.01;
        break;
    case MM_LOENGLISH:
        mmPerUnit = 0.254;
        break;
    case MM_HIENGLISH:
        mmPerUnit = 0.0254;
        break;
    case MM_TWIPS:
        mmPerUnit = 25.4 / 1440;
        break;
    default:
        break;
    }
    double sx = 1;
    double sy = 1;
    if (mmPerUnit != 0) {
        // The fixed modes have y growing upwards.
        sx = mmPerUnit * unitsPerMm_.width();
        sy = -mmPerUnit * unitsPerMm_.height();
    } else if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
        if (s.mapMode == MM_ISOTROPIC) {
            const double scale = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(scale, sx);
            sy = std::copysign(scale, sy);
        }
    }
    const QTransform page = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) *
                            QTransform::fromScale(sx, sy) *
                            QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    return s.world * page;
}

QPen GdiCanvas::devicePen(const QTransform& toDevice) const {
    const LogPen& logPen = state_.pen;
    const std::uint32_t style = logPen.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return Qt::NoPen;
    QPen pen(logPen.color);
    // Width 0 stays a one-pixel (cosmetic) pen on whatever device plays the recording.
    pen.setWidthF(std::abs(logPen.width) * Length(toDevice.m11(), toDevice.m12()));
    switch (style) {
    case PS_DASH:
        pen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        pen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        pen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    // Caps and joins are round unless the style names another kind.
    switch (logPen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PS_ENDCAP_FLAT:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (logPen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PS_JOIN_MITER:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush GdiCanvas::deviceBrush() const {
    const LogBrush& brush = state_.brush;
    switch (brush.style) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (!brush.pattern.isNull())
            return QBrush(brush.pattern);
        // A pattern brush whose bitmap is missing fills in its colour.
        return QBrush(brush.color);
    default:
        return QBrush(brush.color); // solid, and hatches drawn solid
    }
}

void GdiCanvas::draw(QPainterPath logical, bool fill, bool stroke) {
    const QTransform t = toDevice();
    logical.setFillRule(state_.fillRule);
    // While a path is open, shapes go into path_ in device units instead of being drawn, and the
    // next line starts a new figure.
    if (pathOpen_) {
        path_.addPath(t.map(logical));
        figureOpen_ = false;
        return;
    }
    paint(t.map(logical), fill, stroke);
}

void GdiCanvas::paint(const QPainterPath& device, bool fill, bool stroke) {
    QPainter& p = painter();
    // Each paint takes the pen and brush from the current state, so a selection made between two
    // shapes shows on the second.
    p.setPen(stroke ? devicePen(toDevice()) : QPen(Qt::NoPen));
    p.setBrush(fill ? deviceBrush() : QBrush(Qt::NoBrush));
    p.drawPath(device);
}

void GdiCanvas::moveTo(QPointF point) {
    state_.position = point;
    figureOpen_ = false;
}

void GdiCanvas::lineTo(QPointF point) {
    polylineTo(QPolygonF{point});
}

// Opens a figure at the current position if none is open, then adds a line to each point. An empty
// list only opens the figure, as polyBezierTo and arcTo use it.
void GdiCanvas::extendFigure(const QPolygonF& logical) {
    const QTransform t = toDevice();
    if (!figureOpen_) {
        path_.moveTo(t.map(state_.position));
        figureOpen_ = true;
    }
    for (const QPointF& point : logical)
        path_.lineTo(t.map(point));
}

void GdiCanvas::polylineTo(const QPolygonF& points) {
    if (points.isEmpty())
        return;
    if (pathOpen_) {
        extendFigure(points);
    } else {
        // Outside a path, the line starts at the current position.
        QPolygonF line{state_.position};
        line += points;
        draw(PolygonPath(line, false), false, true);
    }
    state_.position = points.back();
}

void GdiCanvas::polyline(const QPolygonF& points) {
    if (points.size() >= 2)
        draw(PolygonPath(points, false), false, true);
}

void GdiCanvas::polyBezier(const QPolygonF& points) {
    if (points.size() < 4)
        return;
    // The shape needs a start point and one whole segment, so at least four points.
    QPainterPath path(points.front());
    AddBeziers(path, points, 1);
    draw(path, false, true);
}

void GdiCanvas::polyBezierTo(const QPolygonF& points) {
    if (points.size() < 3)
        return;
    if (pathOpen_) {
        extendFigure({});
        const QTransform t = toDevice();
        AddBeziers(path_, t.map(points), 0);
    } else {
        QPainterPath path(state_.position);
        AddBeziers(path, points, 0);
        draw(path, false, true);
    }
    // The new position is the end of the last whole segment: 7 points give 7 % 3 = 1 and index 5,
    // the same as 6 points.
    state_.position = points[points.size() - 1 - points.size() % 3];
}

void GdiCanvas::polygon(const QPolygonF& points) {
    if (points.size() >= 2)
        draw(PolygonPath(points, true), true, true);
}

void GdiCanvas::polyPolygon(const std::vector<QPolygonF>& polygons) {
    QPainterPath path;
    // Every polygon is closed and all go into one path, so overlaps follow the fill rule that draw
    // sets.
    for (const QPolygonF& points : polygons)
        path.addPath(PolygonPath(points, true));
    draw(path, true, true);
}

void GdiCanvas::polyPolyline(const std::vector<QPolygonF>& polylines) {
    QPainterPath path;
    for (const QPolygonF& points : polylines)
        path.addPath(PolygonPath(points, false));
    draw(path, false, true);
}

void GdiCanvas::rectangle(const QRectF& box) {
    draw(RectPath(box), true, true);
}

void GdiCanvas::roundRect(const QRectF& box, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2,
                        std::abs(corner.height()) / 2);
    draw(path, true, true);
}

void GdiCanvas::ellipse(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box.normalized());
    draw(path, true, true);
}

void GdiCanvas::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
    const QRectF r = box.normalized();
    const double from = EllipseAngle(r, start);
    const double sweep = Sweep(from, EllipseAngle(r, end));
    QPainterPath path;
    // A pie starts at the centre, so closing it draws both radii; a chord closes across the ends;
    // a bare arc stays open and unfilled.
    if (kind == ArcKind::Pie) {
        path.moveTo(r.center());
        path.arcTo(r, from, sweep);
    } else {
        path.arcMoveTo(r, from);
        path.arcTo(r, from, sweep);
    }
    if (kind != ArcKind::Arc)
        path.closeSubpath();
    draw(path, kind != ArcKind::Arc, true);
}

void GdiCanvas::arcTo(const QRectF& box, QPointF start, QPointF end) {
    const QRectF r = box.normalized();
    const double from = EllipseAngle(r, start);
    const double sweep = Sweep(from, EllipseAngle(r, end));
    QPainterPath path(state_.position);
    path.arcTo(r, from, sweep);
    // The end is taken in logical units, before mapping, to become the new current position.
    const QPointF last = path.currentPosition();
    if (pathOpen_) {
        extendFigure({});
        // connectPath joins the arc to the open figure with a line from the figure's end.
        path_.connectPath(toDevice().map(path));
    } else {
        draw(path, false, true);
    }
    state_.position = last;
}

void GdiCanvas::angleArc(QPointF center, double radius, double startDegrees, double sweepDegrees) {
    if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path(state_.position);
    // Sweeps beyond a full turn are clamped to one turn either way.
    path.arcTo(box, startDegrees, std::clamp(sweepDegrees, -360.0, 360.0));
    const QPointF last = path.currentPosition();
    if (pathOpen_) {
        extendFigure({});
        path_.connectPath(toDevice().map(path));
    } else {
        draw(path, false, true);
    }
    state_.position = last;
}

void GdiCanvas::setPixel(QPointF point, QColor color) {
    // A pixel set while a path is open is dropped.
    if (pathOpen_)
        return;
    const QPointF device = toDevice().map(point);
    // The pixel is one device pixel, whatever the mapping's scale.
    painter().fillRect(QRectF(device, QSizeF(1, 1)), color);
}

void GdiCanvas::text(QPointF reference, const QString& text, const std::vector<QPointF>& advances,
                     std::uint32_t options, const QRectF& rect) {
    const State& s = state_;
    // With TA_UPDATECP the record's reference point is ignored; the text starts at the current
    // position and moves it along.
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    if (updateCp)
        reference = s.position;
    // When the record carries no rectangle, rect is empty and the opaque fill below is skipped.
    const QPainterPath box = toDevice().map(RectPath(rect));
    if ((options & ETO_OPAQUE) && !pathOpen_ && !rect.isEmpty()) {
        QPainter& p = painter();
        p.setPen(Qt::NoPen);
        p.setBrush(s.bkColor);
        p.drawPath(box);
    }
    if (text.isEmpty() || (options & ETO_GLYPH_INDEX))
        return; // glyph indices name glyphs of a font we do not have
    // 12 points when the font leaves its height to the device.
    const double defaultEm = unitsPerMm_.height() * 25.4 / 6;
    const std::optional<PlacedText> placed =
        PlaceText(s.font, s.textAlign, toDevice(), defaultEm, reference, text, advances);
    if (!placed)
        return;

    if (pathOpen_) {
        path_.addPath(placed->glyphs);
        figureOpen_ = false;
    } else {
        // This is a copy, so ETO_CLIPPED narrows the clip for this text only; the recorder is
        // asked directly for a painter under that clip.
        std::optional<QPainterPath> clip = s.clip;
        if (options & ETO_CLIPPED)
            clip = clip ? clip->intersected(box) : box;
        QPainter& p = recorder_.painter(clip);
        p.save();
        p.setPen(Qt::NoPen);
        // The background cell is filled only in opaque mode, and not when the rectangle was
        // already filled.
        if (s.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
            p.setBrush(s.bkColor);
            p.drawPath(placed->cell);
        }
        // Glyphs are antialiased although the recorder turns antialiasing off; restore undoes this
        // for later drawing.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(s.textColor);
        p.drawPath(placed->glyphs);
        p.restore();
    }
    if (updateCp)
        state_.position = reference + QPointF(placed->advance, 0);
}

void GdiCanvas::bitmap(const QImage& image, const QRectF& source, const QRectF& dest,
                       std::uint32_t rop) {
    // Nothing is drawn while a path is open, for a missing image, or for an empty source or
    // destination. A negative destination size still draws, mirrored.
    if (pathOpen_ || image.isNull() || source.width() <= 0 || source.height() <= 0 ||
        dest.width() == 0 || dest.height() == 0)
        return;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case SRCAND:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case SRCPAINT:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case SRCINVERT:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case NOTSRCCOPY:
        mode = QPainter::RasterOp_NotSource;
        break;
    // Pattern and constant raster operations ignore the source and are handed to patBlt.
    case PATCOPY:
    case PATINVERT:
    case BLACKNESS:
    case WHITENESS:
    case DSTINVERT:
        patBlt(dest, rop);
        return;
    default:
        break; // SRCCOPY, and the rarer ones drawn as a plain copy
    }
    // Maps source coordinates to the destination rectangle, then to the device. Example: source
    // 0,0,10,10 onto destination 100,100,20,20 scales by 2 and moves by 100.
    const QTransform placement =
        QTransform::fromTranslate(-source.x(), -source.y()) *
        QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height()) *
        QTransform::fromTranslate(dest.x(), dest.y()) * toDevice();
    QPainter& p = painter();
    p.save();
    p.setTransform(placement);
    p.setCompositionMode(mode);
    // Drawing the source rectangle at its own coordinates leaves all placement to the transform.
    p.drawImage(source, image, source);
    p.restore();
}

void GdiCanvas::patBlt(const QRectF& dest, std::uint32_t rop) {
    if (pathOpen_)
        return;
    QBrush brush;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case PATCOPY:
        brush = deviceBrush();
        break;
    case PATINVERT:
        brush = deviceBrush();
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case BLACKNESS:
        brush = QBrush(Qt::black);
        break;
    case WHITENESS:
        brush = QBrush(Qt::white);
        break;
    case DSTINVERT:
        brush = QBrush(Qt::black);
        // Only the inversion of what is already there counts; the black brush just gives the
        // rectangle an area to cover.
        mode = QPainter::RasterOp_NotDestination;
        break;
    default:
        // Other raster operations draw nothing here.
        return;
    }
    QPainter& p = painter();
    p.save();
    p.setCompositionMode(mode);
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawPath(toDevice().map(RectPath(dest)));
    p.restore();
}

void GdiCanvas::combineClip(const QPainterPath& device, std::uint32_t mode) {
    // With no clip, kEverywhere stands in for the current region, so cutting and XOR work against
    // a finite rectangle.
    const QPainterPath current = state_.clip.value_or(RectPath(kEverywhere));
    switch (mode) {
    case RGN_AND:
        state_.clip = current.intersected(device);
        break;
    case RGN_OR:
        // Uniting anything with an unclipped device leaves the device unclipped.
        state_.clip = state_.clip ? current.united(device) : current;
        break;
    case RGN_XOR:
        // XOR is taken as the union less the overlap.
        state_.clip = current.united(device).subtracted(current.intersected(device));
        break;
    case RGN_DIFF:
        state_.clip = current.subtracted(device);
        break;
    case RGN_COPY:
        state_.clip = device;
        break;
    default:
        break;
    }
}

void GdiCanvas::intersectClipRect(const QRectF& logical) {
    combineClip(toDevice().map(RectPath(logical)), RGN_AND);
}

void GdiCanvas::excludeClipRect(const QRectF& logical) {
    combineClip(toDevice().map(RectPath(logical)), RGN_DIFF);
}

void GdiCanvas::selectClipRects(const std::vector<QRectF>& device, std::uint32_t mode) {
    // An empty list with RGN_COPY removes the clip altogether.
    if (device.empty() && mode == RGN_COPY) {
        state_.clip.reset();
        return;
    }
    QPainterPath region;
    for (const QRectF& rect : device)
        region.addRect(rect.normalized());
    // simplified merges the rectangles into one outline before they are combined.
    combineClip(region.simplified(), mode);
}

void GdiCanvas::selectClipPath(std::uint32_t mode) {
    // This closes the path bracket; the path is already in device units, as clips are kept.
    combineClip(takePath(), mode);
}

void GdiCanvas::beginPath() {
    path_ = QPainterPath();
    pathOpen_ = true;
    figureOpen_ = false;
}

void GdiCanvas::closeFigure() {
    if (pathOpen_ && figureOpen_) {
        path_.closeSubpath();
        figureOpen_ = false;
    }
}

void GdiCanvas::abortPath() {
    path_ = QPainterPath();
    pathOpen_ = false;
}

QPainterPath GdiCanvas::takePath() {
    // Takes the path and ends the bracket whether or not anything was added; the current fill rule
    // goes with the path.
    QPainterPath path = std::move(path_);
    path_ = QPainterPath();
    pathOpen_ = false;
    path.setFillRule(state_.fillRule);
    return path;
}

void GdiCanvas::fillPath() {
    paint(takePath(), true, false);
}

void GdiCanvas::strokePath() {
    paint(takePath(), false, true);
}

void GdiCanvas::strokeAndFillPath() {
    paint(takePath(), true, true);
}

} // namespace ov::metafile
