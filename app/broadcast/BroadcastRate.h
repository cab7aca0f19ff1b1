#pragma once

// The rate slider counts half seconds (0 to 120); the frame timer never runs faster than
// every 50 ms.

#include <QString>

#include <optional>

namespace ov {

constexpr int kRateSliderMax = 120;
constexpr double kMinBroadcastInterval_ms = 50;

struct BroadcastRate {
    double interval_ms;   // BroadcastInterval
    int timerInterval_ms; // the frame timer's interval
    QString text;         // txtBroadcastRate: seconds, no trailing zeros
};

BroadcastRate RateFromSlider(int sliderValue);

// A number text converted to a 16-bit integer, halves going to the even neighbour
// ("2.5" -> 2, "3.5" -> 4). Empty when the text is no number or out of the 16-bit range.
std::optional<short> ToInt16RoundHalfEven(const QString& text);
// The same for a number: empty when it is not finite or out of the 16-bit range.
std::optional<short> ToInt16RoundHalfEven(double value);

} // namespace ov
