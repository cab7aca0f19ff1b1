#pragma once

// The drawing objects a metafile creates (pens, brushes, fonts) and the table that holds
// them between creation and deletion.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace ov::metafile {

// A colour as metafiles store it: 0x00BBGGRR.
QColor ColorFromRef(std::uint32_t colorRef);

// 8-bit text of a Windows metafile (Windows-1252, stopping at the first NUL).
QString AnsiText(const QByteArray& bytes);

enum PenStyle : std::uint32_t {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_STYLE_MASK = 0xF,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xF000,
};

enum BrushStyle : std::uint32_t {
    BS_SOLID = 0,
    BS_NULL = 1,
    BS_HATCHED = 2,
    BS_PATTERN = 3,
    BS_DIBPATTERN = 5,
    BS_DIBPATTERNPT = 6,
};

struct LogPen {
    std::uint32_t style = PS_SOLID;
    double width = 0; // logical units; 0 is one pixel of whatever device plays the file
    QColor color = Qt::black;
};

struct LogBrush {
    std::uint32_t style = BS_SOLID;
    QColor color = Qt::white;
    QImage pattern; // BS_PATTERN and BS_DIBPATTERN*, in device pixels
};

struct LogFont {
    double height = 0;     // logical units: < 0 character height, > 0 cell height, 0 default
    double escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 0;        // 0 default, 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charset = 0;
    QString face;
};

// Palettes and regions only need to hold their slot so that later indices stay right.
struct OtherObject {};

using GdiObject = std::variant<OtherObject, LogPen, LogBrush, LogFont>;

// The stock objects an enhanced metafile can select by index | 0x80000000.
std::optional<GdiObject> StockObject(std::uint32_t index);
constexpr std::uint32_t kStockObjectFlag = 0x80000000u;

// Slots 0..capacity-1. An index outside that range is damage (EPictureFile); an index
// inside it whose slot is empty is a no-op for the caller, as GDI ignores such a handle.
class ObjectTable {
public:
    explicit ObjectTable(std::uint32_t capacity) : capacity_(capacity) {}

    // Windows metafiles put a new object into the lowest free slot.
    void add(GdiObject object);
    // Enhanced metafiles name the slot.
    void put(std::uint32_t index, GdiObject object);
    const GdiObject* find(std::uint32_t index) const;
    void remove(std::uint32_t index);

private:
    void check(std::uint32_t index) const;

    std::uint32_t capacity_;
    std::vector<std::optional<GdiObject>> slots_;
    std::set<std::uint32_t> free_;
};

} // namespace ov::metafile
