#pragma once

#include <QString>

namespace ov {

// Keeps digits, "." and control characters: every character with a code from 32 to 45, 47, or
// 58 up is removed ("-4" gives "4", "a3" gives "3").
QString FilterNumber(const QString& text);

// The time-lapse field after Enter or leaving it: filtered as a number, then 1 to 9 ("12" gives
// "9", "" and "0" give "1"); a fractional count ("3.5") passes as it is.
QString CheckedTimeLapseText(const QString& typed);

// The number of time-lapse pictures kept for a count setting: 1 to 9, the whole part of a
// fractional count.
int TimeLapseCount(double count);

} // namespace ov
