#include "settings/RtfText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov {
namespace {

// Declares the Windows-1252 code page, Arial as font 0 and white as colour 1, which \cf1 selects;
// the trailing space ends that control word so the first character of text is not read into it.
constexpr std::string_view kRtfHeader = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
                                        "{\\colortbl ;\\red255\\green255\\blue255;}\\cf1 ";

// Writes one byte as a lower-case RTF hex escape: 0xE9 gives \'e9.
void AppendHexByte(QByteArray& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// Bytes 0x80 to 0x9F of Windows-1252, the code page the documents declare; the five unassigned
// ones keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only bytes 0x80 to 0x9F differ from Latin-1; they are looked up at byte − 0x80, and every other
// byte becomes the character of the same number.
QChar FromCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

// Groups whose content is never text.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {"fonttbl",
                                                    "colortbl",
                                                    "stylesheet",
                                                    "info",
                                                    "pict",
                                                    "object",
                                                    "header",
                                                    "headerl",
                                                    "headerr",
                                                    "headerf",
                                                    "footer",
                                                    "footerl",
                                                    "footerr",
                                                    "footerf",
                                                    "footnote",
                                                    "listtable",
                                                    "listoverridetable",
                                                    "revtbl",
                                                    "rsidtbl",
                                                    "xmlnstbl",
                                                    "filetbl",
                                                    "themedata",
                                                    "colorschememapping",
                                                    "latentstyles",
                                                    "datastore",
                                                    "fldinst",
                                                    "generator"};
    for (std::string_view skipped : kSkipped)
        if (word == skipped)
            return true;
    return false;
}

// Control words that stand for one character of text.
const QChar* CharacterOfWord(std::string_view word) {
    struct Entry {
        std::string_view word;
        QChar character;
    };
    static const Entry kWords[] = {
        {"par", u'\n'},           {"line", u'\n'},       {"sect", u'\n'},
        {"page", u'\n'},          {"row", u'\n'},        {"tab", u'\t'},
        {"cell", u'\t'},          {"emdash", u'\u2014'}, {"endash", u'\u2013'},
        {"lquote", u'\u2018'},    {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'},
        {"rdblquote", u'\u201D'}, {"bullet", u'\u2022'},
    };
    // The pointer refers into the static table, so it stays valid after the call; a word not
    // listed gives nullptr and the caller drops it.
    for (const Entry& entry : kWords)
        if (word == entry.word)
            return &entry.character;
    return nullptr;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Walks an RTF document once, keeping the text of the groups that show text.
class RtfReader {
public:
    explicit RtfReader(std::string_view rtf) : rtf_(rtf) {}

    // The document is one group: the reader starts inside it, past its "{", and stops when it
    // closes, ignoring whatever follows.
    QString Read() {
        // Position 0 is passed over on the strength of the "{\rtf" check in PlainTextFromRtf; the
        // one starting group is not skipped and has a fallback length of 1.
        pos_ = 1;
        groups_.assign(1, Group{});
        while (pos_ < rtf_.size() && !groups_.empty()) {
            const char c = rtf_[pos_++];
            if (c == '{') {
                groups_.push_back(groups_.back());
                fallbackLeft_ = 0;
            } else if (c == '}') {
                groups_.pop_back();
                fallbackLeft_ = 0;
            } else if (c == '\\') {
                ReadControl();
            } else if (c != '\r' && c != '\n') {
                Emit(FromCp1252(static_cast<unsigned char>(c)));
            }
        }
        return text_;
    }

private:
    struct Group {
        bool skipped = false;
        int fallbackLength = 1; // \ucN: characters that follow each \uN for older readers
    };

    // A character of the text, unless it is the fallback of the preceding \uN or inside a
    // skipped group.
    void Emit(QChar c) {
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;
            return;
        }
        if (!groups_.back().skipped)
            text_ += c;
    }

    void ReadControl() {
        if (pos_ >= rtf_.size())
            return;
        const char first = rtf_[pos_];
        if (!IsLetter(first)) {
            ++pos_;
            ReadSymbol(first);
            return;
        }
        const size_t wordStart = pos_;
        while (pos_ < rtf_.size() && IsLetter(rtf_[pos_]))
            ++pos_;
        const std::string_view word = rtf_.substr(wordStart, pos_ - wordStart);
        bool hasParameter = false;
        bool negative = false;
        long parameter = 0;
        // A '-' is taken even without digits; the word then counts as having no parameter.
        if (pos_ < rtf_.size() && rtf_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < rtf_.size() && IsDigit(rtf_[pos_])) {
            hasParameter = true;
            if (parameter < 1'000'000'000)
                parameter = parameter * 10 + (rtf_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        ApplyWord(word, hasParameter, parameter);
    }

    void ApplyWord(std::string_view word, bool hasParameter, long parameter) {
        // Handled before the fallback test, so binary data is stepped over in every case, never
        // past the end of the document.
        if (word == "bin") {
            // Raw binary data follows; it is never text.
            pos_ +=
                std::min<size_t>(hasParameter && parameter > 0 ? parameter : 0, rtf_.size() - pos_);
            return;
        }
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;
            return;
        }
        Group& group = groups_.back();
        if (IsSkippedDestination(word)) {
            group.skipped = true;
        } else if (word == "uc" && hasParameter && parameter >= 0) {
            group.fallbackLength = static_cast<int>(parameter);
        } else if (word == "u" && hasParameter) {
            if (!group.skipped)
                text_ +=
                    QChar(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter));
            fallbackLeft_ = group.fallbackLength;
        } else if (const QChar* character = CharacterOfWord(word)) {
            Emit(*character);
        }
    }

    void ReadSymbol(char symbol) {
        switch (symbol) {
        case '\'': {
            int value = 0;
            int digits = 0;
            // Reads at most two hex digits: \'e9 gives 0xE9, read as é.
            for (; digits < 2 && pos_ < rtf_.size() && HexValue(rtf_[pos_]) >= 0; ++digits)
                value = value * 16 + HexValue(rtf_[pos_++]);
            if (digits == 2) // a cut-off escape gives nothing
                Emit(FromCp1252(static_cast<unsigned char>(value)));
            return;
        }
        // \* marks the rest of the current group, and the groups opened inside it, as skipped.
        case '*':
            groups_.back().skipped = true;
            return;
        case '\\':
        case '{':
        case '}':
            Emit(QChar::fromLatin1(symbol));
            return;
        case '~':
            Emit(QChar(QChar::Nbsp));
            return;
        case '_':
            Emit(QLatin1Char('-'));
            return;
        // A backslash before a raw line end counts as a line break.
        case '\r':
        case '\n':
            Emit(QLatin1Char('\n'));
            return;
        default: // optional hyphen and the like: no text
            return;
        }
    }

    std::string_view rtf_;
    size_t pos_ = 0;
    std::vector<Group> groups_;
    // The pending fallback count, shared by Emit and ApplyWord and reset at every brace.
    int fallbackLeft_ = 0;
    QString text_;
};

QString NormaliseLineBreaks(QString text) {
    // CR LF is replaced first, or each pair would become two line breaks: "a\r\nb\rc" gives
    // "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A plain-text side file written by hand is UTF-8 on this system, one written by an older tool
// 8-bit; Latin-1 text with accents is practically never valid UTF-8.
QString DecodePlainText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // A decoding error anywhere makes the whole byte array be read again as Latin-1.
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return NormaliseLineBreaks(text);
}

} // namespace

QByteArray RtfFromPlainText(const QString& text) {
    QByteArray out(kRtfHeader.data(), static_cast<qsizetype>(kRtfHeader.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\r' || c == u'\n') {
            // A CR LF pair gives one \par and a lone CR or LF one each; the raw CR LF written
            // after \par is ignored by RtfReader.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += "\\par\r\n";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || (c >= 0xA0 && c <= 0xFF)) {
            AppendHexByte(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // 0x80 to 0x9F too: as \'xx a Windows-1252 reader would take them for other letters.
            out += "\\u";
            out += QByteArray::number(static_cast<int>(static_cast<int16_t>(c)));
            out += '?';
        }
    }
    out += "}\r\n";
    return out;
}

QString PlainTextFromRtf(const QByteArray& rtf) {
    // Only the prefix is checked; RtfReader::Read relies on it for the opening brace.
    if (!rtf.startsWith("{\\rtf"))
        return DecodePlainText(rtf);
    RtfReader reader(std::string_view(rtf.constData(), static_cast<size_t>(rtf.size())));
    return reader.Read();
}

} // namespace ov
