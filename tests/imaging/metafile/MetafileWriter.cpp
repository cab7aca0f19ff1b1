/*
 * Serialises drawing calls into little-endian byte streams in two metafile formats, mainly for
 * tests that need exact or deliberately damaged files. ByteWriter is the shared buffer; ColorRef
 * and Dib24 turn Qt colours and images into the byte layouts both writers embed. Each writer
 * appends one record per drawing call to its own records_ buffer, and finish() puts the header in
 * front, once the record and object counts are known. The base whiteBackground only calls virtual
 * methods, so it produces format-specific records through either writer. finish() can be called
 * after all drawing calls; records added later are not in its result.
 */
#include "MetafileWriter.h"

#include <cmath>
#include <cstring>

namespace ov::test {

// memcpy copies the IEEE-754 bit pattern into an integer without breaking aliasing rules, so the
// float is written as four little-endian bytes like any u32.
void ByteWriter::f32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

// Puts red in the low byte, green in the next and blue in bits 16-23, and drops alpha: qRgb(255,
// 0, 0) gives 0x000000FF and qRgb(0, 0, 255) gives 0x00FF0000.
std::uint32_t ColorRef(QRgb rgb) {
    return std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) |
           (std::uint32_t(qBlue(rgb)) << 16);
}

// Writes a 40-byte info header followed by 24-bit pixel rows in blue, green, red byte order, with
// no colour table.
QByteArray Dib24(const QImage& image, bool topDown) {
    ByteWriter w;
    // Rows are padded to a multiple of four bytes: a width of 2 gives 6 bytes, and (6 + 3) & ~3 =
    // 8.
    const int stride = (image.width() * 3 + 3) & ~3;
    w.u32(40);
    w.i32(image.width());
    // A negative height marks rows stored top row first; readers take a positive height as bottom
    // row first.
    w.i32(topDown ? -image.height() : image.height());
    w.u16(1);
    w.u16(24);
    w.u32(0); // BI_RGB
    // Image data size is the padded stride times the row count, so it matches the bytes the loop
    // below writes.
    w.u32(static_cast<std::uint32_t>(stride * image.height()));
    w.i32(3780);
    w.i32(3780);
    w.u32(0);
    w.u32(0);
    for (int row = 0; row < image.height(); ++row) {
        // Bottom-up output starts from the last image row, so row 0 reads image line height - 1.
        const int y = topDown ? row : image.height() - 1 - row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            w.u8(static_cast<std::uint8_t>(qBlue(p)));
            w.u8(static_cast<std::uint8_t>(qGreen(p)));
            w.u8(static_cast<std::uint8_t>(qRed(p)));
        }
        // Padding the whole buffer aligns each row, because the header is 40 bytes and every
        // padded row is a multiple of four.
        w.padTo(4);
    }
    return w.data();
}

// Selects the null pen and white brush before the rectangle, so the window is filled with no
// outline. In WmfWriter the pen gets table slot 0 and the brush slot 1; in EmfWriter they get
// handles 1 and 2.
void MetafileWriter::whiteBackground(QRect window) {
    const int pen = createPen(5, 0, 0); // PS_NULL
    const int brush = createBrush(0, qRgb(255, 255, 255));
    select(pen);
    select(brush);
    rectangle(window);
}

// ---- Windows metafile ----

WmfWriter::WmfWriter(QRect window, int unitsPerInch, bool placeable)
    : window_(window), unitsPerInch_(unitsPerInch), placeable_(placeable) {
    // A placeable file gets its bounds from the header finish() writes; otherwise the window must
    // be set by records. An invalid window sets nothing.
    if (!placeable && window.isValid())
        setWindowOrgExt(window.topLeft(), window.size());
}

// Each value is cut to 16 bits, so -1 is written as 0xFFFF and 30000 as it stands.
void WmfWriter::record(std::uint16_t function, std::initializer_list<int> words) {
    ByteWriter params;
    for (const int word : words)
        params.i16(word);
    record(function, params.data());
}

// Record size is counted in 16-bit words: 3 words for the 4-byte size and 2-byte function, plus
// the padded parameters. A rectangle with 4 parameters is 7 words, or 14 bytes.
void WmfWriter::record(std::uint16_t function, const QByteArray& params) {
    QByteArray padded = params;
    if (padded.size() % 2)
        padded.append('\0');
    records_.u32(static_cast<std::uint32_t>(3 + padded.size() / 2));
    records_.u16(function);
    records_.bytes(padded);
}

// Reuses the lowest free slot, the way players number objects. Pen 0 and brush 1, then deleting 0
// and creating a font, gives the font 0 again.
int WmfWriter::allocate() {
    for (std::size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            return static_cast<int>(i);
        }
    }
    used_.push_back(true);
    // objectCount_ only rises when the table grows, so it records the most handles ever in use at
    // once. finish() declares this count unless setObjectCount overrides it.
    objectCount_ = std::max<int>(objectCount_, static_cast<int>(used_.size()));
    return static_cast<int>(used_.size()) - 1;
}

void WmfWriter::deleteObject(int handle) {
    record(0x01F0, {handle});
    // The delete record is written for any handle, so tests can pass one outside the table; only
    // the local slot bookkeeping is range-checked.
    if (handle >= 0 && static_cast<std::size_t>(handle) < used_.size())
        used_[static_cast<std::size_t>(handle)] = false;
}

int WmfWriter::createPen(int style, int width, QRgb color) {
    const std::uint32_t c = ColorRef(color);
    // The colour is split into two 16-bit words, low half first. The 0 between width and colour
    // fills the second word of the pen width.
    record(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
    return allocate();
}

int WmfWriter::createBrush(int style, QRgb color) {
    const std::uint32_t c = ColorRef(color);
    record(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), 0});
    return allocate();
}

// Face name is written as Latin-1 and followed by a zero byte. record() adds one more zero if the
// total length is odd.
int WmfWriter::createFont(int height, int weight, bool italic, const QString& face,
                          bool underline) {
    ByteWriter p;
    p.i16(height);
    p.i16(0); // width
    p.i16(0); // escapement
    p.i16(0); // orientation
    p.i16(weight);
    p.u8(italic ? 1 : 0);
    p.u8(underline ? 1 : 0);
    p.u8(0); // strike-out
    p.u8(0); // ANSI charset
    p.u32(0);
    p.bytes(face.toLatin1());
    p.u8(0);
    record(0x02FB, p.data());
    return allocate();
}

// Parameters of this format go in reverse order, y before x and height before width. The drawing
// calls below do the same.
void WmfWriter::setWindowOrgExt(QPoint origin, QSize extent) {
    record(0x020B, {origin.y(), origin.x()});
    record(0x020C, {extent.height(), extent.width()});
}

void WmfWriter::setTextColor(QRgb color) {
    const std::uint32_t c = ColorRef(color);
    record(0x0209, {int(c & 0xFFFF), int(c >> 16)});
}

void WmfWriter::setBkColor(QRgb color) {
    const std::uint32_t c = ColorRef(color);
    record(0x0201, {int(c & 0xFFFF), int(c >> 16)});
}

void WmfWriter::rectangle(QRect r) {
    // QRect right() and bottom() are inclusive, so 1 is added to get the exclusive edges:
    // QRect(250, 125, 500, 250) gives left 250, top 125, right 750 and bottom 375.
    record(0x041B, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});
}

void WmfWriter::ellipse(QRect r) {
    record(0x0418, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});
}

// The end point comes first and the bounding box last, the reverse of EmfWriter::pie.
void WmfWriter::pie(QRect box, QPoint start, QPoint end) {
    record(0x081A, {end.y(), end.x(), start.y(), start.x(), box.bottom() + 1, box.right() + 1,
                    box.top(), box.left()});
}

void WmfWriter::polygon(const QVector<QPoint>& points) {
    ByteWriter p;
    p.i16(static_cast<int>(points.size()));
    for (const QPoint& pt : points) {
        p.i16(pt.x());
        p.i16(pt.y());
    }
    record(0x0324, p.data());
}

void WmfWriter::polyline(const QVector<QPoint>& points) {
    ByteWriter p;
    p.i16(static_cast<int>(points.size()));
    for (const QPoint& pt : points) {
        p.i16(pt.x());
        p.i16(pt.y());
    }
    record(0x0325, p.data());
}

// Writes the polygon count, then all per-polygon point counts, then every point in order, with no
// total point count.
void WmfWriter::polyPolygon(const std::vector<QVector<QPoint>>& polygons) {
    ByteWriter p;
    p.i16(static_cast<int>(polygons.size()));
    for (const auto& poly : polygons)
        p.i16(static_cast<int>(poly.size()));
    for (const auto& poly : polygons) {
        for (const QPoint& pt : poly) {
            p.i16(pt.x());
            p.i16(pt.y());
        }
    }
    record(0x0538, p.data());
}

// The byte count comes before the text, and the text is padded to an even length so the y and x
// words that follow stay word-aligned.
void WmfWriter::textOut(QPoint at, const QString& text) {
    ByteWriter p;
    const QByteArray bytes = text.toLatin1();
    p.i16(static_cast<int>(bytes.size()));
    p.bytes(bytes);
    p.padTo(2);
    p.i16(at.y());
    p.i16(at.x());
    record(0x0521, p.data());
}

// Fields are written as raster operation, colour usage, source height and width, source y and x
// (both 0), then destination height, width, top and left, followed by the whole bottom-up DIB.
void WmfWriter::stretchDib(QRect dest, const QImage& image) {
    ByteWriter p;
    p.u32(0x00CC0020); // SRCCOPY
    p.u16(0);          // DIB_RGB_COLORS
    p.i16(image.height());
    p.i16(image.width());
    p.i16(0);
    p.i16(0);
    p.i16(dest.height());
    p.i16(dest.width());
    p.i16(dest.top());
    p.i16(dest.left());
    p.bytes(Dib24(image));
    record(0x0F43, p.data());
}

// The optional 22-byte prefix comes first, then the 9-word header, the records and the 3-word end
// record.
QByteArray WmfWriter::finish() {
    ByteWriter file;
    if (placeable_) {
        ByteWriter head;
        // Key that marks the placeable prefix; tests refuse a file that holds this key alone.
        head.u32(0x9AC6CDD7);
        head.u16(0);
        head.i16(window_.left());
        head.i16(window_.top());
        head.i16(window_.right() + 1);
        head.i16(window_.bottom() + 1);
        head.u16(static_cast<std::uint16_t>(unitsPerInch_));
        head.u32(0);
        // XOR of the ten 16-bit words written so far, the first 20 bytes, stored as the last field
        // of the 22-byte prefix.
        std::uint16_t checksum = 0;
        for (int i = 0; i < 20; i += 2)
            checksum ^= static_cast<std::uint16_t>(std::uint8_t(head.data()[i]) |
                                                   (std::uint8_t(head.data()[i + 1]) << 8));
        head.u16(checksum);
        file.bytes(head.data());
    }
    // File size in words: 9 for the header, the record words, and 3 for the end record.
    const int words = 9 + records_.size() / 2 + 3;
    file.u16(1); // in memory
    // Header size in words. Tests change this byte, which follows the 22-byte prefix, to make the
    // header the wrong size.
    file.u16(9);
    file.u16(0x0300);
    file.u32(static_cast<std::uint32_t>(words));
    file.u16(static_cast<std::uint16_t>(objectCountOverride_ >= 0 ? objectCountOverride_
                                                                  : objectCount_));
    file.u32(0);
    file.u16(0);
    file.bytes(records_.data());
    // The end record is a 3-word record whose function is 0.
    file.u32(3); // end of file
    file.u16(0);
    return file.data();
}

// ---- Enhanced metafile ----

EmfWriter::EmfWriter(QRect window, QSize pixelSize) : pixelSize_(pixelSize) {
    // The mapping mode comes first, then the logical window, then the viewport: origin (0, 0) and
    // extent equal to the pixel size. The window is therefore stretched onto pixelSize on each
    // axis separately.
    record(17, {8}); // MM_ANISOTROPIC
    setWindowOrgExt(window.topLeft(), window.size());
    record(12, {0, 0});
    record(11, {pixelSize.width(), pixelSize.height()});
}

void EmfWriter::record(std::uint32_t type, std::initializer_list<int> values) {
    ByteWriter body;
    for (const int v : values)
        body.i32(v);
    record(type, body.data());
}

// Body is zero-padded to a multiple of 4 bytes, and the size field counts the 8-byte type and size
// header. raw() bypasses this method, so raw bytes are not added to recordCount_.
void EmfWriter::record(std::uint32_t type, const QByteArray& body) {
    QByteArray padded = body;
    while (padded.size() % 4)
        padded.append('\0');
    records_.u32(type);
    records_.u32(static_cast<std::uint32_t>(8 + padded.size()));
    records_.bytes(padded);
    ++recordCount_;
}

void EmfWriter::setWindowOrgExt(QPoint origin, QSize extent) {
    record(10, {origin.x(), origin.y()});
    record(9, {extent.width(), extent.height()});
}

void EmfWriter::setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
    ByteWriter b;
    for (const float v : {m11, m12, m21, m22, dx, dy})
        b.f32(v);
    record(35, b.data());
}

// Handles count up from 1 and are never reused; finish() declares nextHandle_ as the handle count
// unless setHandleCount overrides it.
int EmfWriter::createPen(int style, int width, QRgb color) {
    const int handle = nextHandle_++;
    record(38, {handle, style, width, 0, int(ColorRef(color))});
    return handle;
}

int EmfWriter::createBrush(int style, QRgb color) {
    const int handle = nextHandle_++;
    record(39, {handle, style, int(ColorRef(color)), 0});
    return handle;
}

// The face is stored as 32 UTF-16 units: longer names are cut to 32, shorter ones are filled with
// zeros.
int EmfWriter::createFont(int height, int weight, bool italic, const QString& face,
                          bool underline) {
    const int handle = nextHandle_++;
    ByteWriter b;
    b.i32(handle);
    b.i32(height);
    b.i32(0); // width
    b.i32(0); // escapement
    b.i32(0); // orientation
    b.i32(weight);
    b.u8(italic ? 1 : 0);
    b.u8(underline ? 1 : 0);
    b.u8(0); // strike-out
    b.u8(1); // DEFAULT_CHARSET
    b.u32(0);
    for (int i = 0; i < 32; ++i)
        b.u16(i < face.size() ? face[i].unicode() : 0);
    record(82, b.data());
    return handle;
}

void EmfWriter::setTextColor(QRgb color) {
    record(24, {int(ColorRef(color))});
}

void EmfWriter::setBkColor(QRgb color) {
    record(25, {int(ColorRef(color))});
}

void EmfWriter::rectangle(QRect r) {
    record(43, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void EmfWriter::ellipse(QRect r) {
    record(42, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
}

void EmfWriter::pie(QRect box, QPoint start, QPoint end) {
    record(47, {box.left(), box.top(), box.right() + 1, box.bottom() + 1, start.x(), start.y(),
                end.x(), end.y()});
}

namespace {

// Writes points as 16-bit pairs, the compact point form these polygon records carry.
void Points16(ByteWriter& b, const QVector<QPoint>& points) {
    for (const QPoint& pt : points) {
        b.i16(pt.x());
        b.i16(pt.y());
    }
}

// Writes a zero bounds rectangle of four 32-bit values; the writers never compute real bounds.
void Bounds(ByteWriter& b) {
    for (int i = 0; i < 4; ++i)
        b.i32(0);
}

} // namespace

void EmfWriter::polygon(const QVector<QPoint>& points) {
    ByteWriter b;
    Bounds(b);
    b.u32(static_cast<std::uint32_t>(points.size()));
    Points16(b, points);
    record(86, b.data());
}

void EmfWriter::polyline(const QVector<QPoint>& points) {
    ByteWriter b;
    Bounds(b);
    b.u32(static_cast<std::uint32_t>(points.size()));
    Points16(b, points);
    record(87, b.data());
}

// Writes the polygon count, the total point count, each polygon's count, and then all points.
// Readers can check the total against the sum: two triangles give 2, 6, 3, 3.
void EmfWriter::polyPolygon(const std::vector<QVector<QPoint>>& polygons) {
    ByteWriter b;
    Bounds(b);
    b.u32(static_cast<std::uint32_t>(polygons.size()));
    std::uint32_t total = 0;
    for (const auto& poly : polygons)
        total += static_cast<std::uint32_t>(poly.size());
    b.u32(total);
    for (const auto& poly : polygons)
        b.u32(static_cast<std::uint32_t>(poly.size()));
    for (const auto& poly : polygons)
        Points16(b, poly);
    record(91, b.data());
}

void EmfWriter::textOut(QPoint at, const QString& text) {
    ByteWriter b;
    Bounds(b);
    b.u32(1); // GM_COMPATIBLE
    b.f32(0); // x scale
    b.f32(0); // y scale
    b.i32(at.x());
    b.i32(at.y());
    b.u32(static_cast<std::uint32_t>(text.size()));
    // The string offset counts from the start of the record: an 8-byte record header plus 68 bytes
    // of fields before the text gives 76.
    b.u32(76); // the string follows the fixed part of the record
    b.u32(0);  // options
    Bounds(b); // rectangle
    b.u32(0);  // no spacing array
    for (const QChar c : text)
        b.u16(c.unicode());
    record(84, b.data());
}

// Offsets count from the start of the record: 8 header bytes plus 72 bytes of fields gives 80 for
// the 40-byte info header, so the pixel bits start at 120. Their size is the DIB length minus that
// header.
void EmfWriter::stretchDib(QRect dest, const QImage& image) {
    const QByteArray dib = Dib24(image);
    ByteWriter b;
    Bounds(b);
    b.i32(dest.left());
    b.i32(dest.top());
    b.i32(0);
    b.i32(0);
    b.i32(image.width());
    b.i32(image.height());
    b.u32(80); // header follows the fixed part
    b.u32(40);
    b.u32(120); // then the bits
    b.u32(static_cast<std::uint32_t>(dib.size() - 40));
    b.u32(0); // DIB_RGB_COLORS
    b.u32(0x00CC0020);
    b.i32(dest.width());
    b.i32(dest.height());
    b.bytes(dib);
    record(81, b.data());
}

// The end record is 20 bytes: type, size, no palette entries, palette offset 16, and the size
// repeated at its end.
QByteArray EmfWriter::finish() {
    ByteWriter eof;
    eof.u32(14);
    eof.u32(20);
    eof.u32(0);
    eof.u32(16);
    eof.u32(20);

    ByteWriter file;
    // Converts pixels at 96 dpi into 0.01 mm units: 200 pixels give 200 * 2540 / 96 = 5291.67,
    // rounded to 5292.
    const int frameW = static_cast<int>(std::lround(pixelSize_.width() * 2540.0 / 96));
    const int frameH = static_cast<int>(std::lround(pixelSize_.height() * 2540.0 / 96));
    file.u32(1);
    file.u32(88);
    file.i32(0); // bounds, device pixels
    file.i32(0);
    // Bounds are inclusive device pixels, so a width of 200 ends at 199.
    file.i32(pixelSize_.width() - 1);
    file.i32(pixelSize_.height() - 1);
    file.i32(0); // frame, 0.01 mm
    file.i32(0);
    file.i32(frameW);
    file.i32(frameH);
    file.u32(0x464D4520);
    file.u32(0x10000);
    // Total bytes are the 88-byte header, the records and the 20-byte end record; the record count
    // adds the header and end records to those counted.
    file.u32(static_cast<std::uint32_t>(88 + records_.size() + eof.size()));
    file.u32(static_cast<std::uint32_t>(recordCount_ + 2));
    file.u16(
        static_cast<std::uint16_t>(handleCountOverride_ >= 0 ? handleCountOverride_ : nextHandle_));
    file.u16(0);
    file.u32(0); // description
    file.u32(0);
    file.u32(0);   // palette entries
    // 960 pixels over 254 mm is 960 / 10 inches, which makes a 96 dpi reference device.
    file.i32(960); // a 96 dpi reference device
    file.i32(960);
    file.i32(254);
    file.i32(254);
    file.bytes(records_.data());
    file.bytes(eof.data());
    return file.data();
}

} // namespace ov::test
