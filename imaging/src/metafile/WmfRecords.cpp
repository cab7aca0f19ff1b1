// Windows metafiles: the 16-bit records, with or without the placeable header.

#include "metafile/DibSource.h"
#include "metafile/GdiCanvas.h"
#include "metafile/MetafileRecording.h"
#include "metafile/RecordReader.h"

#include <cmath>
#include <optional>

namespace ov::metafile {

namespace {

// This is the first little-endian 32-bit value of a file with the placeable header, and both IsWmf
// and ReadHeader compare against it.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// The standard header size in bytes. The header stores it as a count of words (9), and records
// start right after it.
constexpr std::size_t kHeaderSize = 18;

// These are the values of each record's function word. play and createObject switch on them, and
// bitmap also uses their high byte.
enum WmfFunction : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// Filled by ReadHeader. bbox and unitsPerInch are set only when placeable is true, and firstRecord
// is the byte offset where RecordWalker starts.
struct Header {
    bool placeable = false;
    QRectF bbox; // placeable header's bounds, logical units
    int unitsPerInch = 0;
    std::uint16_t objects = 0;
    std::size_t firstRecord = 0;
};

// One record: its function, its size in 16-bit words and a reader over its parameters.
struct Record {
    std::uint16_t function;
    // This count includes the three words of the record's own size and function.
    std::uint32_t words;
    // Covers only the parameters, (words - 3) * 2 bytes, and is positioned at their start.
    ByteReader params;
};

// Walks the records; a size that cannot be right is damage.
class RecordWalker {
public:
    // skip throws through Damaged when first lies beyond the file.
    RecordWalker(const QByteArray& file, std::size_t first) : file_(file) { file_.skip(first); }

    // A record of 5 words yields 4 parameter bytes, and the walker then moves past them. The end
    // record's parameters are also consumed, but the record itself is not returned.
    std::optional<Record> next() {
        if (file_.remaining() == 0)
            return std::nullopt; // a file without its end record still plays
        const std::uint32_t words = file_.u32();
        const std::uint16_t function = file_.u16();
        // Fewer than 3 words cannot hold the record's own header, and subtracting 3 would wrap.
        if (words < 3)
            Damaged("record size too small");
        // Widened to 64 bits so that a size near the 32-bit limit cannot overflow when doubled.
        const std::uint64_t paramBytes = (std::uint64_t(words) - 3) * 2;
        if (paramBytes > file_.remaining())
            Damaged("record runs past the end of the file");
        const auto length = static_cast<std::size_t>(paramBytes);
        // The span offset counts from the start of the file, so the current position marks the
        // parameters.
        Record record{function, words, file_.span(file_.position(), length)};
        file_.skip(length);
        if (function == META_EOF)
            return std::nullopt;
        return record;
    }

private:
    ByteReader file_;
};

// With the placeable header, the key, handle, four coordinates, units and six reserved bytes take
// 22 bytes, so the standard header starts at 22 and records start at 40. Without it, records start
// at 18.
Header ReadHeader(const QByteArray& file) {
    ByteReader r(file);
    Header h;
    // A file shorter than 4 bytes skips the key and fails at the standard header instead.
    if (file.size() >= 4 && r.u32() == kPlaceableKey) {
        h.placeable = true;
        r.skip(2); // handle
        // The placeable header stores left, top, right and bottom, unlike the records' reversed
        // order.
        const double left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        h.unitsPerInch = r.u16();
        r.skip(6); // reserved, checksum (often wrong in the wild, so not checked)
        h.bbox = QRectF(QPointF(left, top), QPointF(right, bottom));
        // RecordWmf divides by this value.
        if (h.unitsPerInch == 0)
            Damaged("placeable header without units per inch");
    } else {
        // Rewinds the reader, because reading the key consumed the first 4 bytes.
        r = ByteReader(file);
    }
    const std::size_t start = r.position();
    const std::uint16_t type = r.u16();
    const std::uint16_t headerWords = r.u16();
    const std::uint16_t version = r.u16();
    r.skip(4); // size of the file in words
    h.objects = r.u16();
    r.skip(6); // largest record, unused
    // Only header types 1 and 2, a 9-word header and the two listed versions are accepted.
    if ((type != 1 && type != 2) || headerWords != kHeaderSize / 2 ||
        (version != 0x0100 && version != 0x0300))
        Damaged("not a Windows metafile header");
    h.firstRecord = start + kHeaderSize;
    return h;
}

// The 16-bit records store y before x. Points is the exception and reads x first.
QPointF ReversedPoint(ByteReader& r) {
    const double y = r.i16();
    const double x = r.i16();
    return {x, y};
}

QSizeF ReversedSize(ByteReader& r) {
    const double height = r.i16();
    const double width = r.i16();
    return {width, height};
}

// Bottom, right, top, left: the order in which the 16-bit records store a rectangle.
QRectF ReversedRect(ByteReader& r) {
    const double bottom = r.i16(), right = r.i16(), top = r.i16(), left = r.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The budget and fits checks run before reserve, so a crafted count can neither allocate nor read
// past the record. For example, 3 points need 12 bytes.
QPolygonF Points(ByteReader& r, std::size_t count, ReadBudget& budget) {
    budget.points(r.fits(count, 4));
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const double x = r.i16();
        const double y = r.i16();
        points.append(QPointF(x, y));
    }
    return points;
}

// Text stored as a byte count, then the bytes padded to a whole word.
QString Text(ByteReader& r, std::size_t length) {
    // Odd lengths are padded by one byte. A 5-byte string is followed by 1 byte of padding, so
    // later fields start on a whole word.
    const QString text = AnsiText(r.bytes(length));
    r.skip(length % 2);
    return text;
}

// Each record goes through play in file order. canvas_ holds the drawing state, objects_ is sized
// from the header's object count, and budget_ counts the whole file.
class WmfPlayer {
public:
    WmfPlayer(PictureRecorder& recorder, const DeviceSetup& setup, std::uint16_t objects)
        : canvas_(recorder, setup), objects_(objects) {}

    void play(const Record& record);

private:
    void createObject(const Record& record);
    void textOut(ByteReader& r);
    void extTextOut(ByteReader& r);
    void bitmap(const Record& record);
    void polyPolygon(ByteReader& r);

    GdiCanvas canvas_;
    ObjectTable objects_;
    ReadBudget budget_;
};

void WmfPlayer::play(const Record& record) {
    // Counted before dispatch, so unhandled records also use up the limit.
    budget_.record();
    // A copy, so each case reads its fields in order without changing the record.
    ByteReader r = record.params;
    switch (record.function) {
    case META_SAVEDC:
        canvas_.saveDC();
        break;
    case META_RESTOREDC:
        canvas_.restoreDC(r.i16());
        break;

    case META_SETMAPMODE:
        canvas_.setMapMode(r.u16());
        break;
    case META_SETWINDOWORG:
        canvas_.setWindowOrg(ReversedPoint(r));
        break;
    case META_SETWINDOWEXT:
        canvas_.setWindowExt(ReversedSize(r));
        break;
    case META_SETVIEWPORTORG:
        canvas_.setViewportOrg(ReversedPoint(r));
        break;
    case META_SETVIEWPORTEXT:
        canvas_.setViewportExt(ReversedSize(r));
        break;
    case META_OFFSETWINDOWORG:
        canvas_.offsetWindowOrg(ReversedPoint(r));
        break;
    case META_OFFSETVIEWPORTORG:
        canvas_.offsetViewportOrg(ReversedPoint(r));
        break;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        // The scale record stores the y pair before the x pair, each as a denominator then a
        // numerator.
        const double yDenom = r.i16(), yNum = r.i16(), xDenom = r.i16(), xNum = r.i16();
        if (record.function == META_SCALEWINDOWEXT)
            canvas_.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            canvas_.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }

    case META_SETTEXTCOLOR:
        canvas_.setTextColor(ColorFromRef(r.u32()));
        break;
    case META_SETBKCOLOR:
        canvas_.setBkColor(ColorFromRef(r.u32()));
        break;
    case META_SETBKMODE:
        canvas_.setBkMode(r.u16());
        break;
    case META_SETTEXTALIGN:
        canvas_.setTextAlign(r.u16());
        break;
    case META_SETPOLYFILLMODE:
        canvas_.setPolyFillMode(r.u16());
        break;

    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        // Every creator adds exactly one table entry, keeping the indices used by select and
        // delete in step with the file.
        createObject(record);
        break;
    case META_SELECTOBJECT: {
        const std::uint16_t index = r.u16();
        // Unknown or deleted indices are ignored.
        if (const GdiObject* object = objects_.find(index))
            canvas_.select(*object);
        break;
    }
    case META_DELETEOBJECT:
        objects_.remove(r.u16());
        break;

    case META_INTERSECTCLIPRECT:
        canvas_.intersectClipRect(ReversedRect(r));
        break;
    case META_EXCLUDECLIPRECT:
        canvas_.excludeClipRect(ReversedRect(r));
        break;

    case META_MOVETO:
        canvas_.moveTo(ReversedPoint(r));
        break;
    case META_LINETO:
        canvas_.lineTo(ReversedPoint(r));
        break;
    case META_RECTANGLE:
        canvas_.rectangle(ReversedRect(r));
        break;
    case META_ELLIPSE:
        canvas_.ellipse(ReversedRect(r));
        break;
    case META_ROUNDRECT: {
        // The corner size precedes the rectangle.
        const QSizeF corner = ReversedSize(r);
        canvas_.roundRect(ReversedRect(r), corner);
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // Parameters are stored last-first: the end point, then the start point, then the bounding
        // rectangle.
        const QPointF end = ReversedPoint(r);
        const QPointF start = ReversedPoint(r);
        const ArcKind kind = record.function == META_ARC   ? ArcKind::Arc
                             : record.function == META_PIE ? ArcKind::Pie
                                                           : ArcKind::Chord;
        canvas_.arc(kind, ReversedRect(r), start, end);
        break;
    }
    case META_POLYGON:
        // The point count is the first word, and the points follow it.
        canvas_.polygon(Points(r, r.u16(), budget_));
        break;
    case META_POLYLINE:
        canvas_.polyline(Points(r, r.u16(), budget_));
        break;
    case META_POLYPOLYGON:
        polyPolygon(r);
        break;
    case META_SETPIXEL: {
        // The colour comes before the point.
        const QColor color = ColorFromRef(r.u32());
        canvas_.setPixel(ReversedPoint(r), color);
        break;
    }
    case META_TEXTOUT:
        textOut(r);
        break;
    case META_EXTTEXTOUT:
        extTextOut(r);
        break;
    case META_PATBLT: {
        // The raster operation is stored first, then the size, then the position.
        const std::uint32_t rop = r.u32();
        const QSizeF size = ReversedSize(r);
        canvas_.patBlt(QRectF(ReversedPoint(r), size), rop);
        break;
    }
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
        bitmap(record);
        break;
    default:
        break; // palettes, regions, escapes and the rest do not change the picture
    }
}

void WmfPlayer::createObject(const Record& record) {
    ByteReader r = record.params;
    switch (record.function) {
    case META_CREATEPENINDIRECT: {
        LogPen pen;
        pen.style = r.u16();
        // A negative width is treated as its magnitude.
        pen.width = std::abs(r.i16());
        r.skip(2); // the height of the width "point" is unused
        pen.color = ColorFromRef(r.u32());
        objects_.add(pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        LogBrush brush;
        brush.style = r.u16();
        brush.color = ColorFromRef(r.u32());
        if (brush.style != BS_NULL)
            brush.style = BS_SOLID; // hatches are drawn solid in their colour
        objects_.add(brush);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        LogFont font;
        font.height = r.i16();
        r.skip(2); // average width
        font.escapement = r.i16();
        r.skip(2); // orientation
        font.weight = r.i16();
        font.italic = r.u8() != 0;
        font.underline = r.u8() != 0;
        font.strikeOut = r.u8() != 0;
        font.charset = r.u8();
        r.skip(4); // precisions, quality, pitch and family
        // Reads at most 32 bytes of face name, or fewer when the record is shorter.
        font.face = AnsiText(r.bytes(std::min<std::size_t>(r.remaining(), 32)));
        objects_.add(font);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        const std::uint16_t style = r.u16();
        const std::uint16_t usage = r.u16();
        LogBrush brush{BS_DIBPATTERN, Qt::black, {}};
        // The older form carries a device-dependent bitmap; only the DIB form is decoded.
        if (style != BS_PATTERN)
            brush.pattern = ReadDib(r.bytes(r.remaining()), usage == DIB_PAL_COLORS).image;
        // A pattern left unread or undecodable makes the brush draw nothing.
        if (brush.pattern.isNull())
            brush.style = BS_NULL;
        objects_.add(brush);
        break;
    }
    default:
        objects_.add(OtherObject{});
        break; // keeps later indices right
    }
}

void WmfPlayer::polyPolygon(ByteReader& r) {
    // fits checks that the polygon count's words fit. Two polygons of 3 and 4 points need 4 bytes
    // of counts and then 28 bytes of points, each checked in Points.
    const std::size_t polygons = r.fits(r.u16(), 2);
    std::vector<std::size_t> counts;
    counts.reserve(polygons);
    for (std::size_t i = 0; i < polygons; ++i)
        counts.push_back(r.u16());
    std::vector<QPolygonF> all;
    all.reserve(polygons);
    for (const std::size_t count : counts)
        all.push_back(Points(r, count, budget_));
    canvas_.polyPolygon(all);
}

void WmfPlayer::textOut(ByteReader& r) {
    // The text comes before its point, and it is drawn with the font's own advances, no options
    // and no rectangle.
    const std::size_t length = r.u16();
    const QString text = Text(r, length);
    canvas_.text(ReversedPoint(r), text, {}, 0, {});
}

void WmfPlayer::extTextOut(ByteReader& r) {
    // The point comes first, then the count and options, an optional rectangle stored left, top,
    // right, bottom, the text and finally the optional spacing.
    const QPointF at = ReversedPoint(r);
    const std::size_t length = r.u16();
    const std::uint16_t options = r.u16();
    QRectF rect;
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        const double left = r.i16(), top = r.i16(), right = r.i16(), bottom = r.i16();
        rect = QRectF(QPointF(left, top), QPointF(right, bottom));
    }
    const QString text = Text(r, length);
    // The spacing array is optional; when present it has one entry per byte.
    std::vector<QPointF> advances;
    // Spacing is read only when enough bytes remain for one word per byte.
    if (r.remaining() >= length * 2) {
        advances.reserve(length);
        for (std::size_t i = 0; i < length; ++i)
            advances.emplace_back(r.i16(), 0);
        // This leaves one advance per UTF-16 unit of the decoded text: extra entries are dropped
        // and missing ones are zero.
        advances.resize(static_cast<std::size_t>(text.size()));
    }
    canvas_.text(at, text, advances, options, rect);
}

void WmfPlayer::bitmap(const Record& record) {
    ByteReader r = record.params;
    const std::uint32_t rop = r.u32();
    // A record only as long as its fixed parameters (plus one reserved word) has no bitmap.
    const bool withoutBitmap = record.words == (record.function >> 8) + 3u;
    std::uint16_t usage = 0;
    if (record.function == META_STRETCHDIB)
        usage = r.u16();
    else if (withoutBitmap)
        r.skip(2);
    QSizeF sourceSize;
    // This record stores no source size, so it takes the destination size (below), giving an
    // unscaled copy.
    if (record.function != META_DIBBITBLT)
        sourceSize = ReversedSize(r);
    const QPointF sourceAt = ReversedPoint(r);
    const QSizeF destSize = ReversedSize(r);
    const QRectF dest(ReversedPoint(r), destSize);
    if (record.function == META_DIBBITBLT)
        sourceSize = destSize;
    // Without a bitmap, the rectangle is filled by the raster operation alone. The stretch-DIB
    // record always goes on to read a DIB.
    if (withoutBitmap && record.function != META_STRETCHDIB) {
        canvas_.patBlt(dest, rop);
        return;
    }
    const Dib dib = ReadDib(r.bytes(r.remaining()), usage == DIB_PAL_COLORS);
    QRectF source(sourceAt, sourceSize);
    // Here the source rectangle comes from DibSourceRect, built from the decoded DIB and the
    // stored values.
    if (record.function == META_STRETCHDIB)
        source =
            DibSourceRect(dib, sourceAt.x(), sourceAt.y(), sourceSize.width(), sourceSize.height());
    canvas_.bitmap(dib.image, source, dest, rop);
}

// Before the first record, the window that a file without a placeable header draws in: the
// first window origin and extent it sets.
std::optional<QRectF> FirstWindow(const QByteArray& file, std::size_t first) {
    RecordWalker walker(file, first);
    std::optional<QPointF> origin;
    std::optional<QSizeF> extent;
    ReadBudget budget;
    while (auto record = walker.next()) {
        budget.record();
        if (record->function == META_SETWINDOWORG && !origin)
            origin = ReversedPoint(record->params);
        else if (record->function == META_SETWINDOWEXT && !extent)
            extent = ReversedSize(record->params);
        if (origin && extent)
            break;
    }
    if (!extent || extent->width() == 0 || extent->height() == 0)
        return std::nullopt;
    return QRectF(origin.value_or(QPointF()), *extent);
}

} // namespace

// A file shorter than the 18-byte header is refused. The placeable key alone is enough, and
// otherwise the type and header word count decide. The version is checked only by ReadHeader.
bool IsWmf(const QByteArray& file) {
    if (file.size() < static_cast<qsizetype>(kHeaderSize))
        return false;
    ByteReader r(file);
    if (r.u32() == kPlaceableKey)
        return true;
    // Rewinds the reader after the key check.
    r = ByteReader(file);
    const std::uint16_t type = r.u16();
    return (type == 1 || type == 2) && r.u16() == kHeaderSize / 2;
}

RecordedFrame RecordWmf(const QByteArray& file) {
    const Header header = ReadHeader(file);
    RecordedFrame frame;
    DeviceSetup setup;
    // The player's own mapping: the window the file draws in fills the viewport, which is
    // the frame itself, so the recording's device units are the file's logical units.
    setup.mapMode = MM_ANISOTROPIC;
    std::optional<QRectF> window;
    if (header.placeable)
        window = header.bbox;
    else
        window = FirstWindow(file, header.firstRecord);
    if (window) {
        // Setting the window equal to the viewport makes the logical-to-device mapping the
        // identity.
        setup.windowOrg = setup.viewportOrg = window->topLeft();
        setup.windowExt = setup.viewportExt = window->size();
    }
    // Without the placeable header, one unit is taken as one pixel at 96 per inch, so unitsPerMm
    // becomes about 3.78.
    const double unitsPerInch = header.placeable ? header.unitsPerInch : 96.0;
    setup.unitsPerMm = QSizeF(unitsPerInch / 25.4, unitsPerInch / 25.4);

    PictureRecorder recorder;
    WmfPlayer player(recorder, setup, header.objects);
    RecordWalker walker(file, header.firstRecord);
    // Plays records in order until the end record or the end of the data.
    while (auto record = walker.next())
        player.play(*record);
    frame.picture = recorder.finish();

    // Without a placeable header or a window the file's units are taken as pixels and its
    // frame is what it draws.
    frame.bounds = window ? *window : frame.picture.boundingRect();
    // A placeable box of 1440 by 720 at 1440 units per inch gives a size of 96 by 48. abs is used
    // because the bounds may be flipped.
    const double pixelsPerUnit = 96.0 / unitsPerInch;
    frame.size = QSizeF(std::abs(frame.bounds.width()) * pixelsPerUnit,
                        std::abs(frame.bounds.height()) * pixelsPerUnit);
    return frame;
}

} // namespace ov::metafile
