#pragma once

#include <cstdint>
#include <string_view>

class QColor;

namespace ov {

// 0x00BBGGRR: red in the lowest byte. Values from 0x80000000 up name system colours.
using Color = std::uint32_t;

constexpr Color kSystemColorFlag = 0x80000000u;
constexpr Color kWindowColor = 0x80000005u;     // system window background
constexpr Color kWindowTextColor = 0x80000008u; // system window text

// Parses RRGGBB hexadecimal text (blanks around it ignored, any case, no prefix).
// Only the last six digits count; shorter texts count from the right; empty gives black.
// Throws EInvalidColorString for any other character.
Color ColorStringToColor(std::string_view text);

// The colour to paint with: system colour codes resolve to the current system colour.
QColor ResolveColor(Color color);

} // namespace ov
