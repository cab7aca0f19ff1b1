/*
 * Turns the rate slider's half seconds into the broadcast interval, the frame timer's interval and
 * the shown text. It also converts number texts to 16-bit integers, rounding halves to even.
 */
#include "broadcast/BroadcastRate.h"

#include <cmath>
#include <limits>

namespace ov {

BroadcastRate RateFromSlider(int sliderValue) {
    BroadcastRate rate{};
    // Slider 3 gives 1500 ms; slider 0 gives 0 ms, which is raised to the 50 ms floor.
    rate.interval_ms = sliderValue / 2.0 * 1000.0;
    if (rate.interval_ms < kMinBroadcastInterval_ms)
        rate.interval_ms = kMinBroadcastInterval_ms;
    rate.timerInterval_ms = static_cast<int>(std::nearbyint(rate.interval_ms));
    // Up to 15 significant digits with no trailing zeros: 1500 ms shows as "1.5" and 50 ms as
    // "0.05".
    rate.text = QString::number(rate.interval_ms / 1000.0, 'g', 15);
    return rate;
}

std::optional<short> ToInt16RoundHalfEven(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return ToInt16RoundHalfEven(value);
}

std::optional<short> ToInt16RoundHalfEven(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    // The range is checked after rounding, so 32767.4 gives 32767, but 32767.5 rounds to 32768 and
    // is rejected.
    if (rounded < std::numeric_limits<short>::min() || rounded > std::numeric_limits<short>::max())
        return std::nullopt;
    return static_cast<short>(rounded);
}

} // namespace ov
