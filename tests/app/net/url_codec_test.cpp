/*
 * Checks the query-string helpers. GetParameter and HasParameterNamed look up pairs split on "&"
 * and "=". URLEncode and URLDecode escape and unescape a fixed table of characters as uppercase
 * %XX. FormDecode undoes what browsers post, including "+" for a blank. The tables pin down the
 * edge cases: letter case, blanks, empty pairs, a leading "?", values left undecoded, and the
 * limit on how many pairs are read.
 */
#include "net/UrlCodec.h"

#include <gtest/gtest.h>

namespace {

struct LookupCase {
    const char* text;
    const char* name;
    const char* value;
};

// Later pairs win ("a=1&a=2" gives "2"), names compare in any letter case, only the first "="
// splits a pair, and a name without "=" or without a match gives an empty value.
TEST(GetParameter, FindsTheLastPairOfTheNameIgnoringCase) {
    const LookupCase cases[] = {
        {"?WCQ=l&WCBC=stop", "WCBC", "stop"},
        {"?WCQ=l&WCBC=stop", "wcbc", "stop"},
        {"a=1&a=2", "a", "2"},
        {"Me3=True&VP=x", "VP", "x"},
        {"x=1", "y", ""},
        {"", "a", ""},
        {"a=1 & b=2", "a", "1 "}, // a piece before "&" keeps its blanks
        {"a=1 & b=2", "b", "2"},  // the last piece is trimmed
        {"?&a=1", "a", "1"},
        {"A=1", "a", "1"},
        {"a=b=c", "a", "b=c"},
        {"a=1&&b=2", "b", ""}, // the lookup stops at the first empty pair
        {"a&WCQ=l", "WCQ", "l"},
        {"a&WCQ=l", "a", ""},
        {"x=1&tail", "tail", ""},
        {"a=%20+", "a", "%20+"}, // values are not decoded
    };
    for (const auto& c : cases)
        EXPECT_EQ(ov::GetParameter(c.text, c.name), QByteArray(c.value))
            << c.text << " / " << c.name;
}

// Of 1200 pairs, p1000 is the thousandth and is found, while p1001 lies past the limit and comes
// back empty, like an absent name.
TEST(GetParameter, ReadsAtMostAThousandPairs) {
    QByteArray text;
    for (int i = 1; i <= 1200; ++i)
        text += "p" + QByteArray::number(i) + "=" + QByteArray::number(i) + "&";
    EXPECT_EQ(ov::GetParameter(text, "p1000"), "1000");
    EXPECT_EQ(ov::GetParameter(text, "p1001"), "");
}

// Here the name keeps its letter case and must equal a whole pair name. "VP" matches neither
// "VP1", nor "VPChange", nor a value "VP", yet it matches an empty "VP=" and a pair after a
// leading "?".
TEST(HasParameterNamed, TestsPairNamesWithTheirLetterCase) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"WCQ=l", "WCQ", true},
        {"wcq=l", "WCQ", false},
        {"VidCap=CAPTURE&VidCapChange=1", "AP", false},
        {"VPChange=1&VP1=a&VP2=a", "VP", false},
        {"VPChange=1&VP=&VP1=a", "VP", true},
        {"x=VP", "VP", false},
        {"?VP=1", "VP", true},
    };
    for (const auto& [text, name, expected] : cases)
        EXPECT_EQ(ov::HasParameterNamed(text, name), expected) << text << " / " << name;
}

// Only the table's punctuation, the blank, CR and LF become uppercase %XX. Characters such as
// -_*@[] and tab, letters, digits and bytes above 0x7F pass unchanged, and the QString overload
// leaves é and ü as they are.
TEST(URLEncode, EscapesTheTableAndNothingElse) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a b", "a%20b"},
        {"50%", "50%25"},
        {"x=1&y=2", "x%3D1%26y%3D2"},
        {"\r\n", "%0D%0A"},
        {"\" #$%&'()+,/<>=?.!:;", "%22%20%23%24%25%26%27%28%29%2B%2C%2F%3C%3E%3D%3F%2E%21%3A%3B"},
        {"-_*@[]\\^`{|}~\tAz09", "-_*@[]\\^`{|}~\tAz09"},
        {"\xE9\xFF", "\xE9\xFF"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ov::URLEncode(text), expected) << text.constData();
    EXPECT_EQ(ov::URLEncode(QStringLiteral("é~ ü")), QStringLiteral("é~%20ü"));
}

// A single pass means "%252F" becomes "%2F" and stays that way. Escapes outside the table (%41,
// %E9), lowercase hex, "+", and a cut-off "%2" or "%" stay as text.
TEST(URLDecode, DecodesOnlyTheTableEscapesInOnePass) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a%20b%2Cc", "a b,c"}, {"100%25", "100%"}, {"%252F", "%2F"},   {"%2541", "%41"},
        {"a+b", "a+b"},         {"%2f", "%2f"},     {"%41", "%41"},     {"%E9", "%E9"},
        {"%2", "%2"},           {"%", "%"},         {"%0D%0A", "\r\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ov::URLDecode(text), expected) << text.constData();
    EXPECT_EQ(ov::URLDecode(QStringLiteral("é%20%3B")), QStringLiteral("é ;"));
}

// Every byte value, plus text that already looks escaped, must survive an encode followed by a
// decode.
TEST(URLDecode, UndoesURLEncodeForEveryByte) {
    QByteArray all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    all += "%20%25%2F";
    EXPECT_EQ(ov::URLDecode(ov::URLEncode(all)), all);
}

// "+" becomes a blank, and a hex escape in either letter case is decoded, UTF-8 bytes included;
// malformed or cut-off escapes stay as text.
TEST(FormDecode, DecodesWhatBrowsersPost) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a+b", "a b"},
        {"Hello%2C+World%21", "Hello, World!"},
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"%2b%2B", "++"},
        {"%zz%4", "%zz%4"},
        {"100%", "100%"},
        {"%0D%0A", "\r\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ov::FormDecode(text), expected) << text.constData();
}

} // namespace
