/*
 * Checks how a slider position becomes a broadcast interval, timer period and seconds text, and
 * how text is turned into a 16-bit whole number, rounding halves to even and refusing what does
 * not parse or fit.
 */
#include "broadcast/BroadcastRate.h"

#include <gtest/gtest.h>

namespace {

struct RateCase {
    int slider;
    double interval_ms;
    int timer_ms;
    const char* text;
};

// From slider 1 upward each step adds 500 ms (5 gives 2500, 120 gives 60000), while 0 gives 50 ms;
// the text is the interval in seconds.
TEST(BroadcastRate, SliderTable) {
    const RateCase cases[] = {
        {0, 50, 50, "0.05"},  {1, 500, 500, "0.5"},   {2, 1000, 1000, "1"},
        {4, 2000, 2000, "2"}, {5, 2500, 2500, "2.5"}, {120, 60000, 60000, "60"},
    };
    for (const auto& c : cases) {
        const ov::BroadcastRate rate = ov::RateFromSlider(c.slider);
        EXPECT_DOUBLE_EQ(rate.interval_ms, c.interval_ms) << c.slider;
        EXPECT_EQ(rate.timerInterval_ms, c.timer_ms) << c.slider;
        EXPECT_EQ(rate.text, QString(c.text)) << c.slider;
    }
}

TEST(BroadcastRate, TextToInt16RoundsHalvesToEven) {
    const std::pair<const char*, short> cases[] = {
        {"2.5", 2}, {"3.5", 4},   {"0.5", 0},       {"1.5", 2},  {"1", 1},
        {" 7 ", 7}, {"-2.5", -2}, {"32767", 32767}, {"0.05", 0},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = ov::ToInt16RoundHalfEven(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(*value, expected) << text;
    }
}

// Refused text includes a comma as the decimal point, values past the short range either way, and
// nan and inf.
TEST(BroadcastRate, TextThatIsNoInt16IsRefused) {
    for (const char* text : {"", "abc", "2,5", "40000", "-40000", "nan", "inf"})
        EXPECT_FALSE(ov::ToInt16RoundHalfEven(text).has_value()) << text;
}

} // namespace
