/*
 * Defines the identifier type used for classes, interfaces and libraries, and converts it to and
 * from its 38-character braced text form. Equality compares the fields one by one, so padding
 * bytes never matter. GuidToString writes upper-case hexadecimal through appendHex. GuidFromString
 * first checks the length, the braces and the dash positions. It then parses each field with
 * parseHex and rejects any character that is not hexadecimal.
 */
#pragma once

// Class, interface and library identifiers, with the registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr const IID& IID_NULL = GUID_NULL;

namespace ovguid_detail {

// Writes the low `digits` nibbles of value, most significant first, and drops any higher bits; for
// example, 0x2A with digits 4 gives "002A".
inline void appendHex(std::string& out, std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(value >> shift) & 0xF]);
}

// Accepts either case and returns nullopt for any other character. Callers pass two to eight
// digits, so the value cannot overflow.
inline std::optional<std::uint64_t> parseHex(std::string_view text) {
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace ovguid_detail

// "{9F05035F-C27C-4AE3-8DF8-3CC6E670624A}"
inline std::string GuidToString(const GUID& guid) {
    using ovguid_detail::appendHex;
    std::string out = "{";
    appendHex(out, guid.Data1, 8);
    out += '-';
    appendHex(out, guid.Data2, 4);
    out += '-';
    appendHex(out, guid.Data3, 4);
    out += '-';
    for (int i = 0; i < 8; ++i) {
        // The first two Data4 bytes form the fourth group and the other six form the fifth, as in
        // "8DF8-3CC6E670624A".
        if (i == 2)
            out += '-';
        appendHex(out, guid.Data4[i], 2);
    }
    out += '}';
    return out;
}

// Reads the text form (braces required, either case); nullopt for anything else.
inline std::optional<GUID> GuidFromString(std::string_view text) {
    using ovguid_detail::parseHex;
    // 38 is 32 hex digits plus 4 dashes plus 2 braces.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    auto d1 = parseHex(text.substr(1, 8));
    auto d2 = parseHex(text.substr(10, 4));
    auto d3 = parseHex(text.substr(15, 4));
    if (!d1 || !d2 || !d3)
        return std::nullopt;
    GUID guid{static_cast<std::uint32_t>(*d1),
              static_cast<std::uint16_t>(*d2),
              static_cast<std::uint16_t>(*d3),
              {}};
    for (int i = 0; i < 8; ++i) {
        // Maps byte i to its text offset, skipping the dash at 24: i=0 gives 20, i=1 gives 22, i=2
        // gives 25, and i=7 gives 35, which ends just before the '}' at 37.
        const std::size_t at = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
        auto byte = parseHex(text.substr(at, 2));
        if (!byte)
            return std::nullopt;
        guid.Data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return guid;
}
