// Enhanced metafiles: the 32-bit records.

#include "metafile/DibSource.h"
#include "metafile/GdiCanvas.h"
#include "metafile/MetafileRecording.h"
#include "metafile/RecordReader.h"

#include <cmath>
#include <optional>

namespace ov::metafile {

namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
// An enhanced metafile header needs at least this many bytes; IsEmf rejects shorter files and
// ReadHeader rejects a header whose size field is smaller.
constexpr std::size_t kHeaderSize = 88;

// Record type numbers as they appear in the file; types absent here reach the default case of
// EmfPlayer::play and are skipped.
enum EmfType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_CREATEPALETTE = 49,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
};

// In an extended pen's style, marks a pen whose width counts; without it the pen is cosmetic and
// gets width 0.
constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
// When set in a text record's options, the rectangle is left out of the record, so the advance
// offset follows the options directly.
constexpr std::uint32_t ETO_NO_RECT = 0x100;

// What RecordEmf needs from the header record: the frame and device sizes fix the scale, and
// handles feeds the object table.
struct Header {
    QRect bounds; // device units, inclusive
    QRect frame;  // 0.01 mm, inclusive
    std::uint16_t handles = 0;
    QSize device;      // pixels
    QSize millimeters; // the same device in millimetres
};

// One record: its type and a reader over the whole record (offsets inside records count
// from its start), positioned after the type and size.
struct Record {
    std::uint32_t type;
    ByteReader data;
};

// Walks the records in file order. Each call checks the record's size against what is left, moves
// past the whole record, and returns a reader over that record alone, so how much a handler reads
// never shifts the walk.
class RecordWalker {
public:
    explicit RecordWalker(const QByteArray& file) : file_(file) {}

    std::optional<Record> next() {
        if (file_.remaining() == 0)
            return std::nullopt; // a file without its end record still plays
        const std::size_t start = file_.position();
        const std::uint32_t type = file_.u32();
        const std::uint32_t size = file_.u32();
        // The size counts the 8 bytes of type and size, so anything smaller is damage and would
        // make size - 8 wrap.
        if (size < 8)
            Damaged("record size too small");
        // Comparing size - 8 with what remains, rather than adding to the position, cannot
        // overflow.
        if (size - 8 > file_.remaining())
            Damaged("record runs past the end of the file");
        file_.skip(size - 8);
        // The end record stops the walk even when bytes follow it.
        if (type == EMR_EOF)
            return std::nullopt;
        // The span starts at the record's first byte so that offsets inside the record, such as
        // offString or offBmi, count from there; the skip then leaves the reader at the first
        // field.
        Record record{type, file_.span(start, size)};
        record.data.skip(8);
        return record;
    }

private:
    ByteReader file_;
};

// A QRect built from two corners is inclusive: left 0 and right 9 give width 10, as the header's
// inclusive rectangles need.
QRect ReadRect(ByteReader& r) {
    const int left = r.i32(), top = r.i32(), right = r.i32(), bottom = r.i32();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Unlike ReadRect, the QRectF here has width right - left, so 0 and 9 give 9.
QRectF RectL(ByteReader& r) {
    const double left = r.i32(), top = r.i32(), right = r.i32(), bottom = r.i32();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QPointF PointL(ByteReader& r) {
    const double x = r.i32();
    const double y = r.i32();
    return {x, y};
}

QSizeF SizeL(ByteReader& r) {
    const double width = r.i32();
    const double height = r.i32();
    return {width, height};
}

// The six floats are read in record order and passed in that same order as m11, m12, m21, m22, dx
// and dy.
QTransform XForm(ByteReader& r) {
    const double m11 = r.f32(), m12 = r.f32(), m21 = r.f32(), m22 = r.f32();
    const double dx = r.f32(), dy = r.f32();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// Reads fixed offsets of the header record; only the size is checked, against both the minimum
// header size and the bytes in the file.
Header ReadHeader(const QByteArray& file) {
    ByteReader r(file);
    Header h;
    r.skip(4); // type
    const std::uint32_t size = r.u32();
    if (size < kHeaderSize || size > r.size())
        Damaged("enhanced metafile header has a wrong size");
    h.bounds = ReadRect(r);
    h.frame = ReadRect(r);
    r.skip(16); // signature, version, size of the file, number of records
    h.handles = r.u16();
    r.skip(14); // reserved, description, palette
    const int deviceX = r.i32(), deviceY = r.i32();
    const int mmX = r.i32(), mmY = r.i32();
    h.device = QSize(deviceX, deviceY);
    h.millimeters = QSize(mmX, mmY);
    return h;
}

// Plays records one by one onto a GdiCanvas. State and drawing records go straight to the canvas,
// and create records fill objects_ at the handle index they name. Selections copy from objects_,
// and budget_ is charged for every record and for the points and rectangles that points,
// polyPoints and clipRegion read.
class EmfPlayer {
public:
    // The object table is built from the header's handle count.
    EmfPlayer(PictureRecorder& recorder, const DeviceSetup& setup, std::uint16_t handles)
        : canvas_(recorder, setup), objects_(handles) {}

    void play(Record& record);

private:
    QPolygonF points(ByteReader& r, bool shortPoints);
    std::vector<QPolygonF> polyPoints(ByteReader& r, bool shortPoints);
    void createObject(Record& record);
    void select(std::uint32_t index);
    void text(Record& record, bool wide);
    void bitmap(Record& record);
    void clipRegion(ByteReader& r);
    QImage dib(const ByteReader& record, std::uint32_t usage, std::uint32_t offBmi,
               std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits,
               bool* bottomUp = nullptr);

    GdiCanvas canvas_;
    ObjectTable objects_;
    ReadBudget budget_;
};

// Layout: a 16-byte bounds, a count, then count points of two 16-bit or two 32-bit coordinates.
// The count is checked against the bytes left and charged to the budget before reserve sizes the
// polygon from it.
QPolygonF EmfPlayer::points(ByteReader& r, bool shortPoints) {
    r.skip(16); // bounds
    const std::uint32_t count = r.u32();
    budget_.points(r.fits(count, shortPoints ? 4 : 8));
    QPolygonF result;
    result.reserve(static_cast<qsizetype>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const double x = shortPoints ? r.i16() : r.i32();
        const double y = shortPoints ? r.i16() : r.i32();
        result.append(QPointF(x, y));
    }
    return result;
}

// Layout: bounds, number of polylines, total points, one count per polyline, then all points in
// order. The counts are summed in 64 bits so they cannot wrap, and must equal the total, so the
// one check on the total covers every inner loop: counts 3 and 4 pass with total 7 and fail with
// total 8.
std::vector<QPolygonF> EmfPlayer::polyPoints(ByteReader& r, bool shortPoints) {
    r.skip(16); // bounds
    const std::size_t polys = r.u32();
    const std::uint32_t total = r.u32();
    r.fits(polys, 4);
    std::vector<std::uint32_t> counts;
    counts.reserve(polys);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < polys; ++i) {
        counts.push_back(r.u32());
        sum += counts.back();
    }
    if (sum != total)
        Damaged("point counts do not add up");
    budget_.points(r.fits(total, shortPoints ? 4 : 8));
    std::vector<QPolygonF> result;
    result.reserve(polys);
    for (const std::uint32_t count : counts) {
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(count));
        for (std::uint32_t i = 0; i < count; ++i) {
            const double x = shortPoints ? r.i16() : r.i32();
            const double y = shortPoints ? r.i16() : r.i32();
            poly.append(QPointF(x, y));
        }
        result.push_back(std::move(poly));
    }
    return result;
}

void EmfPlayer::play(Record& record) {
    // Charged before the switch, so skipped record types count too.
    budget_.record();
    ByteReader& r = record.data;
    switch (record.type) {
    case EMR_HEADER:
        break;
    case EMR_SAVEDC:
        canvas_.saveDC();
        break;
    case EMR_RESTOREDC:
        // The level can be negative, counting back from the newest save; GdiCanvas::restoreDC
        // resolves it.
        canvas_.restoreDC(r.i32());
        break;

    case EMR_SETMAPMODE:
        canvas_.setMapMode(r.u32());
        break;
    case EMR_SETWINDOWEXTEX:
        canvas_.setWindowExt(SizeL(r));
        break;
    case EMR_SETWINDOWORGEX:
        canvas_.setWindowOrg(PointL(r));
        break;
    case EMR_SETVIEWPORTEXTEX:
        canvas_.setViewportExt(SizeL(r));
        break;
    case EMR_SETVIEWPORTORGEX:
        canvas_.setViewportOrg(PointL(r));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const double xNum = r.i32(), xDenom = r.i32(), yNum = r.i32(), yDenom = r.i32();
        if (record.type == EMR_SCALEWINDOWEXTEX)
            canvas_.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            canvas_.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case EMR_SETWORLDTRANSFORM:
        canvas_.setWorldTransform(XForm(r));
        break;
    case EMR_MODIFYWORLDTRANSFORM: {
        // Reading into a named variable first fixes the order of the two reads, since the order in
        // which a call's arguments are evaluated is unspecified.
        const QTransform transform = XForm(r);
        canvas_.modifyWorldTransform(transform, r.u32());
        break;
    }

    case EMR_SETTEXTCOLOR:
        canvas_.setTextColor(ColorFromRef(r.u32()));
        break;
    case EMR_SETBKCOLOR:
        canvas_.setBkColor(ColorFromRef(r.u32()));
        break;
    case EMR_SETBKMODE:
        canvas_.setBkMode(r.u32());
        break;
    case EMR_SETTEXTALIGN:
        canvas_.setTextAlign(r.u32());
        break;
    case EMR_SETPOLYFILLMODE:
        canvas_.setPolyFillMode(r.u32());
        break;

    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
        createObject(record);
        break;
    case EMR_SELECTOBJECT:
        select(r.u32());
        break;
    case EMR_DELETEOBJECT: {
        const std::uint32_t index = r.u32();
        // Stock handles never enter the table, so deleting one changes nothing.
        if (!(index & kStockObjectFlag))
            objects_.remove(index);
        break;
    }

    case EMR_INTERSECTCLIPRECT:
        canvas_.intersectClipRect(RectL(r));
        break;
    case EMR_EXCLUDECLIPRECT:
        canvas_.excludeClipRect(RectL(r));
        break;
    case EMR_EXTSELECTCLIPRGN:
        clipRegion(r);
        break;
    case EMR_SELECTCLIPPATH:
        canvas_.selectClipPath(r.u32());
        break;

    case EMR_MOVETOEX:
        canvas_.moveTo(PointL(r));
        break;
    case EMR_LINETO:
        canvas_.lineTo(PointL(r));
        break;
    case EMR_POLYGON:
    case EMR_POLYGON16:
        canvas_.polygon(points(r, record.type == EMR_POLYGON16));
        break;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
        canvas_.polyline(points(r, record.type == EMR_POLYLINE16));
        break;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16:
        canvas_.polylineTo(points(r, record.type == EMR_POLYLINETO16));
        break;
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
        canvas_.polyBezier(points(r, record.type == EMR_POLYBEZIER16));
        break;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
        canvas_.polyBezierTo(points(r, record.type == EMR_POLYBEZIERTO16));
        break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYGON16:
        canvas_.polyPolygon(polyPoints(r, record.type == EMR_POLYPOLYGON16));
        break;
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYLINE16:
        canvas_.polyPolyline(polyPoints(r, record.type == EMR_POLYPOLYLINE16));
        break;
    case EMR_RECTANGLE:
        canvas_.rectangle(RectL(r));
        break;
    case EMR_ELLIPSE:
        canvas_.ellipse(RectL(r));
        break;
    case EMR_ROUNDRECT: {
        // The box comes before the corner ellipse's width and height in the record.
        const QRectF box = RectL(r);
        canvas_.roundRect(box, SizeL(r));
        break;
    }
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO: {
        const QRectF box = RectL(r);
        const QPointF start = PointL(r);
        const QPointF end = PointL(r);
        // Of these four, only ArcTo continues from the current position; the other three pick the
        // shape that closes the arc.
        if (record.type == EMR_ARCTO)
            canvas_.arcTo(box, start, end);
        else
            canvas_.arc(record.type == EMR_ARC   ? ArcKind::Arc
                        : record.type == EMR_PIE ? ArcKind::Pie
                                                 : ArcKind::Chord,
                        box, start, end);
        break;
    }
    case EMR_ANGLEARC: {
        // The radius is unsigned and the two angles are floats; start goes into a variable so it
        // is read before the sweep.
        const QPointF center = PointL(r);
        const double radius = r.u32();
        const double start = r.f32();
        canvas_.angleArc(center, radius, start, r.f32());
        break;
    }
    case EMR_SETPIXELV: {
        const QPointF at = PointL(r);
        canvas_.setPixel(at, ColorFromRef(r.u32()));
        break;
    }

    case EMR_BEGINPATH:
        canvas_.beginPath();
        break;
    case EMR_ENDPATH:
        canvas_.endPath();
        break;
    case EMR_CLOSEFIGURE:
        canvas_.closeFigure();
        break;
    case EMR_ABORTPATH:
        canvas_.abortPath();
        break;
    case EMR_FILLPATH:
        canvas_.fillPath();
        break;
    case EMR_STROKEPATH:
        canvas_.strokePath();
        break;
    case EMR_STROKEANDFILLPATH:
        canvas_.strokeAndFillPath();
        break;

    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        text(record, record.type == EMR_EXTTEXTOUTW);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
        bitmap(record);
        break;
    default:
        break; // comments, palettes, colour management and the rest
    }
}

// Each create record starts with the handle index the object takes. Types without a case here,
// such as a palette, still take their index as OtherObject, and selecting it leaves the canvas
// unchanged.
void EmfPlayer::createObject(Record& record) {
    ByteReader& r = record.data;
    const std::uint32_t index = r.u32();
    switch (record.type) {
    case EMR_CREATEPEN: {
        LogPen pen;
        pen.style = r.u32();
        // The width is stored as a point; only its x counts, taken as a magnitude.
        pen.width = std::abs(static_cast<double>(r.i32()));
        r.skip(4); // the unused y of the width
        pen.color = ColorFromRef(r.u32());
        objects_.put(index, pen);
        break;
    }
    case EMR_EXTCREATEPEN: {
        r.skip(16); // a pattern bitmap, for pattern pens
        LogPen pen;
        const std::uint32_t style = r.u32();
        const std::uint32_t width = r.u32();
        const std::uint32_t brushStyle = r.u32();
        pen.color = ColorFromRef(r.u32());
        // Clears the type bits; PS_GEOMETRIC is tested below on the untouched style.
        pen.style = style & ~0xF0000u; // without the cosmetic / geometric type
        if ((pen.style & PS_STYLE_MASK) > PS_INSIDEFRAME)
            pen.style &= ~PS_STYLE_MASK; // user and alternate dashes are drawn solid
        // A pen whose brush is null draws nothing; only the dash part of the style becomes
        // PS_NULL, and the other bits stay.
        if (brushStyle == BS_NULL)
            pen.style = (pen.style & ~PS_STYLE_MASK) | PS_NULL;
        // A cosmetic pen gets width 0, which devicePen keeps as a one-pixel line.
        pen.width = (style & PS_GEOMETRIC) ? width : 0;
        objects_.put(index, pen);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        LogBrush brush;
        brush.style = r.u32();
        brush.color = ColorFromRef(r.u32());
        if (brush.style != BS_NULL)
            brush.style = BS_SOLID; // hatches are drawn solid in their colour
        objects_.put(index, brush);
        break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
        const std::uint32_t usage = r.u32();
        const std::uint32_t offBmi = r.u32(), cbBmi = r.u32();
        const std::uint32_t offBits = r.u32(), cbBits = r.u32();
        // The colour is only a fallback. A bitmap that decodes to a null image, such as one
        // holding palette indices, makes the brush null, so fills draw nothing.
        LogBrush brush{BS_DIBPATTERNPT, Qt::black,
                       dib(record.data, usage, offBmi, cbBmi, offBits, cbBits)};
        if (brush.pattern.isNull())
            brush.style = BS_NULL;
        objects_.put(index, brush);
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        // Read in the record's font layout: height, escapement, weight, three style bytes and the
        // charset, then the face name.
        LogFont font;
        font.height = r.i32();
        r.skip(4); // average width
        font.escapement = r.i32();
        r.skip(4); // orientation
        font.weight = r.i32();
        font.italic = r.u8() != 0;
        font.underline = r.u8() != 0;
        font.strikeOut = r.u8() != 0;
        font.charset = r.u8();
        r.skip(4); // precisions, quality, pitch and family
        // The face is at most 32 UTF-16 units and ends at the first zero.
        for (int i = 0; i < 32; ++i) {
            const char16_t c = r.u16();
            if (c == 0)
                break;
            font.face += QChar(c);
        }
        objects_.put(index, font);
        break;
    }
    default:
        objects_.put(index, OtherObject{});
        break;
    }
}

// A handle with the stock bit is looked up as a stock object. A handle that resolves to nothing
// leaves the selection unchanged.
void EmfPlayer::select(std::uint32_t index) {
    if (index & kStockObjectFlag) {
        if (const auto stock = StockObject(index))
            canvas_.select(*stock);
    } else if (const GdiObject* object = objects_.find(index)) {
        canvas_.select(*object);
    }
}

// After the record's bounds, graphics mode and scales comes the text block: reference point,
// character count, string offset, options, the rectangle unless ETO_NO_RECT, and the advance
// offset. The string and the advances are read through spans at their offsets from the record's
// start.
void EmfPlayer::text(Record& record, bool wide) {
    ByteReader& r = record.data;
    r.skip(16 + 12); // bounds, graphics mode, x and y scale
    const QPointF reference = PointL(r);
    const std::uint32_t chars = r.u32();
    const std::uint32_t offString = r.u32();
    const std::uint32_t options = r.u32();
    QRectF rect;
    if (!(options & ETO_NO_RECT))
        rect = RectL(r);
    const std::uint32_t offDx = r.u32();

    const ByteReader& whole = record.data;
    const std::size_t unit = wide ? 2 : 1;
    // The length is computed in size_t so a large count cannot wrap before the span is taken.
    ByteReader string = whole.span(offString, std::size_t(chars) * unit);
    QString text;
    if (wide) {
        text.reserve(static_cast<qsizetype>(chars));
        for (std::uint32_t i = 0; i < chars; ++i)
            text += QChar(char16_t(string.u16()));
    } else {
        text = AnsiText(string.bytes(chars));
    }
    std::vector<QPointF> advances;
    if (offDx != 0 && chars > 0) {
        // With ETO_PDY each advance is an x, y pair; otherwise only x values are stored and y is
        // 0.
        const bool pairs = (options & ETO_PDY) != 0;
        const std::size_t values = std::size_t(chars) * (pairs ? 2 : 1);
        ByteReader dx = whole.span(offDx, values * 4);
        advances.reserve(chars);
        for (std::uint32_t i = 0; i < chars; ++i) {
            const double x = dx.i32();
            const double y = pairs ? dx.i32() : 0;
            advances.emplace_back(x, y);
        }
        // The list is cut, or padded with zero advances, to one entry per character of text, so
        // its length matches even if converting narrow text changed the count.
        advances.resize(static_cast<std::size_t>(text.size()));
    }
    canvas_.text(reference, text, advances, options, rect);
}

// The record keeps the header and the bits apart at their own offsets; they are joined into one
// packed DIB for ReadDib. bottomUp, when given, receives the row order.
QImage EmfPlayer::dib(const ByteReader& record, std::uint32_t usage, std::uint32_t offBmi,
                      std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits,
                      bool* bottomUp) {
    QByteArray packed = record.span(offBmi, cbBmi).bytes(cbBmi);
    packed += record.span(offBits, cbBits).bytes(cbBits);
    const Dib decoded = ReadDib(packed, usage == DIB_PAL_COLORS);
    if (bottomUp)
        *bottomUp = decoded.bottomUp;
    return decoded.image;
}

// The two record shapes differ after the destination origin. StretchDIBits holds the source
// rectangle, offsets, usage, raster operation and then the destination size. BitBlt and StretchBlt
// hold the destination size, raster operation, source origin, a transform and colour, usage and
// offsets, and only StretchBlt adds the source size.
void EmfPlayer::bitmap(Record& record) {
    ByteReader& r = record.data;
    r.skip(16); // bounds
    const double xDest = r.i32(), yDest = r.i32();
    if (record.type == EMR_STRETCHDIBITS) {
        const double xSrc = r.i32(), ySrc = r.i32(), cxSrc = r.i32(), cySrc = r.i32();
        const std::uint32_t offBmi = r.u32(), cbBmi = r.u32();
        const std::uint32_t offBits = r.u32(), cbBits = r.u32();
        const std::uint32_t usage = r.u32();
        const std::uint32_t rop = r.u32();
        const double cxDest = r.i32(), cyDest = r.i32();
        const QRectF dest(xDest, yDest, cxDest, cyDest);
        // With no bitmap header there is no source, so the raster operation is done with the brush
        // alone.
        if (cbBmi == 0) {
            canvas_.patBlt(dest, rop);
            return;
        }
        bool bottomUp = false;
        const QImage image = dib(record.data, usage, offBmi, cbBmi, offBits, cbBits, &bottomUp);
        const QRectF source = DibSourceRect(Dib{image, bottomUp}, xSrc, ySrc, cxSrc, cySrc);
        canvas_.bitmap(image, source, dest, rop);
        return;
    }
    const double cxDest = r.i32(), cyDest = r.i32();
    const std::uint32_t rop = r.u32();
    const double xSrc = r.i32(), ySrc = r.i32();
    r.skip(24 + 4); // source transform, source background colour
    const std::uint32_t usage = r.u32();
    const std::uint32_t offBmi = r.u32(), cbBmi = r.u32();
    const std::uint32_t offBits = r.u32(), cbBits = r.u32();
    // BitBlt copies one to one, so its source is as large as its destination.
    double cxSrc = cxDest, cySrc = cyDest;
    if (record.type == EMR_STRETCHBLT) {
        cxSrc = r.i32();
        cySrc = r.i32();
    }
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    if (cbBmi == 0) {
        canvas_.patBlt(dest, rop);
        return;
    }
    const QImage image = dib(record.data, usage, offBmi, cbBmi, offBits, cbBits);
    canvas_.bitmap(image, QRectF(xSrc, ySrc, cxSrc, cySrc), dest, rop);
}

// Layout: region byte count, combine mode, then region data, whose 32-byte header gives the number
// of 16-byte rectangles. A byte count under 32 leaves the list empty, which with RGN_COPY removes
// the clip. The rectangles are already in device units.
void EmfPlayer::clipRegion(ByteReader& r) {
    const std::uint32_t size = r.u32();
    const std::uint32_t mode = r.u32();
    std::vector<QRectF> rects;
    if (size >= 32) {
        ByteReader region = r.span(r.position(), size);
        region.skip(8); // header size, type
        const std::uint32_t count = region.u32();
        region.skip(4 + 16); // size of the rectangles, bounds
        budget_.points(region.fits(count, 16));
        rects.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            rects.push_back(RectL(region));
    }
    canvas_.selectClipRects(rects, mode);
}

} // namespace

// Checks the first record's type and the signature at byte 40: type and size take 8 bytes and the
// two rectangles 32, so after the 4-byte type, 36 more are skipped.
bool IsEmf(const QByteArray& file) {
    if (file.size() < static_cast<qsizetype>(kHeaderSize))
        return false;
    ByteReader r(file);
    if (r.u32() != EMR_HEADER)
        return false;
    r.skip(36);
    return r.u32() == kEmfSignature;
}

// Reads the header and plays every record onto a PictureRecorder through an EmfPlayer. It reports
// the frame in reference pixels and its size at 96 per inch.
RecordedFrame RecordEmf(const QByteArray& file) {
    const Header header = ReadHeader(file);
    DeviceSetup setup; // the reference device, drawn in its own pixels
    QSizeF pixelsPerMm;
    // Pixels per millimetre come from the header only when all four sizes are positive; otherwise
    // the setup's default stays.
    if (header.device.width() > 0 && header.device.height() > 0 && header.millimeters.width() > 0 &&
        header.millimeters.height() > 0) {
        pixelsPerMm = QSizeF(double(header.device.width()) / header.millimeters.width(),
                             double(header.device.height()) / header.millimeters.height());
        setup.unitsPerMm = pixelsPerMm;
    }

    RecordedFrame frame;
    const QRect& f = header.frame;
    if (!pixelsPerMm.isEmpty() && f.right() > f.left() && f.bottom() > f.top()) {
        // The frame is in 0.01 mm, so pixels per unit are pixels per mm over 100. Example: 1920
        // pixels over 508 mm is 3.78 per mm, so a frame 10000 units wide is 378 pixels. Its size
        // is 10000 * 96 / 2540, also about 378, since an inch is 2540 units.
        const double sx = pixelsPerMm.width() / 100, sy = pixelsPerMm.height() / 100;
        frame.bounds = QRectF(f.left() * sx, f.top() * sy, (double(f.right()) - f.left()) * sx,
                              (double(f.bottom()) - f.top()) * sy);
        frame.size = QSizeF((double(f.right()) - f.left()) * 96 / 2540,
                            (double(f.bottom()) - f.top()) * 96 / 2540);
    } else {
        // No usable frame: the bounds of what was drawn, in reference pixels, stand in.
        const QRect& b = header.bounds;
        // The header bounds are inclusive, hence the + 1.
        frame.bounds = QRectF(b.left(), b.top(), double(b.right()) - b.left() + 1,
                              double(b.bottom()) - b.top() + 1);
        frame.size = frame.bounds.size();
    }

    PictureRecorder recorder;
    EmfPlayer player(recorder, setup, header.handles);
    RecordWalker walker(file);
    // The walk ends at the end record or at the end of the data.
    while (auto record = walker.next())
        player.play(*record);
    // finish ends the last piece's painter, so every picture is complete before it is returned.
    frame.picture = recorder.finish();
    return frame;
}

} // namespace ov::metafile
