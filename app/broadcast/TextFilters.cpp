#include "broadcast/TextFilters.h"

namespace ov {

QString FilterNumber(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const bool removed = (code >= 32 && code <= 45) || code == 47 || code >= 58;
        if (!removed)
            kept.append(c);
    }
    return kept;
}

} // namespace ov
