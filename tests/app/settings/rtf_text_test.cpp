/*
 * Checks the pair that stores text as RTF. RtfFromPlainText writes a fixed header with an Arial
 * font and a white colour and escapes the text so every byte stays below 0x80. PlainTextFromRtf
 * reads such documents, and those of other programs, back to plain text. The reader drops
 * formatting, pictures, binary runs and groups starting with \*, and it takes input that does not
 * begin with {\rtf as plain text. Truncated input yields the text read so far.
 */
#include "settings/RtfText.h"

#include <gtest/gtest.h>

namespace {

using ov::PlainTextFromRtf;
using ov::RtfFromPlainText;

struct RoundTripCase {
    const char* name;
    QString text;
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTrip, ReaderGivesBackWhatTheWriterGot) {
    const QByteArray rtf = RtfFromPlainText(GetParam().text);
    // The file stays 7-bit: everything else is escaped.
    for (char byte : rtf)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << rtf.toStdString();
    EXPECT_EQ(PlainTextFromRtf(rtf), GetParam().text) << rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RtfRoundTrip,
    ::testing::Values(RoundTripCase{"Empty", QString()},
                      RoundTripCase{"Plain", u"Welcome to my camera"_qs},
                      RoundTripCase{"BracesAndBackslashes", u"{a} }{ \\ \\\\par \\'e9 \\u8364?"_qs},
                      RoundTripCase{"Latin1Accents",
                                    u"Caf\u00e9 d\u00e9j\u00e0 vu, \u00fc\u00df \u00ff\u00a0!"_qs},
                      RoundTripCase{
                          "HtmlMarkup",
                          u"<p align=\"center\"><font color=#FF0000>Hi &amp; bye</font></p>"_qs},
                      RoundTripCase{"SeveralLines", u"one\ntwo\n\n four\n"_qs},
                      RoundTripCase{"Tabs", u"a\tb\t\tc"_qs},
                      RoundTripCase{"BeyondLatin1", u"\u20ac5 \u263a? \u4f60\u597d \u0416"_qs},
                      RoundTripCase{"SurrogatePair", u"smile \U0001F600!"_qs},
                      // C1 controls would read as Windows-1252 letters if written as \'xx.
                      RoundTripCase{"C1Controls", u"x\u0080\u0095\u009fy"_qs},
                      RoundTripCase{"ControlCharacters", QString::fromLatin1("a\x01"
                                                                             "b\x1f")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfWriter, WritesWhiteArialDocument) {
    EXPECT_EQ(RtfFromPlainText(u"a{b}\\c\n\u00e9\u20ac\tz"_qs),
              QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}"
                         "{\\colortbl ;\\red255\\green255\\blue255;}\\cf1 "
                         "a\\{b\\}\\\\c\\par\r\n\\'e9\\u8364?\\tab z}\r\n"));
}

TEST(RtfWriter, WritesCodeUnitsAboveSignedRangeAsNegativeNumbers) {
    EXPECT_TRUE(RtfFromPlainText(u"\uff01"_qs).contains("\\u-255?"));
}

TEST(RtfReader, ReadsDocumentOfAnotherProgram) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\stylesheet{\\s0 Normal;}}{\\info{\\author Someone}{\\title Hello}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "\\pard\\sa200\\sl276\\slmult1\\cf1\\b\\f0\\fs22\\lang9 Caf\\'e9 \\b0 costs 5\\u8364?"
        " or 5\\'80.\\par\r\n"
        "Second\\tab line\\line third {\\i italic} {\\*\\bkmkstart x}end\\par\r\n"
        "{\\uc2\\u20320\\'c4\\'e3}\\ldblquote ok\\rdblquote\\par\r\n"
        "}\r\n"
        "text after the document";
    EXPECT_EQ(PlainTextFromRtf(rtf),
              u"Caf\u00e9 costs 5\u20ac or 5\u20ac.\nSecond\tline\nthird italic end\n"
              u"\u4f60\u201cok\u201d\n"_qs);
}

TEST(RtfReader, SkipsBinaryDataAndPictures) {
    const QByteArray rtf =
        QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}b\\bin3 ") + QByteArray("{}\\", 3) + "c}";
    EXPECT_EQ(PlainTextFromRtf(rtf), u"abc"_qs);
}

TEST(RtfReader, TakesOtherFilesAsPlainText) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Plain text keeps braces and backslashes, and a leading space is enough to make input plain.
    // CR LF and a lone CR both become LF; valid UTF-8 is decoded as UTF-8 and other high bytes as
    // one character each.
    const Case cases[] = {
        {"Hello\r\nWorld\rand {\\par}", u"Hello\nWorld\nand {\\par}"_qs},
        {"caf\xe9 8-bit", u"caf\u00e9 8-bit"_qs},
        {"caf\xc3\xa9 UTF-8", u"caf\u00e9 UTF-8"_qs},
        {" {\\rtf1 not at the start}", u" {\\rtf1 not at the start}"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainTextFromRtf(c.bytes), c.text) << c.bytes.toStdString();
}

TEST(RtfReader, SurvivesTruncatedDocuments) {
    // An unfinished escape is dropped, unclosed groups end with the input, and a surplus closing
    // brace ends the document, losing b.
    const std::pair<const char*, const char*> cases[] = {
        {"{\\rtf1 abc", "abc"}, {"{\\rtf1 ab\\'e", "ab"},
        {"{\\rtf1 ab\\", "ab"}, {"{\\rtf1 {{{x", "x"},
        {"{\\rtf1 a\\u", "a"},  {"{\\rtf1 a\\u-", "a"},
        {"{\\rtf1 a}}}b", "a"}, {"{\\rtf", ""}};
    for (const auto& [rtf, text] : cases)
        EXPECT_EQ(PlainTextFromRtf(rtf), QString::fromLatin1(text)) << rtf;
}

} // namespace
