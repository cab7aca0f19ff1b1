/*
 * Turns the 22 characters of a fixed table into percent escapes and back, for byte arrays and
 * strings alike, and picks parameters out of query or form text. EncodeText and DecodeText are
 * templates over QByteArray and QString. They reach characters through the CodeOf and AppendAscii
 * overloads and look up the one table. ForEachPair splits text into pieces for GetParameter and
 * HasParameterNamed. FormDecode works apart from the table: it turns '+' into a space and any
 * two-hex-digit escape into its byte.
 */
#include "net/UrlCodec.h"

#include <array>
#include <optional>
#include <utility>

namespace ov {

namespace {

constexpr int kMaxPairs = 1000;

// The table in the encoder's order; the decoder recognises the same 22 escapes.
constexpr std::array<std::pair<char, const char*>, 22> kCodecTable{{
    {'"', "%22"},  {' ', "%20"}, {'#', "%23"},  {'$', "%24"},  {'%', "%25"}, {'&', "%26"},
    {'\'', "%27"}, {'(', "%28"}, {')', "%29"},  {'+', "%2B"},  {',', "%2C"}, {'/', "%2F"},
    {'<', "%3C"},  {'>', "%3E"}, {'=', "%3D"},  {'?', "%3F"},  {'.', "%2E"}, {'!', "%21"},
    {':', "%3A"},  {';', "%3B"}, {'\n', "%0A"}, {'\r', "%0D"},
}};

// Going through unsigned char makes a byte above 127 give a code from 128 to 255, the same code as
// the matching Latin-1 QChar.
char16_t CodeOf(char c) {
    return static_cast<unsigned char>(c);
}
char16_t CodeOf(QChar c) {
    return c.unicode();
}

void AppendAscii(QByteArray& out, const char* text) {
    out.append(text);
}
void AppendAscii(QString& out, const char* text) {
    out.append(QLatin1StringView(text));
}
void AppendAscii(QByteArray& out, char c) {
    out.append(c);
}
void AppendAscii(QString& out, char c) {
    out.append(QLatin1Char(c));
}

const char* EscapeOf(char16_t code) {
    for (const auto& [character, escape] : kCodecTable)
        if (code == CodeOf(character))
            return escape;
    return nullptr;
}

// The character that the three characters at `text[i]` stand for, when they are one of the
// table's escapes exactly as written there.
template <typename Text> std::optional<char> DecodedAt(const Text& text, qsizetype i) {
    // An escape needs all three characters, so a "%2" at the end of the text is copied as it is.
    if (i + 2 >= text.size() || CodeOf(text[i]) != u'%')
        return std::nullopt;
    for (const auto& [character, escape] : kCodecTable)
        if (CodeOf(text[i + 1]) == CodeOf(escape[1]) && CodeOf(text[i + 2]) == CodeOf(escape[2]))
            return character;
    return std::nullopt;
}

template <typename Text> Text EncodeText(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (const auto c : text) {
        if (const char* escape = EscapeOf(CodeOf(c)))
            AppendAscii(out, escape);
        else
            out.append(c);
    }
    return out;
}

template <typename Text> Text DecodeText(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Decoding takes one pass: "%2520" gives "%20", since the decoded '%' is not looked at
        // again.
        if (const auto decoded = DecodedAt(text, i)) {
            AppendAscii(out, *decoded);
            i += 3;
        } else {
            out.append(text[i]);
            ++i;
        }
    }
    return out;
}

QByteArray TrimSpaces(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    return text.mid(begin, end - begin);
}

// The pairs of the text in order: pieces between "&" while the rest holds an "=", the last piece
// trimmed of spaces. A final piece without "=" is dropped.
template <typename Visit> void ForEachPair(const QByteArray& text, Visit&& visit) {
    QByteArrayView rest(text);
    // A leading '?' and then one leading '&' are skipped, so "?&a=1" starts at "a=1".
    if (rest.startsWith('?'))
        rest = rest.sliced(1);
    if (rest.startsWith('&'))
        rest = rest.sliced(1);
    // A piece before an '&' is visited even without '=', so "x&a=1" visits "x" and then "a=1".
    for (int count = 0; count < kMaxPairs && rest.contains('='); ++count) {
        QByteArrayView pair;
        const qsizetype amp = rest.indexOf('&');
        if (amp >= 0) {
            pair = rest.first(amp);
            rest = rest.sliced(amp + 1);
        } else {
            // Only the last piece is trimmed, so "a=1 &b=2 " visits "a=1 " and "b=2".
            const QByteArray trimmed = TrimSpaces(rest.toByteArray());
            rest = {};
            if (!visit(QByteArrayView(trimmed)))
                return;
            continue;
        }
        if (!visit(pair))
            return;
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray GetParameter(const QByteArray& text, const QByteArray& name) {
    const QByteArray wanted = name.toLower();
    QByteArray result;
    ForEachPair(text, [&](QByteArrayView pair) {
        // An empty piece, as between "&&", ends the search, and pairs after it are not looked at.
        if (pair.isEmpty())
            return false;
        const qsizetype eq = pair.indexOf('=');
        // A piece without "=" names nothing and so never matches.
        if (eq >= 0 && pair.first(eq).toByteArray().toLower() == wanted)
            result = pair.sliced(eq + 1).toByteArray();
        return true;
    });
    return result;
}

bool HasParameterNamed(const QByteArray& text, const QByteArray& name) {
    bool found = false;
    ForEachPair(text, [&](QByteArrayView pair) {
        const qsizetype eq = pair.indexOf('=');
        // Unlike GetParameter, the name must match in letter case, and the first match ends the
        // scan.
        if (eq >= 0 && pair.first(eq) == name)
            found = true;
        return !found;
    });
    return found;
}

QByteArray URLEncode(const QByteArray& text) {
    return EncodeText(text);
}
QString URLEncode(const QString& text) {
    return EncodeText(text);
}
QByteArray URLDecode(const QByteArray& text) {
    return DecodeText(text);
}
QString URLDecode(const QString& text) {
    return DecodeText(text);
}

QByteArray FormDecode(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.append(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // Hex digits in either case are decoded: "%2f" gives 2*16+15 = 47, '/'.
            out.append(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace ov
