#pragma once

#include <QString>

namespace ov {

// Keeps digits, "." and control characters: every character with a code from 32 to 45, 47, or
// 58 up is removed ("-4" gives "4", "a3" gives "3").
QString FilterNumber(const QString& text);

} // namespace ov
