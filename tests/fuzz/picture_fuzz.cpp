// Feeds arbitrary bytes to every picture decoder. Refusing with EPictureFile is the expected
// outcome for most inputs; anything else (a crash, a sanitizer report, another exception)
// is a fault.

#include "codecs/Codecs.h"
#include "core/OvErrors.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

// Decoding a JPEG whose header asks for millions of pixels says nothing new and slows the
// fuzzer down; the size checks themselves are exercised by ReadJpegHeader.
constexpr long long kMaxDecodedJpegPixels = 4'000'000;

template <typename Decode> void Try(Decode decode, const QByteArray& data) {
    try {
        decode(data);
    } catch (const ov::EPictureFile&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Try(ov::DecodeBmp, bytes);
    Try(ov::DecodeDib, bytes);
    Try(ov::DecodeIcon, bytes);
    Try(
        [](const QByteArray& file) {
            const ov::JpegHeader header = ov::ReadJpegHeader(file);
            if (static_cast<long long>(header.width) * header.height <= kMaxDecodedJpegPixels) {
                ov::DecodeJpeg(file);
            }
        },
        bytes);
    return 0;
}
