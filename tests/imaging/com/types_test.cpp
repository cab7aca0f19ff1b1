// The public boundary types: identifiers, BSTR and VARIANT conversions.

#include "OvAPI/OvAPI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pairs an identifier with the braced upper-case text it must print as and parse back from.
struct Identifier {
    const GUID* guid;
    const char* text;
};

TEST(Guid, IdentifiersHaveTheirRegistryText) {
    const std::vector<Identifier> identifiers = {
        {&LIBID_OvAPI, "{B8225363-EBC2-443C-B772-099989AF6ECE}"},
        {&IOvRectX::iid, "{7288DDB9-7B5B-4097-9682-56A7DC98D61C}"},
        {&CLSID_OvRectX, "{9F05035F-C27C-4AE3-8DF8-3CC6E670624A}"},
        {&IOvGraphicX::iid, "{582C3DDD-8C79-4456-8698-1EA40016CE10}"},
        {&CLSID_OvGraphicX, "{091080D9-E3A4-4A85-AD26-288575C24D61}"},
        {&IOvImageX::iid, "{24509EB9-B118-4F72-A0DB-BC0386867845}"},
        {&DIID_IOvImageXEvents, "{4DAFFAE1-E0BC-45F4-BC82-93740CEF9EE5}"},
        {&CLSID_OvImageX, "{CC33706E-7C8C-4937-88CB-6FC7B6BB77DF}"},
        {&IOvTextX::iid, "{56099815-95FA-4789-BB84-7BC170B78CFE}"},
        {&CLSID_OvTextX, "{C9E7FECB-02EB-4865-90C0-6F1D2E4F3614}"},
        {&IDispatch::iid, "{00020400-0000-0000-C000-000000000046}"},
    };
    // Each identifier is checked both ways: formatting must give exactly the listed text, and
    // parsing that text must give back an equal GUID.
    for (const Identifier& id : identifiers) {
        EXPECT_EQ(GuidToString(*id.guid), id.text);
        const auto parsed = GuidFromString(id.text);
        // ASSERT rather than EXPECT, because the next line dereferences the optional and an empty
        // one must not be read.
        ASSERT_TRUE(parsed.has_value()) << id.text;
        EXPECT_EQ(*parsed, *id.guid);
    }
}

// Parsing ignores the case of hex digits but is strict about shape. The bad texts cover the empty
// string, missing braces, one digit short, one digit too many, a wrong separator and a non-hex
// digit.
TEST(Guid, ParsingAcceptsLowerCaseAndRejectsMalformedText) {
    EXPECT_EQ(GuidFromString("{9f05035f-c27c-4ae3-8df8-3cc6e670624a}"), CLSID_OvRectX);
    for (const char* bad :
         {"", "9F05035F-C27C-4AE3-8DF8-3CC6E670624A", "{9F05035F-C27C-4AE3-8DF8-3CC6E670624}",
          "{9F05035F-C27C-4AE3-8DF8-3CC6E670624AA}", "{9F05035F+C27C-4AE3-8DF8-3CC6E670624A}",
          "{9F05035G-C27C-4AE3-8DF8-3CC6E670624A}"})
        EXPECT_FALSE(GuidFromString(bad).has_value()) << bad;
    // Shows that the equality used above can also report two different identifiers as unequal, so
    // the matches above carry meaning.
    EXPECT_FALSE(CLSID_OvRectX == CLSID_OvTextX);
}

TEST(Bstr, IsLengthPrefixedAndKeepsEmbeddedZeros) {
    // The middle character is zero, so a length found by scanning for a terminator would give 1
    // instead of 3.
    const OLECHAR chars[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(chars, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    // Past its stated length the string still carries a zero at index 3.
    EXPECT_EQ(text[3], 0) << "terminated after its length";
    // The expected std::string is built with an explicit length of 3, because a plain literal
    // would stop at the embedded zero. Latin1FromBstr must go by the length and keep that zero.
    EXPECT_EQ(Latin1FromBstr(text), std::string("a\0b", 3));
    SysFreeString(text);

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(Latin1FromBstr(nullptr), "");
    // Allocating from a null source gives null, not an empty allocation.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    BSTR copy = SysAllocString(u"copy");
    EXPECT_EQ(SysStringLen(copy), 4u);
    SysFreeString(copy);
    SysFreeString(nullptr);
}

TEST(Bstr, Latin1RoundTripAndCharactersWithoutAnEightBitForm) {
    std::string all;
    // Covers byte values 1 to 255 and leaves out zero, so the text is exactly 255 characters.
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    Bstr wide(all);
    ASSERT_EQ(wide.length(), 255u);
    // The text starts at value 1, so index 0xE9 - 1 holds 0xE9. The check shows that a high byte
    // widens to the same code unit rather than to a sign-extended char.
    EXPECT_EQ(wide.get()[0xE9 - 1], 0xE9);
    EXPECT_EQ(wide.latin1(), all);

    // The euro sign has no Latin-1 form, so latin1() writes '?' in its place and keeps the
    // neighbouring characters.
    Bstr beyond = Bstr::attach(SysAllocString(u"x\u20ACy"));
    EXPECT_EQ(beyond.latin1(), "x?y");
}

// One VariantChangeType case: the source value, the target type, the expected HRESULT and, on
// success, the expected text.
struct Conversion {
    const char* name;
    ComVariant from;
    VARTYPE to;
    HRESULT result;
    std::string reads; // the converted value as text, when the conversion succeeds
};

// Renders only the types the cases produce. Any other vt gives "?", which matches no expected
// reading.
std::string Text(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return std::to_string(v.iVal);
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_UI1:
        return std::to_string(v.bVal);
    case VT_R8:
        // std::to_string prints a double with six decimals, so the expected R8 readings are built
        // with std::to_string as well.
        return std::to_string(v.dblVal);
    case VT_BOOL:
        // VARIANT_TRUE prints as -1.
        return std::to_string(static_cast<int>(v.boolVal));
    case VT_BSTR:
        return Latin1FromBstr(v.bstrVal);
    default:
        return "?";
    }
}

TEST(Variant, ChangeTypeConvertsNumbersBooleansAndTexts) {
    // 40000 is above the I2 maximum of 32767, and -1 is below the UI1 minimum of 0; both give
    // DISP_E_OVERFLOW. 2.5 rounds to the even 2 and -7.6 rounds to -8. Any non-zero value becomes
    // -1. Surrounding spaces in " 42 " are accepted, and an empty source reads as 0.
    const std::vector<Conversion> cases = {
        {"I4 to I2", ComVariant(1234), VT_I2, S_OK, "1234"},
        {"I4 too big for I2", ComVariant(40000), VT_I2, DISP_E_OVERFLOW, ""},
        {"negative to UI1", ComVariant(-1), VT_UI1, DISP_E_OVERFLOW, ""},
        {"R8 rounds half to even", ComVariant(2.5), VT_I4, S_OK, "2"},
        {"R8 rounds", ComVariant(-7.6), VT_I4, S_OK, "-8"},
        {"I2 to R8", ComVariant(std::int16_t{-3}), VT_R8, S_OK, std::to_string(-3.0)},
        {"non-zero to BOOL", ComVariant(5), VT_BOOL, S_OK, "-1"},
        {"zero to BOOL", ComVariant(0), VT_BOOL, S_OK, "0"},
        {"BOOL to I4", ComVariant(VARIANT_TRUE), VT_I4, S_OK, "-1"},
        {"text to I4", ComVariant(std::string_view(" 42 ")), VT_I4, S_OK, "42"},
        {"decimal text to R8", ComVariant(std::string_view("12.5")), VT_R8, S_OK,
         std::to_string(12.5)},
        {"text that is no number", ComVariant(std::string_view("12px")), VT_I4, DISP_E_TYPEMISMATCH,
         ""},
        {"empty to I4", ComVariant(), VT_I4, S_OK, "0"},
        {"I4 to text", ComVariant(-17), VT_BSTR, S_OK, "-17"},
        {"R8 to text", ComVariant(0.25), VT_BSTR, S_OK, "0.25"},
        {"text stays text", ComVariant(std::string_view("abc")), VT_BSTR, S_OK, "abc"},
        {"number to an interface", ComVariant(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, ""},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.name);
        ComVariant converted;
        // The destination comes before the source. The target starts as VT_EMPTY, so a failed case
        // can check that nothing was written.
        EXPECT_EQ(VariantChangeType(converted.put(), &c.from, 0, c.to), c.result);
        if (SUCCEEDED(c.result)) {
            EXPECT_EQ(converted.vt, c.to);
            EXPECT_EQ(Text(converted), c.reads);
        } else {
            EXPECT_EQ(converted.vt, VT_EMPTY) << "a failed conversion leaves the target alone";
        }
    }
}

TEST(Variant, ChangeTypeInPlaceAndCopiesOwnTheirText) {
    ComVariant value(std::string_view("123"));
    // Source and destination are the same variant. The text "123" must be read before it is
    // replaced, leaving a plain I4.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 123);

    ComVariant text(std::string_view("owned"));
    // A copy allocates its own BSTR: the pointers differ while the contents match, so each variant
    // frees only its own string.
    ComVariant copy = text;
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(Latin1FromBstr(copy.bstrVal), "owned");
}

} // namespace
