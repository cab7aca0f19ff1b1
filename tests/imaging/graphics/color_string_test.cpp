/*
 * Checks ColorStringToColor. Hex text, trimmed of surrounding whitespace, is read from the right
 * as RRGGBB and returned with red in the low byte, so "FF8000" becomes 0x0080FF. Digits beyond six
 * are ignored, and empty or blank text gives 0. Any non-hex character raises EInvalidColorString
 * with a fixed message.
 */
#include "graphics/ColorString.h"
#include "core/OvErrors.h"

#include <gtest/gtest.h>

namespace {

struct ColorCase {
    const char* text;
    ov::Color expected;
};

class ColorStringCases : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorStringCases, ParsesRrggbbIntoLowRedValue) {
    EXPECT_EQ(ov::ColorStringToColor(GetParam().text), GetParam().expected);
}

// "12345678" and "345678" give the same value, because only the last six digits count.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorStringCases,
    ::testing::Values(ColorCase{"ff8000", 0x0080FF}, ColorCase{" FF8000 ", 0x0080FF},
                      ColorCase{"FF0000", 0x0000FF}, ColorCase{"0000ff", 0xFF0000},
                      ColorCase{"000000", 0}, ColorCase{"", 0}, ColorCase{"   ", 0},
                      ColorCase{"12345678", 0x785634}, ColorCase{"345678", 0x785634},
                      // shorter texts count from the right: FF is blue
                      ColorCase{"FF", 0xFF0000}, ColorCase{"0A0B0C", 0x0C0B0A},
                      ColorCase{"\tabcdef\n", 0xEFCDAB}));

TEST(ColorString, RefusesNonHexCharacters) {
    for (const char* bad : {"#ff8000", "ff80g0", "ff 800", "0x12"}) {
        try {
            ov::ColorStringToColor(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ov::EInvalidColorString& e) {
            EXPECT_STREQ(e.what(), "Invalid color string!") << bad;
        }
    }
}

} // namespace
