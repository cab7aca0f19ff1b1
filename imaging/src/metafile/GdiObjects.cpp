/*
 * Converts metafile colour references and 8-bit text to Qt types, builds the stock pens, brushes
 * and fonts, and keeps the object table. In the table, add takes the lowest freed index or
 * appends, while put fills a named slot. free_ records released or skipped indices for add to
 * reuse. An index at or past capacity_ is reported through Damaged.
 */
#include "metafile/GdiObjects.h"

#include "metafile/RecordReader.h"

namespace ov::metafile {

QColor ColorFromRef(std::uint32_t colorRef) {
    // Red is the low byte, then green, then blue, and the top byte is ignored: 0x00FF8000 gives
    // red 0x00, green 0x80, blue 0xFF.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

QString AnsiText(const QByteArray& bytes) {
    // Windows-1252 differs from Latin-1 only in 0x80..0x9F.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The first NUL ends the text, so bytes after it are dropped.
        if (byte == 0)
            break;
        // Bytes 0x80..0x9F index kHigh by byte - 0x80 (0x85 reads kHigh[5]); every other byte
        // keeps its own code point.
        text += QChar(byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t(byte));
    }
    return text;
}

std::optional<GdiObject> StockObject(std::uint32_t index) {
    auto brush = [](QColor color) { return GdiObject(LogBrush{BS_SOLID, color, {}}); };
    auto pen = [](std::uint32_t style, QColor color) { return GdiObject(LogPen{style, 0, color}); };
    // Masking off the flag makes an index with or without it select the same object; 9, 15 and
    // anything above 17 give nullopt.
    switch (index & ~kStockObjectFlag) {
    case 0:
        return brush(Qt::white);
    case 1:
        return brush(QColor(0xC0, 0xC0, 0xC0));
    case 2:
        return brush(QColor(0x80, 0x80, 0x80));
    case 3:
        return brush(QColor(0x40, 0x40, 0x40));
    case 4:
        return brush(Qt::black);
    case 5:
        return GdiObject(LogBrush{BS_NULL, Qt::black, {}});
    case 6:
        return pen(PS_SOLID, Qt::white);
    case 7:
        return pen(PS_SOLID, Qt::black);
    case 8:
        return pen(PS_NULL, Qt::black);
    case 10: // OEM_FIXED_FONT
    case 11: // ANSI_FIXED_FONT
    case 16: // SYSTEM_FIXED_FONT
        return GdiObject(LogFont{.height = 16, .face = QStringLiteral("Monospace")});
    case 12: // ANSI_VAR_FONT
    case 13: // SYSTEM_FONT
    case 14: // DEVICE_DEFAULT_FONT
    case 17: // DEFAULT_GUI_FONT
        return GdiObject(LogFont{.height = 16, .face = QStringLiteral("Sans Serif")});
    default:
        return std::nullopt;
    }
}

void ObjectTable::check(std::uint32_t index) const {
    if (index >= capacity_)
        Damaged("object index out of range");
}

void ObjectTable::add(GdiObject object) {
    std::uint32_t index;
    if (!free_.empty()) {
        // free_ is ordered, so begin() is the lowest free index.
        index = *free_.begin();
        free_.erase(free_.begin());
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        if (index >= capacity_)
            Damaged("more objects than the header declares");
        slots_.emplace_back();
    }
    slots_[index] = std::move(object);
}

void ObjectTable::put(std::uint32_t index, GdiObject object) {
    check(index);
    // Slots skipped over become free, so a later add fills them first: with size 2, put(5) frees
    // 2, 3 and 4.
    while (slots_.size() <= index) {
        free_.insert(static_cast<std::uint32_t>(slots_.size()));
        slots_.emplace_back();
    }
    // The slot may have been free before, so it leaves free_.
    free_.erase(index);
    slots_[index] = std::move(object);
}

const GdiObject* ObjectTable::find(std::uint32_t index) const {
    check(index);
    // An in-range slot that was never filled or was removed yields nullptr.
    if (index >= slots_.size() || !slots_[index])
        return nullptr;
    return &*slots_[index];
}

void ObjectTable::remove(std::uint32_t index) {
    check(index);
    if (index >= slots_.size() || !slots_[index])
        return;
    slots_[index].reset();
    free_.insert(index);
}

} // namespace ov::metafile
