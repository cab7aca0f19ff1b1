/*
 * Cleans the typed time-lapse count and keeps both its text and its number between 1 and 9.
 */
#include "broadcast/TextFilters.h"

namespace ov {

QString FilterNumber(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // For "a3.5", 'a' (97) is removed while '3', '.' (46) and '5' stay, giving "3.5".
        const bool removed = (code >= 32 && code <= 45) || code == 47 || code >= 58;
        if (!removed)
            kept.append(c);
    }
    return kept;
}

QString CheckedTimeLapseText(const QString& typed) {
    QString text = FilterNumber(typed);
    if (text.isEmpty())
        text = QStringLiteral("1");
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 1)
        text = QStringLiteral("1");
    else if (value > 9)
        text = QStringLiteral("9");
    return text;
}

int TimeLapseCount(double count) {
    // Written as a negated comparison so that NaN also gives 1.
    if (!(count >= 1))
        return 1;
    return count > 9 ? 9 : static_cast<int>(count);
}

} // namespace ov
