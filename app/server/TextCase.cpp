#include "server/TextCase.h"

#include <QString>

namespace ov {

bool IsAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool LowerCasedEquals(QStringView text, QStringView word) {
    if (IsAscii(text) && IsAscii(word))
        return text.compare(word, Qt::CaseInsensitive) == 0;
    return text.toString().toLower() == word.toString().toLower();
}

bool LowerCasedContains(QStringView text, QStringView needle) {
    if (IsAscii(text) && IsAscii(needle))
        return text.contains(needle, Qt::CaseInsensitive);
    return text.toString().toLower().contains(needle.toString().toLower());
}

} // namespace ov
