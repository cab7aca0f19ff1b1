#pragma once

// IPv4 addresses written the one way this server writes and accepts them: four numbers from 0 to
// 255 in decimal without leading zeros, joined by dots ("192.0.2.7"; not "192.0.2.07", "0x7f.1"
// or "127.1").

#include <QtGlobal>

#include <optional>

#include <QByteArrayView>
#include <QStringView>

namespace ov {

namespace dotted_quad {
inline char16_t CodeAt(QStringView text, qsizetype at) {
    return text[at].unicode();
}
inline char16_t CodeAt(QByteArrayView text, qsizetype at) {
    return static_cast<unsigned char>(text[at]);
}
} // namespace dotted_quad

// The address as a number (first part in the top byte), or nothing when `text` is not written
// that way. `Text` is a QStringView or a QByteArrayView.
template <class Text> std::optional<quint32> ReadDottedQuad(Text text) {
    using dotted_quad::CodeAt;
    quint32 value = 0;
    qsizetype at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || CodeAt(text, at) != u'.')
                return std::nullopt;
            ++at;
        }
        const qsizetype first = at;
        quint32 number = 0;
        for (; at < text.size() && at - first < 4; ++at) {
            const auto c = CodeAt(text, at);
            if (c < u'0' || c > u'9')
                break;
            number = number * 10 + static_cast<quint32>(c - u'0');
        }
        const qsizetype digits = at - first;
        if (digits < 1 || digits > 3 || (digits > 1 && CodeAt(text, first) == u'0') || number > 255)
            return std::nullopt;
        value = value << 8 | number;
    }
    if (at != text.size())
        return std::nullopt;
    return value;
}

} // namespace ov
