#pragma once

// Bounded little-endian reading of metafile data. Every read is checked against the end of
// the span it reads from, so a damaged size or offset can only ever end in EPictureFile.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace ov::metafile {

// Throws EPictureFile("Damaged metafile: <what>").
[[noreturn]] void Damaged(const char* what);

class ByteReader {
public:
    ByteReader(const char* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteReader(const QByteArray& data)
        : ByteReader(data.constData(), static_cast<std::size_t>(data.size())) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32();

    // A copy of the next n bytes.
    QByteArray bytes(std::size_t n);
    void skip(std::size_t n);

    std::size_t size() const { return size_; }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

    // A reader over length bytes from offset (counted from the start of this span).
    ByteReader span(std::size_t offset, std::size_t length) const;
    // Checks that count items of itemSize bytes each are left, and returns count: counts
    // read from the data pass through here before anything is sized from them.
    std::size_t fits(std::uint64_t count, std::size_t itemSize) const;

private:
    const char* need(std::size_t n);

    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Whole-file limits: a metafile needing more is refused instead of being played, so a
// crafted file cannot keep the reader busy or make it build an enormous recording.
class ReadBudget {
public:
    static constexpr std::int64_t kMaxRecords = 1'000'000;
    static constexpr std::int64_t kMaxPoints = 10'000'000;

    void record();
    void points(std::uint64_t count);

private:
    std::int64_t records_ = 0;
    std::int64_t points_ = 0;
};

} // namespace ov::metafile
