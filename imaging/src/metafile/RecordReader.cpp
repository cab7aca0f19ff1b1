/*
 * Reads little-endian values from a byte span, and every read goes through need, which checks the
 * remaining length, advances the position and throws through Damaged when the span is too short.
 * ReadBudget counts records and points across one file and throws once either limit is passed.
 */
#include "metafile/RecordReader.h"

#include "core/OvErrors.h"

#include <cstring>
#include <string>

namespace ov::metafile {

void Damaged(const char* what) {
    throw EPictureFile(std::string("Damaged metafile: ") + what);
}

// Returns a pointer to the next n bytes and moves past them. When it throws, the position is left
// as it was.
const char* ByteReader::need(std::size_t n) {
    if (n > remaining())
        Damaged("record data ends early");
    const char* at = data_ + pos_;
    pos_ += n;
    return at;
}

std::uint8_t ByteReader::u8() {
    return static_cast<std::uint8_t>(*need(1));
}

std::uint16_t ByteReader::u16() {
    const auto* p = reinterpret_cast<const unsigned char*>(need(2));
    // The low byte comes first, so the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ByteReader::u32() {
    const auto* p = reinterpret_cast<const unsigned char*>(need(4));
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

float ByteReader::f32() {
    const std::uint32_t bits = u32();
    float value;
    // memcpy reinterprets the 32 bits as a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray ByteReader::bytes(std::size_t n) {
    const char* at = need(n);
    return QByteArray(at, static_cast<qsizetype>(n));
}

void ByteReader::skip(std::size_t n) {
    need(n);
}

ByteReader ByteReader::span(std::size_t offset, std::size_t length) const {
    // The check is written so that offset plus length cannot wrap. The offset counts from the
    // start of this span, not from the current position.
    if (offset > size_ || length > size_ - offset)
        Damaged("offset outside its record");
    return ByteReader(data_ + offset, length);
}

std::size_t ByteReader::fits(std::uint64_t count, std::size_t itemSize) const {
    // Dividing rather than multiplying keeps count times itemSize from overflowing. With 10 bytes
    // left and 4-byte items, a count of 2 passes and 3 throws. An itemSize of 0 accepts any count.
    if (itemSize != 0 && count > remaining() / itemSize)
        Damaged("count larger than its record");
    return static_cast<std::size_t>(count);
}

void ReadBudget::record() {
    if (++records_ > kMaxRecords)
        Damaged("too many records");
}

void ReadBudget::points(std::uint64_t count) {
    // points_ never exceeds kMaxPoints, so this subtraction stays non-negative and avoids an
    // overflowing sum.
    if (count > static_cast<std::uint64_t>(kMaxPoints - points_))
        Damaged("too many points");
    points_ += static_cast<std::int64_t>(count);
}

} // namespace ov::metafile
