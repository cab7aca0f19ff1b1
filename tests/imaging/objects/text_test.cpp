// The text layer: colour strings, the box by reference, failures and the font bindings.

#include "ObjectTestSupport.h"

#include "objects/OleFont.h"
#include "objects/OvTextX.h"

#include <vector>

namespace {

using namespace ovtest;
using ov::com::MakeObject;

class TextColors : public ObjectTest {};

// written is the text that is put, stored is the number the getters then return, and read is the
// text the string getters return.
struct ColorCase {
    const char* written;
    std::uint32_t stored;
    const char* read;
};

TEST_F(TextColors, StringsAreWrittenRgbAndReadInStoredOrder) {
    // The stored value reverses the byte order of the written text. "FF0000" stores 0x0000FF, and
    // "12345678" keeps 345678 and stores 0x785634. "FF" is taken as 0000FF, which stores 0xFF0000.
    const std::vector<ColorCase> cases = {
        {"FF0000", 0x0000FF, "0000FF"},   // pure red
        {" ff8000 ", 0x0080FF, "0080FF"}, // blanks and case
        {"12345678", 0x785634, "785634"}, // only the last six digits count
        {"FF", 0xFF0000, "FF0000"},       // short texts count from the right
        {"", 0x000000, "000000"},         // empty is black
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.written);
        auto text = MakeObject<ov::TextBoxObject>();
        ASSERT_EQ(text->put_ColorString(Bstr(c.written).get()), S_OK);
        ASSERT_EQ(text->put_FillColorString(Bstr(c.written).get()), S_OK);
        std::int32_t color = 0, fill = 0;
        // The getters' results are not checked here; they are used only to fill the out values.
        text->get_Color(&color);
        text->get_FillColor(&fill);
        EXPECT_EQ(static_cast<std::uint32_t>(color), c.stored);
        EXPECT_EQ(static_cast<std::uint32_t>(fill), c.stored);
        Bstr colorText, fillText;
        text->get_ColorString(colorText.put());
        text->get_FillColorString(fillText.put());
        EXPECT_EQ(colorText.latin1(), c.read);
        EXPECT_EQ(fillText.latin1(), c.read);
    }
}

TEST_F(TextColors, SystemColoursReadAsEightDigits) {
    auto text = MakeObject<ov::TextBoxObject>();
    Bstr colorText;
    ASSERT_EQ(text->get_ColorString(colorText.put()), S_OK);
    EXPECT_EQ(colorText.latin1(), "80000008"); // the default: the window text colour
}

TEST_F(TextColors, InvalidStringFailsWithRecordAndKeepsTheColour) {
    // A leading '#' and a non-hex digit 'g' are both refused.
    for (const char* bad : {"#FF0000", "ff80g0"}) {
        SCOPED_TRACE(bad);
        auto text = MakeObject<ov::TextBoxObject>();
        text->put_Color(0x112233);
        text->put_FillColor(0x445566);
        EXPECT_EQ(text->put_ColorString(Bstr(bad).get()), E_UNEXPECTED);
        // TakeRecord removes the thread's error record, so the check after the second failing put
        // sees the record that put left.
        Record record = TakeRecord();
        EXPECT_TRUE(record.present);
        EXPECT_EQ(record.description, "Invalid color string!");
        EXPECT_EQ(record.source, "OvAPI.OvTextX");
        EXPECT_EQ(record.iid, IOvTextX::iid);

        EXPECT_EQ(text->put_FillColorString(Bstr(bad).get()), E_UNEXPECTED);
        EXPECT_EQ(TakeRecord().description, "Invalid color string!");

        // The colours set before the failures survive both refused puts.
        std::int32_t color = 0, fill = 0;
        text->get_Color(&color);
        text->get_FillColor(&fill);
        EXPECT_EQ(color, 0x112233);
        EXPECT_EQ(fill, 0x445566);
    }
}

TEST_F(TextColors, LateBoundFailureFillsExceptionInfo) {
    auto text = MakeObject<ov::TextBoxObject>();
    ComVariant bad(std::string_view("#FF0000"));
    // A property put passes its one value as a named argument with DISPID_PROPERTYPUT, hence one
    // argument and one named id.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&bad, &named, 1, 1};
    EXCEPINFO exception{};
    std::uint32_t argError = 0;
    // Member 8 fails with the colour-string error. Because an EXCEPINFO is given, Invoke answers
    // DISP_E_EXCEPTION and moves the member's HRESULT into scode.
    EXPECT_EQ(
        text->Invoke(8, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &exception, &argError),
        DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_UNEXPECTED);
    EXPECT_EQ(Latin1FromBstr(exception.bstrDescription), "Invalid color string!");
    EXPECT_EQ(Latin1FromBstr(exception.bstrSource), "OvAPI.OvTextX");
    // The caller owns the strings placed in EXCEPINFO and frees them here.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    EXPECT_FALSE(TakeRecord().present) << "the record went into the exception info";

    // Without exception info the member's own HRESULT comes back and the record stays.
    EXPECT_EQ(DispatchPut(text.get(), 8, bad), E_UNEXPECTED);
    EXPECT_EQ(TakeRecord().description, "Invalid color string!");
}

class TextBox : public ObjectTest {};

// get_Box hands out the same object on each call, and puts through it write the layer's box.
TEST_F(TextBox, IsTheSameObjectAndChangesActOnTheLayer) {
    auto text = MakeObject<ov::TextBoxObject>();
    ComPtr<IOvRectX> first, second;
    ASSERT_EQ(text->get_Box(first.put()), S_OK);
    ASSERT_EQ(text->get_Box(second.put()), S_OK);
    EXPECT_EQ(first.get(), second.get());
    first->put_Left(4);
    first->put_Top(8);
    first->put_Width(100);
    first->put_Height(20);
    // Left 4, Top 8, Width 100 and Height 20 give Right 4+100=104 and Bottom 8+20=28.
    EXPECT_EQ(text->layer().box, (ov::Rect{4, 8, 104, 28}));
}

TEST_F(TextBox, PutCopiesValuesAndNullIsRefused) {
    auto text = MakeObject<ov::TextBoxObject>();
    auto given = MakeObject<ov::RectObject>();
    given->rect() = {0, 0, 200, 50};
    ASSERT_EQ(text->put_Box(given.get()), S_OK);
    EXPECT_EQ(text->layer().box, (ov::Rect{0, 0, 200, 50}));
    // This sets the given object's Right to 10, while the layer keeps the 200 it was given.
    given->put_Width(10);
    EXPECT_EQ(text->layer().box.Right, 200) << "the box holds values, not the given object";
    EXPECT_EQ(text->put_Box(nullptr), E_POINTER);
}

// The held box keeps one object alive after the text box is released. The count stays one above
// the start until the box is dropped, and puts through it still succeed.
TEST_F(TextBox, OutlivesItsLayerWhileHeld) {
    const long before = ov::com::ObjectCount();
    ComPtr<IOvRectX> box;
    {
        auto text = MakeObject<ov::TextBoxObject>();
        text->get_Box(box.put());
    }
    EXPECT_EQ(ov::com::ObjectCount(), before + 1);
    EXPECT_EQ(box->put_Width(5), S_OK);
    box = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

// ---- fonts ----

class TextFont : public ObjectTest {};

// Checks that get_Font succeeds without stopping the test, and returns the font it handed out.
ComPtr<IFontDisp> FontOf(ov::TextBoxObject& text) {
    ComPtr<IFontDisp> font;
    EXPECT_EQ(text.get_Font(font.put()), S_OK);
    return font;
}

TEST_F(TextFont, LateBoundSizeAndBoldReachTheLayer) {
    auto text = MakeObject<ov::TextBoxObject>();
    ComPtr<IFontDisp> font = FontOf(*text);
    // These puts go through IDispatch with the font's dispatch ids rather than through the typed
    // setters.
    ASSERT_EQ(DispatchPut(font.get(), FontDispId::Size, ComVariant(20)), S_OK);
    ASSERT_EQ(DispatchPut(font.get(), FontDispId::Bold, ComVariant(VARIANT_TRUE)), S_OK);
    EXPECT_EQ(text->layer().font.size, 20.0);
    EXPECT_TRUE(text->layer().font.bold);

    // The typed setters reach the layer's font spec too, one field each.
    ASSERT_EQ(font->put_Name(Bstr("DejaVu Sans").get()), S_OK);
    font->put_Italic(VARIANT_TRUE);
    font->put_Underline(VARIANT_TRUE);
    font->put_Strikethrough(VARIANT_TRUE);
    font->put_Charset(238);
    const ov::FontSpec& layer = text->layer().font;
    EXPECT_EQ(layer.name, "DejaVu Sans");
    EXPECT_TRUE(layer.italic);
    EXPECT_TRUE(layer.underline);
    EXPECT_TRUE(layer.strikeOut);
    EXPECT_EQ(layer.charset, 238);
}

// Two separate gets return the same font pointer.
TEST_F(TextFont, LaterGetsReturnTheSameFont) {
    auto text = MakeObject<ov::TextBoxObject>();
    EXPECT_EQ(FontOf(*text).get(), FontOf(*text).get());
}

// The fresh font reports the layer's default name and size 8.
TEST_F(TextFont, StartsAsTheLayersFont) {
    auto text = MakeObject<ov::TextBoxObject>();
    ComPtr<IFontDisp> font = FontOf(*text);
    Bstr name;
    double size = 0;
    font->get_Name(name.put());
    font->get_Size(&size);
    EXPECT_EQ(name.latin1(), "MS Sans Serif");
    EXPECT_EQ(size, 8.0);
}

// Builds a FontObject from a FontSpec, with only name, size and bold set and the other fields left
// at their defaults.
ComPtr<ov::FontObject> MakeFont(const char* name, double size, bool bold) {
    ov::FontSpec spec;
    spec.name = name;
    spec.size = size;
    spec.bold = bold;
    return MakeObject<ov::FontObject>(spec);
}

// putref_Font copies the given font into the layer. 10.6 points is stored as 11.0, and the layer's
// colour 0x0000FF stays because the given font carries none.
TEST_F(TextFont, PutrefCopiesNowAndFollowsLaterChanges) {
    auto text = MakeObject<ov::TextBoxObject>();
    text->put_Color(0x0000FF);
    ComPtr<IFontDisp> own = FontOf(*text);
    auto given = MakeFont("DejaVu Serif", 10.6, false);

    ASSERT_EQ(text->putref_Font(given.get()), S_OK);
    EXPECT_EQ(text->layer().font.name, "DejaVu Serif");
    EXPECT_EQ(text->layer().font.size, 11.0) << "sizes are taken in whole points";
    EXPECT_EQ(text->layer().font.color, 0x0000FFu) << "an OLE font has no colour";

    // The layer's change reached the font that Font get handed out.
    double ownSize = 0;
    own->get_Size(&ownSize);
    EXPECT_EQ(ownSize, 11.0);
    EXPECT_EQ(FontOf(*text).get(), own.get());

    // A later change of the given font is copied, and passed on to the own font.
    ASSERT_EQ(given->put_Bold(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(text->layer().font.bold);
    VARIANT_BOOL ownBold = VARIANT_FALSE;
    own->get_Bold(&ownBold);
    EXPECT_EQ(ownBold, VARIANT_TRUE);

    // The binding is one way: a change through the own font leaves the given one alone.
    own->put_Size(30);
    EXPECT_EQ(text->layer().font.size, 30.0);
    double givenSize = 0;
    given->get_Size(&givenSize);
    // The given font keeps its own 10.6, so the put of 30 through the own font reached only the
    // layer.
    EXPECT_EQ(givenSize, 10.6);
}

// put_Font binds the same way as putref_Font. Binding a second font drops the first, so a later
// rename of the first is ignored while the second's size 16 still arrives.
TEST_F(TextFont, PutBindsLikePutrefAndANewFontReplacesTheOld) {
    auto text = MakeObject<ov::TextBoxObject>();
    auto first = MakeFont("First", 9, false);
    auto second = MakeFont("Second", 14, true);
    ASSERT_EQ(text->put_Font(first.get()), S_OK);
    EXPECT_EQ(text->layer().font.name, "First");
    ASSERT_EQ(text->put_Font(second.get()), S_OK);
    EXPECT_EQ(text->layer().font.name, "Second");
    first->put_Name(Bstr("Changed").get());
    EXPECT_EQ(text->layer().font.name, "Second") << "the replaced font no longer counts";
    second->put_Size(16);
    EXPECT_EQ(text->layer().font.size, 16.0);
}

// Both fonts are held past the text box. Their puts still succeed after it is gone, and releasing
// them brings the object count back to where it started.
TEST_F(TextFont, FontsOutliveTheLayerAndStopCallingIt) {
    const long before = ov::com::ObjectCount();
    ComPtr<IFontDisp> own;
    auto given = MakeFont("Given", 12, false);
    {
        auto text = MakeObject<ov::TextBoxObject>();
        own = FontOf(*text);
        text->putref_Font(given.get());
    }
    // The layer is gone: changing either font must not reach it.
    EXPECT_EQ(given->put_Size(40), S_OK);
    EXPECT_EQ(own->put_Size(41), S_OK);
    own = nullptr;
    given = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

// A font of another kind: it answers IFontDisp but offers no change notification.
class PlainFont final : public ov::com::ComObject<PlainFont, IFontDisp> {
public:
    // All IDispatch members refuse, so the text box can read this font only through its typed
    // getters.
    HRESULT GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        return E_NOTIMPL;
    }
    HRESULT get_Name(BSTR* v) override { return (*v = BstrFromLatin1("Plain")), S_OK; }
    HRESULT put_Name(BSTR) override { return S_OK; }
    // The size is written before failSize is returned, so a test can make the read fail while the
    // out value is still filled.
    HRESULT get_Size(double* v) override { return (*v = 13), failSize; }
    HRESULT put_Size(double) override { return S_OK; }
    HRESULT get_Bold(VARIANT_BOOL* v) override { return (*v = VARIANT_TRUE), S_OK; }
    HRESULT put_Bold(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Italic(VARIANT_BOOL* v) override { return (*v = VARIANT_FALSE), S_OK; }
    HRESULT put_Italic(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Underline(VARIANT_BOOL* v) override { return (*v = VARIANT_FALSE), S_OK; }
    HRESULT put_Underline(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Strikethrough(VARIANT_BOOL* v) override { return (*v = VARIANT_FALSE), S_OK; }
    HRESULT put_Strikethrough(VARIANT_BOOL) override { return S_OK; }
    HRESULT get_Charset(std::int16_t* v) override { return (*v = 0), S_OK; }
    HRESULT put_Charset(std::int16_t) override { return S_OK; }

    // Left at S_OK, every getter succeeds.
    HRESULT failSize = S_OK;
};

// With no change notification the font is read once: the layer takes name "Plain", size 13 and
// bold from its getters.
TEST_F(TextFont, AFontWithoutNotificationsIsCopiedOnce) {
    auto text = MakeObject<ov::TextBoxObject>();
    auto plain = MakeObject<PlainFont>();
    ASSERT_EQ(text->putref_Font(plain.get()), S_OK);
    EXPECT_EQ(text->layer().font.name, "Plain");
    EXPECT_EQ(text->layer().font.size, 13.0);
    EXPECT_TRUE(text->layer().font.bold);
}

TEST_F(TextFont, AnUnreadableFontFailsWithItsOwnResultAndChangesNothing) {
    auto text = MakeObject<ov::TextBoxObject>();
    auto plain = MakeObject<PlainFont>();
    const HRESULT accessDenied = MakeHResult(0x80070005u);
    plain->failSize = accessDenied;
    const ov::FontSpec before = text->layer().font;
    // The failure of get_Size comes back from putref_Font unchanged. The layer's font equals its
    // earlier copy, and a record naming the text interface is left.
    EXPECT_EQ(text->putref_Font(plain.get()), accessDenied);
    EXPECT_EQ(text->layer().font, before);
    Record record = TakeRecord();
    EXPECT_EQ(record.source, "OvAPI.OvTextX");
    EXPECT_EQ(record.iid, IOvTextX::iid);
}

} // namespace
