/*
 * Compares texts case-insensitively, folding only A to Z when both sides are ASCII and falling
 * back to Qt's whole-text lower-casing otherwise.
 */
#include "server/TextCase.h"

#include <QString>

namespace ov {

namespace {

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Requires at + word.size() to lie within text; both callers check the lengths before calling it.
bool AsciiEqualsAt(QStringView text, qsizetype at, QStringView word) {
    for (qsizetype i = 0; i < word.size(); ++i)
        if (AsciiLower(text[at + i].unicode()) != AsciiLower(word[i].unicode()))
            return false;
    return true;
}

} // namespace

bool IsAscii(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool LowerCasedEquals(QStringView text, QStringView word) {
    if (IsAscii(text) && IsAscii(word))
        return text.size() == word.size() && AsciiEqualsAt(text, 0, word);
    return text.toString().toLower() == word.toString().toLower();
}

bool LowerCasedContains(QStringView text, QStringView needle) {
    if (IsAscii(text) && IsAscii(needle)) {
        // An empty needle matches at position 0, so the result is then true.
        for (qsizetype at = 0; at + needle.size() <= text.size(); ++at)
            if (AsciiEqualsAt(text, at, needle))
                return true;
        return false;
    }
    return text.toString().toLower().contains(needle.toString().toLower());
}

} // namespace ov
