/*
 * Checks how a colour dialog's integer, with red in the low byte, green above it and blue above
 * that, becomes the hex caption-colour string, and the round trip between that integer and QColor.
 * A blue component outside one byte is expected to give one complaint, and the odd string is still
 * kept.
 */
#include "CaptionColor.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

using ovshell::CaptionColorFromDialog;

TEST(CaptionColor, DialogValueToTheColourString) {
    const struct {
        ovshell::DialogColor c;
        const char* rrggbb;
    } cases[] = {
        {255, "FF0000"},                     // pure red sits in the low byte
        {10 | 11 << 8 | 12 << 16, "0A0B0C"}, // each component zero-padded
        {0, "000000"},                       // a cancelled dialog: black
        {0xFFFFFF, "FFFFFF"},                // white
        {0xFF0000, "0000FF"},                // pure blue sits in the high byte
        {0x00FF00, "00FF00"},
    };
    for (const auto& c : cases) {
        const auto t = CaptionColorFromDialog(c.c);
        EXPECT_EQ(t.captionColor, c.rrggbb) << c.c;
        EXPECT_TRUE(t.complaints.isEmpty()) << c.c;
    }
}

TEST(CaptionColor, BlueBeyondOneByteIsComplainedAboutAndKept) {
    // 0x0A0B0C alone gives red 0C and green 0B. The extra bit makes blue 0x10A, which is 266, so
    // the string ends in 10A and the complaint names 266.
    const auto t = CaptionColorFromDialog(0x01000000 | 0x0A0B0C);
    EXPECT_EQ(t.captionColor, "0C0B10A");
    ASSERT_EQ(t.complaints.size(), 1);
    EXPECT_EQ(t.complaints[0],
              "Assertion Falure:\rColorComponentValue < 0 or > 255.  Invalid value of: 266");
}

TEST(CaptionColor, NegativeBlueShowsWithoutTheBlank) {
    // -65536 leaves red and green at zero while blue comes out as -1. The expected string prints
    // it as FFFFFFFF, and the complaint shows it with no space before it.
    const auto t = CaptionColorFromDialog(-65536);
    ASSERT_EQ(t.complaints.size(), 1);
    EXPECT_TRUE(t.complaints[0].endsWith("Invalid value of:-1"));
    EXPECT_EQ(t.captionColor, "0000FFFFFFFF");
}

TEST(CaptionColor, QColorRoundTrip) {
    // 10 + 11 × 256 + 12 × 65536 = 789258; red alone stays in the low byte.
    EXPECT_EQ(ovshell::DialogColorFromQColor(QColor(10, 11, 12)), 789258);
    EXPECT_EQ(ovshell::DialogColorFromQColor(QColor(255, 0, 0)), 255);
    EXPECT_EQ(ovshell::DialogColorFromQColor(QColor()), 0); // cancelled
    EXPECT_EQ(ovshell::QColorFromDialogColor(789258), QColor(10, 11, 12));
    EXPECT_EQ(ovshell::QColorFromDialogColor(16777215), QColor(Qt::white));
    // The top byte set here is expected to be ignored, which leaves pure red.
    EXPECT_EQ(ovshell::QColorFromDialogColor(0x7F000000 | 255), QColor(255, 0, 0));
}

} // namespace
