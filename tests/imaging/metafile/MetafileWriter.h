#pragma once

// Test-side writers for small metafiles: the same drawing calls written as a placeable
// Windows metafile or as an enhanced metafile, plus raw records for damaged files.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <vector>

namespace ov::test {

class ByteWriter {
public:
    void u8(std::uint8_t v) { data_.append(char(v)); }
    void u16(std::uint16_t v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void i16(int v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v);
    void bytes(const QByteArray& b) { data_.append(b); }
    void padTo(int multiple) {
        while (data_.size() % multiple)
            u8(0);
    }
    const QByteArray& data() const { return data_; }
    int size() const { return static_cast<int>(data_.size()); }

private:
    QByteArray data_;
};

std::uint32_t ColorRef(QRgb rgb);
// A 24-bit DIB (BITMAPINFOHEADER then rows) of image, bottom row first unless topDown.
QByteArray Dib24(const QImage& image, bool topDown = false);

// Drawing calls in logical units, inside a window of logical units that maps onto a picture
// of pixelSize pixels. Object handles are returned as the file will number them.
class MetafileWriter {
public:
    virtual ~MetafileWriter() = default;

    virtual int createPen(int style, int width, QRgb color) = 0;
    virtual int createBrush(int style, QRgb color) = 0;
    virtual int createFont(int height, int weight, bool italic, const QString& face,
                           bool underline = false) = 0;
    virtual void select(int handle) = 0;
    virtual void deleteObject(int handle) = 0;
    virtual void saveDC() = 0;
    virtual void restoreDC(int which) = 0;
    virtual void setWindowOrgExt(QPoint origin, QSize extent) = 0;
    virtual void setTextColor(QRgb color) = 0;
    virtual void setBkColor(QRgb color) = 0;
    virtual void setBkMode(int mode) = 0;
    virtual void setTextAlign(int align) = 0;
    virtual void setPolyFillMode(int mode) = 0;
    virtual void intersectClipRect(QRect r) = 0;
    virtual void moveTo(QPoint p) = 0;
    virtual void lineTo(QPoint p) = 0;
    virtual void rectangle(QRect r) = 0;
    virtual void ellipse(QRect r) = 0;
    virtual void pie(QRect box, QPoint start, QPoint end) = 0;
    virtual void polygon(const QVector<QPoint>& points) = 0;
    virtual void polyline(const QVector<QPoint>& points) = 0;
    virtual void polyPolygon(const std::vector<QVector<QPoint>>& polygons) = 0;
    virtual void textOut(QPoint at, const QString& text) = 0;
    virtual void stretchDib(QRect dest, const QImage& image) = 0;
    virtual QByteArray finish() = 0;

    // Fills the whole window white with a null pen, as most files begin.
    void whiteBackground(QRect window);
};

// Placeable Windows metafile whose bounding box is the window; unitsPerInch chosen by the
// caller makes the picture size.
class WmfWriter : public MetafileWriter {
public:
    WmfWriter(QRect window, int unitsPerInch, bool placeable = true);

    int createPen(int style, int width, QRgb color) override;
    int createBrush(int style, QRgb color) override;
    int createFont(int height, int weight, bool italic, const QString& face,
                   bool underline = false) override;
    void select(int handle) override { record(0x012D, {handle}); }
    void deleteObject(int handle) override;
    void saveDC() override { record(0x001E, {}); }
    void restoreDC(int which) override { record(0x0127, {which}); }
    void setWindowOrgExt(QPoint origin, QSize extent) override;
    void setTextColor(QRgb color) override;
    void setBkColor(QRgb color) override;
    void setBkMode(int mode) override { record(0x0102, {mode, 0}); }
    void setTextAlign(int align) override { record(0x012E, {align, 0}); }
    void setPolyFillMode(int mode) override { record(0x0106, {mode, 0}); }
    void intersectClipRect(QRect r) override {
        record(0x0416, {r.bottom() + 1, r.right() + 1, r.top(), r.left()});
    }
    void moveTo(QPoint p) override { record(0x0214, {p.y(), p.x()}); }
    void lineTo(QPoint p) override { record(0x0213, {p.y(), p.x()}); }
    void rectangle(QRect r) override;
    void ellipse(QRect r) override;
    void pie(QRect box, QPoint start, QPoint end) override;
    void polygon(const QVector<QPoint>& points) override;
    void polyline(const QVector<QPoint>& points) override;
    void polyPolygon(const std::vector<QVector<QPoint>>& polygons) override;
    void textOut(QPoint at, const QString& text) override;
    void stretchDib(QRect dest, const QImage& image) override;
    QByteArray finish() override;

    // A record of 16-bit parameters, or raw bytes as they stand (for damaged files).
    void record(std::uint16_t function, std::initializer_list<int> words);
    void record(std::uint16_t function, const QByteArray& params);
    void raw(const QByteArray& bytes) { records_.bytes(bytes); }
    // The header's object count (by default the most handles ever in use).
    void setObjectCount(int count) { objectCountOverride_ = count; }
    void setUnitsPerInch(int unitsPerInch) { unitsPerInch_ = unitsPerInch; }
    void setBoundingBox(QRect box) { window_ = box; }

private:
    int allocate();

    QRect window_;
    int unitsPerInch_;
    bool placeable_;
    ByteWriter records_;
    std::vector<bool> used_;
    int objectCount_ = 0;
    int objectCountOverride_ = -1;
};

// Enhanced metafile on a 96 dpi reference device; its frame is pixelSize pixels and the
// window maps onto it anisotropically.
class EmfWriter : public MetafileWriter {
public:
    EmfWriter(QRect window, QSize pixelSize);

    int createPen(int style, int width, QRgb color) override;
    int createBrush(int style, QRgb color) override;
    int createFont(int height, int weight, bool italic, const QString& face,
                   bool underline = false) override;
    void select(int handle) override { record(37, {handle}); }
    void deleteObject(int handle) override { record(40, {handle}); }
    void saveDC() override { record(33, {}); }
    void restoreDC(int which) override { record(34, {which}); }
    void setWindowOrgExt(QPoint origin, QSize extent) override;
    void setTextColor(QRgb color) override;
    void setBkColor(QRgb color) override;
    void setBkMode(int mode) override { record(18, {mode}); }
    void setTextAlign(int align) override { record(22, {align}); }
    void setPolyFillMode(int mode) override { record(19, {mode}); }
    void intersectClipRect(QRect r) override {
        record(30, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    void moveTo(QPoint p) override { record(27, {p.x(), p.y()}); }
    void lineTo(QPoint p) override { record(54, {p.x(), p.y()}); }
    void rectangle(QRect r) override;
    void ellipse(QRect r) override;
    void pie(QRect box, QPoint start, QPoint end) override;
    void polygon(const QVector<QPoint>& points) override;
    void polyline(const QVector<QPoint>& points) override;
    void polyPolygon(const std::vector<QVector<QPoint>>& polygons) override;
    void textOut(QPoint at, const QString& text) override;
    void stretchDib(QRect dest, const QImage& image) override;
    QByteArray finish() override;

    // A record of 32-bit values, or of a body as it stands; raw bytes for damaged files.
    void record(std::uint32_t type, std::initializer_list<int> values);
    void record(std::uint32_t type, const QByteArray& body);
    void raw(const QByteArray& bytes) { records_.bytes(bytes); }
    void setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
    void setHandleCount(int count) { handleCountOverride_ = count; }

private:
    QSize pixelSize_;
    ByteWriter records_;
    int recordCount_ = 0;
    int nextHandle_ = 1;
    int handleCountOverride_ = -1;
};

} // namespace ov::test
