#pragma once

// BSTR: the wide text of the COM boundary. A BSTR points at 16-bit characters preceded by a
// 32-bit byte count and followed by a 0 character; a null BSTR is the empty text. Both sides
// allocate and free with malloc/free through these inline functions, so a BSTR made in the
// library can be freed by the program and the other way round.
//
// Inside the library and the program text is 8-bit, one byte per character (Latin-1); the
// helpers below convert at the boundary.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

inline BSTR SysAllocStringLen(const OLECHAR* chars, std::uint32_t length) {
    if (length > (UINT32_MAX - sizeof(std::uint32_t) - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const std::uint32_t bytes = length * static_cast<std::uint32_t>(sizeof(OLECHAR));
    auto* block =
        static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    if (chars)
        std::memcpy(text, chars, bytes);
    else
        std::memset(text, 0, bytes);
    text[length] = 0;
    return text;
}

// Copies a 0-terminated text; null gives null.
inline BSTR SysAllocString(const OLECHAR* chars) {
    if (!chars)
        return nullptr;
    std::uint32_t length = 0;
    while (chars[length])
        ++length;
    return SysAllocStringLen(chars, length);
}

inline void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - sizeof(std::uint32_t));
}

// Number of characters (a null BSTR has none).
inline std::uint32_t SysStringLen(const OLECHAR* text) {
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - sizeof bytes, sizeof bytes);
    return bytes / static_cast<std::uint32_t>(sizeof(OLECHAR));
}

inline std::u16string_view BstrView(const OLECHAR* text) {
    return {text, SysStringLen(text)};
}

// Latin-1 bytes become the characters U+0000..U+00FF.
inline BSTR BstrFromLatin1(std::string_view text) {
    if (text.size() > UINT32_MAX / 4)
        return nullptr;
    BSTR result = SysAllocStringLen(nullptr, static_cast<std::uint32_t>(text.size()));
    if (!result)
        return nullptr;
    for (std::size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<unsigned char>(text[i]);
    return result;
}

// Characters above U+00FF have no 8-bit form and become '?'.
inline std::string Latin1FromBstr(const OLECHAR* text) {
    const std::u16string_view view = BstrView(text);
    std::string result(view.size(), '\0');
    for (std::size_t i = 0; i < view.size(); ++i)
        result[i] = view[i] <= 0xFF ? static_cast<char>(view[i]) : '?';
    return result;
}

// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view latin1) : s_(BstrFromLatin1(latin1)) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        std::swap(s_, other.s_);
        return *this;
    }
    ~Bstr() { SysFreeString(s_); }

    static Bstr attach(BSTR text) {
        Bstr result;
        result.s_ = text;
        return result;
    }
    BSTR detach() { return std::exchange(s_, nullptr); }
    BSTR get() const { return s_; }
    BSTR* put() {
        SysFreeString(std::exchange(s_, nullptr));
        return &s_;
    }
    std::uint32_t length() const { return SysStringLen(s_); }
    std::string latin1() const { return Latin1FromBstr(s_); }

private:
    BSTR s_ = nullptr;
};
