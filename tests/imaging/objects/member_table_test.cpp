// The members of each class as clients see them: names, DISPIDs and access in the dispatch
// tables, the vtable order of the interfaces, and late-bound calls agreeing with early-bound
// ones.

#include "ObjectTestSupport.h"

#include "objects/OleFont.h"
#include "objects/OlePicture.h"
#include "objects/OvGraphicX.h"
#include "objects/OvRectX.h"
#include "objects/OvTextX.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ovtest;
using ov::com::DispatchMembers;
using ov::com::MakeObject;

// Bit flags combined with | to give each member's access; for example, kGet | kPut is 3.
enum Access { kGet = 1, kPut = 2, kPutRef = 4, kCall = 8 };

struct ExpectedMember {
    const char* name;
    DISPID id;
    int access;
};

// Rows are compared by position, so the expected list must follow the table's order. The size is
// asserted first so that the loop can never index past the end of either list.
template <class I> void ExpectMembers(const std::vector<ExpectedMember>& expected) {
    const auto members = DispatchMembers<I>();
    ASSERT_EQ(members.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const auto& row = members[i];
        EXPECT_STREQ(row.name, expected[i].name);
        EXPECT_EQ(row.id, expected[i].id);
        // Folds the row's four booleans into the same bit form as the expected access; a
        // get-and-put property gives 1 | 2 = 3.
        const int access = (row.get ? kGet : 0) | (row.put ? kPut : 0) |
                           (row.putref ? kPutRef : 0) | (row.call ? kCall : 0);
        EXPECT_EQ(access, expected[i].access);
    }
}

// Rows appear in vtable order (see VtableOrder.RectX), not in DISPID order, so the IDs 8 and 9
// come after 4.
TEST(MemberTables, RectX) {
    ExpectMembers<IOvRectX>({{"Height", 1, kGet | kPut},
                             {"Width", 2, kGet | kPut},
                             {"Top", 3, kGet | kPut},
                             {"Left", 4, kGet | kPut},
                             {"Bottom", 8, kGet | kPut},
                             {"Right", 9, kGet | kPut}});
}

// Font is the only member here with a putref as well as a put, and its putref_Font sits right
// after put_Font in the vtable.
TEST(MemberTables, TextX) {
    ExpectMembers<IOvTextX>({{"Text", 4, kGet | kPut},
                             {"Fill", 6, kGet | kPut},
                             {"FillColor", 7, kGet | kPut},
                             {"Box", 3, kGet | kPut},
                             {"FillColorString", 2, kGet | kPut},
                             {"Font", 5, kGet | kPut | kPutRef},
                             {"Color", 1, kGet | kPut},
                             {"ColorString", 8, kGet | kPut},
                             {"Format", 9, kGet | kPut}});
}

// Methods carry only kCall, and IsLoaded is read-only; Picture has get and put but no putref,
// unlike the text layer's Font.
TEST(MemberTables, GraphicX) {
    ExpectMembers<IOvGraphicX>({{"Filename", 3, kGet | kPut},
                                {"Save", 4, kCall},
                                {"CompressionQuality", 5, kGet | kPut},
                                {"SaveType", 6, kGet | kPut},
                                {"Load", 9, kCall},
                                {"IsLoaded", 10, kGet},
                                {"Resize", 11, kCall},
                                {"Picture", 22, kGet | kPut},
                                {"DestRect", 8, kGet | kPut},
                                {"SourceRect", 12, kGet | kPut},
                                {"TextBox", 1, kGet | kPut},
                                {"DrawTextBox", 2, kCall}});
}

// The IDs are those of the standard OLE font and picture dispatch members.
TEST(MemberTables, OleFontAndPicture) {
    ExpectMembers<IFontDisp>({{"Name", 0, kGet | kPut},
                              {"Size", 2, kGet | kPut},
                              {"Bold", 3, kGet | kPut},
                              {"Italic", 4, kGet | kPut},
                              {"Underline", 5, kGet | kPut},
                              {"Strikethrough", 6, kGet | kPut},
                              {"Charset", 8, kGet | kPut}});
    ExpectMembers<IPictureDisp>({{"Type", 3, kGet}, {"Width", 4, kGet}, {"Height", 5, kGet}});
}

// ---- GetIDsOfNames over every table ----

std::string Cased(const char* name, bool upper) {
    // Each char goes through unsigned char before toupper or tolower, because passing a negative
    // char to them is undefined behaviour.
    std::string text = name;
    for (char& c : text)
        c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                  : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every table member must resolve to its DISPID whether its name is given in lower or upper case.
// id starts at 12345, so a call that leaves it unwritten fails the check. An unknown name must
// give DISP_E_UNKNOWNNAME and set the id to DISPID_UNKNOWN.
template <class I> void ExpectNamesResolve(IDispatch* object) {
    for (const auto& row : DispatchMembers<I>()) {
        for (bool upper : {false, true}) {
            SCOPED_TRACE(Cased(row.name, upper));
            Bstr name = Bstr(Cased(row.name, upper));
            OLECHAR* names[] = {name.get()};
            DISPID id = 12345;
            EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
            EXPECT_EQ(id, row.id);
        }
    }
    Bstr unknown("NoSuchMember");
    OLECHAR* names[] = {unknown.get()};
    DISPID id = 12345;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

class MemberNames : public ObjectTest {};

TEST_F(MemberNames, ResolveInAnyCaseAndRejectUnknownNames) {
    ExpectNamesResolve<IOvRectX>(MakeObject<ov::RectObject>().get());
    ExpectNamesResolve<IOvTextX>(MakeObject<ov::TextBoxObject>().get());
    ExpectNamesResolve<IOvGraphicX>(MakeObject<ov::GraphicObject>().get());
    // The font is built from a default FontSpec and the picture from nullptr; name lookup must
    // work without any real font or graphic behind them.
    ExpectNamesResolve<IFontDisp>(MakeObject<ov::FontObject>(ov::FontSpec{}).get());
    ExpectNamesResolve<IPictureDisp>(MakeObject<ov::PictureObject>(nullptr).get());
}

// Names after the first are parameter names. The member ID is still filled in (Width is 2), but
// the unknown parameter gets DISPID_UNKNOWN, and the whole call reports DISP_E_UNKNOWNNAME.
TEST_F(MemberNames, ExtraParameterNamesAreUnknown) {
    auto rect = MakeObject<ov::RectObject>();
    Bstr member("Width"), parameter("Value");
    OLECHAR* names[] = {member.get(), parameter.get()};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(rect->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

// ---- vtable order ----

// The vtable slot of a virtual member function (Itanium C++ ABI member pointers: the
// offset into the vtable plus one, or, on ARM, the offset with the adjustment's low bit set).
template <class M> std::size_t SlotOf(M member) {
    struct Representation {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    // Fails to compile where a member-function pointer is not the two-word form read here.
    static_assert(sizeof(member) == sizeof(rep));
    std::memcpy(&rep, &member, sizeof rep);
    // Worked example: slot 7 with 8-byte pointers is offset 56. On x86-64 the pointer holds 57, so
    // 57 - 1 = 56 and 56 / 8 = 7; on ARM the pointer holds 56 and the adjustment's low bit is set,
    // so 56 / 8 = 7.
    const std::uintptr_t offset = (rep.adj & 1) ? rep.ptr : rep.ptr - 1;
    return offset / sizeof(void*);
}

// Expands the pack in argument order, giving one slot per member in the order listed.
template <class... M> std::vector<std::size_t> Slots(M... members) {
    return {SlotOf(members)...};
}

// Consecutive(7, 3) is {7, 8, 9}; the interface tests expect their members in unbroken slots
// starting at 7.
std::vector<std::size_t> Consecutive(std::size_t first, std::size_t count) {
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(first + i);
    return result;
}

// IUnknown takes slots 0 to 2 and IDispatch slots 3 to 6, so each derived interface's own members
// must begin at slot 7.
TEST(VtableOrder, DispatchStartsAtSlotThreeAndMembersAtSlotSeven) {
    EXPECT_EQ(Slots(&IUnknown::QueryInterface, &IUnknown::AddRef, &IUnknown::Release,
                    &IDispatch::GetTypeInfoCount, &IDispatch::GetTypeInfo,
                    &IDispatch::GetIDsOfNames, &IDispatch::Invoke),
              Consecutive(0, 7));
}

TEST(VtableOrder, RectX) {
    using I = IOvRectX;
    // Twelve get/put pairs fill slots 7 to 18, in the same order as the RectX dispatch table.
    EXPECT_EQ(Slots(&I::get_Height, &I::put_Height, &I::get_Width, &I::put_Width, &I::get_Top,
                    &I::put_Top, &I::get_Left, &I::put_Left, &I::get_Bottom, &I::put_Bottom,
                    &I::get_Right, &I::put_Right),
              Consecutive(7, 12));
}

TEST(VtableOrder, TextX) {
    using I = IOvTextX;
    EXPECT_EQ(Slots(&I::get_Text, &I::put_Text, &I::get_Fill, &I::put_Fill, &I::get_FillColor,
                    &I::put_FillColor, &I::get_Box, &I::put_Box, &I::get_FillColorString,
                    &I::put_FillColorString, &I::get_Font, &I::put_Font, &I::putref_Font,
                    &I::get_Color, &I::put_Color, &I::get_ColorString, &I::put_ColorString,
                    &I::get_Format, &I::put_Format),
              Consecutive(7, 19));
}

TEST(VtableOrder, GraphicX) {
    using I = IOvGraphicX;
    EXPECT_EQ(Slots(&I::get_Filename, &I::put_Filename, &I::Save, &I::get_CompressionQuality,
                    &I::put_CompressionQuality, &I::get_SaveType, &I::put_SaveType, &I::Load,
                    &I::get_IsLoaded, &I::Resize, &I::get_Picture, &I::put_Picture,
                    &I::get_DestRect, &I::put_DestRect, &I::get_SourceRect, &I::put_SourceRect,
                    &I::get_TextBox, &I::put_TextBox, &I::DrawTextBox),
              Consecutive(7, 19));
}

// Forty-two members fill slots 7 to 48. Some properties have only a get, and plain methods sit
// among them, so each entry listed takes exactly one slot.
TEST(VtableOrder, ImageX) {
    using I = IOvImageX;
    EXPECT_EQ(Slots(&I::get_Center, &I::put_Center, &I::get_IncrementalDisplay,
                    &I::put_IncrementalDisplay, &I::get_Picture, &I::put_Picture,
                    &I::get_StretchExpand, &I::put_StretchExpand, &I::get_StretchShrink,
                    &I::put_StretchShrink, &I::get_Transparent, &I::put_Transparent,
                    &I::get_FixedAspect, &I::put_FixedAspect, &I::get_Color, &I::put_Color,
                    &I::get_AutoSize, &I::put_AutoSize, &I::get_DragCursor, &I::put_DragCursor,
                    &I::get_DragMode, &I::put_DragMode, &I::get_Enabled, &I::put_Enabled,
                    &I::get_Visible, &I::put_Visible, &I::get_DoubleBuffered,
                    &I::put_DoubleBuffered, &I::get_AlignDisabled, &I::get_VisibleDockClientCount,
                    &I::DrawTextBiDiModeFlagsReadingOnly, &I::InitiateAction, &I::IsRightToLeft,
                    &I::UseRightToLeftReading, &I::UseRightToLeftScrollBar, &I::get_Cursor,
                    &I::put_Cursor, &I::get_HelpType, &I::put_HelpType, &I::get_HelpKeyword,
                    &I::put_HelpKeyword, &I::SetSubComponent),
              Consecutive(7, 42));
}

// ---- late-bound calls agree with early-bound ones ----

// One value property: the sample a put stores, what a get then reads, and the early-bound
// calls for both.
template <class I> struct ValueProbe {
    const char* name;
    DISPID id;
    // The value passed to the late-bound put.
    ComVariant sample;
    // The Show text both gets must produce after either kind of put, such as "I4:17".
    std::string reads;
    std::function<HRESULT(I*)> earlyPut; // puts the sample
    std::function<std::string(I*)> earlyGet;
};

// Builds the same "KIND:value" text that Show makes, so early and late reads compare as plain
// strings.
template <class T> std::string Scalar(const char* kind, T value) {
    return std::string(kind) + ":" + std::to_string(value);
}

// Each probe gets two fresh objects, so one path's stored value never carries into the other. The
// checks are late put then late and early get, and early put then late get. An ASSERT failure
// returns from this function and skips the probes after it.
template <class I, class Make>
void ExpectLateAgreesWithEarly(Make make, const std::vector<ValueProbe<I>>& probes) {
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        {
            // Late-bound put, then both gets.
            auto object = make();
            ASSERT_EQ(DispatchPut(object.get(), probe.id, probe.sample), S_OK);
            ComVariant late;
            ASSERT_EQ(DispatchGet(object.get(), probe.id, late.put()), S_OK);
            EXPECT_EQ(Show(late), probe.reads);
            EXPECT_EQ(probe.earlyGet(object.get()), probe.reads);
        }
        {
            // Early-bound put, late-bound get.
            auto object = make();
            ASSERT_EQ(probe.earlyPut(object.get()), S_OK);
            ComVariant late;
            ASSERT_EQ(DispatchGet(object.get(), probe.id, late.put()), S_OK);
            EXPECT_EQ(Show(late), probe.reads);
        }
    }
}

// Types of size 2 are labelled I2 and all others I4, matching the variant types Show prints; the
// value goes through long long so that std::to_string accepts enums such as TxOvImageType too.
// SaveType 256 reads as "I4:256".
template <class I, class T> std::function<std::string(I*)> GetInt(HRESULT (I::*get)(T*)) {
    return [get](I* object) {
        T value{};
        EXPECT_EQ((object->*get)(&value), S_OK);
        return Scalar(sizeof(T) == 2 ? "I2" : "I4", static_cast<long long>(value));
    };
}

// VARIANT_TRUE is -1, so a true value gives "BOOL:-1", as Show prints it.
template <class I> std::function<std::string(I*)> GetBool(HRESULT (I::*get)(VARIANT_BOOL*)) {
    return [get](I* object) {
        VARIANT_BOOL value{};
        EXPECT_EQ((object->*get)(&value), S_OK);
        return Scalar("BOOL", static_cast<int>(value));
    };
}

template <class I> std::function<std::string(I*)> GetText(HRESULT (I::*get)(BSTR*)) {
    return [get](I* object) {
        Bstr value;
        EXPECT_EQ((object->*get)(value.put()), S_OK);
        return "BSTR:" + value.latin1();
    };
}

// The temporary Bstr lives until the end of the full expression, so the string stays valid for the
// whole put call.
template <class I> std::function<HRESULT(I*)> PutText(HRESULT (I::*put)(BSTR), const char* text) {
    return [put, text](I* object) { return (object->*put)(Bstr(text).get()); };
}

class LateBinding : public ObjectTest {};

TEST_F(LateBinding, RectXValuesAgree) {
    using I = IOvRectX;
    // The early put stores the same sample as the late one. Width's sample of -23 shows a negative
    // width is stored and read back unchanged.
    auto probe = [](const char* name, DISPID id, HRESULT (I::*put)(std::int32_t),
                    HRESULT (I::*get)(std::int32_t*), std::int32_t sample) {
        return ValueProbe<I>{name,
                             id,
                             ComVariant(sample),
                             Scalar("I4", sample),
                             [put, sample](I* o) { return (o->*put)(sample); },
                             GetInt(get)};
    };
    ExpectLateAgreesWithEarly<I>([] { return MakeObject<ov::RectObject>(); },
                                 {probe("Height", 1, &I::put_Height, &I::get_Height, 17),
                                  probe("Width", 2, &I::put_Width, &I::get_Width, -23),
                                  probe("Top", 3, &I::put_Top, &I::get_Top, 31),
                                  probe("Left", 4, &I::put_Left, &I::get_Left, 47),
                                  probe("Bottom", 8, &I::put_Bottom, &I::get_Bottom, 59),
                                  probe("Right", 9, &I::put_Right, &I::get_Right, 61)});
}

TEST_F(LateBinding, TextXValuesAgree) {
    using I = IOvTextX;
    // The Text sample holds a non-ASCII byte and a CR LF pair, which must come back unchanged both
    // ways. Colour strings come back in upper case, so "12ab34" reads "34AB12". 0x123456 reads as
    // decimal 1193046.
    ExpectLateAgreesWithEarly<I>(
        [] { return MakeObject<ov::TextBoxObject>(); },
        {
            {"Text", 4, ComVariant(std::string_view("Caf\xe9\r\nline")), "BSTR:Caf\xe9\r\nline",
             PutText(&I::put_Text, "Caf\xe9\r\nline"), GetText(&I::get_Text)},
            {"Fill", 6, ComVariant(VARIANT_TRUE), "BOOL:-1",
             [](I* o) { return o->put_Fill(VARIANT_TRUE); }, GetBool(&I::get_Fill)},
            {"FillColor", 7, ComVariant(0x123456), "I4:1193046",
             [](I* o) { return o->put_FillColor(0x123456); }, GetInt(&I::get_FillColor)},
            // Colour strings are read back in storage order: blue, green, red.
            {"FillColorString", 2, ComVariant(std::string_view("FF8000")), "BSTR:0080FF",
             PutText(&I::put_FillColorString, "FF8000"), GetText(&I::get_FillColorString)},
            {"Color", 1, ComVariant(0x00FF00), "I4:65280",
             [](I* o) { return o->put_Color(0x00FF00); }, GetInt(&I::get_Color)},
            {"ColorString", 8, ComVariant(std::string_view("12ab34")), "BSTR:34AB12",
             PutText(&I::put_ColorString, "12ab34"), GetText(&I::get_ColorString)},
            {"Format", 9, ComVariant(37), "I4:37", [](I* o) { return o->put_Format(37); },
             GetInt(&I::get_Format)},
        });
}

// A quality of 300 is read back unchanged, so the stored value is not clamped on either path.
TEST_F(LateBinding, GraphicXValuesAgree) {
    using I = IOvGraphicX;
    ExpectLateAgreesWithEarly<I>(
        [] { return MakeObject<ov::GraphicObject>(); },
        {
            {"Filename", 3, ComVariant(std::string_view("/tmp/frame.bmp")), "BSTR:/tmp/frame.bmp",
             PutText(&I::put_Filename, "/tmp/frame.bmp"), GetText(&I::get_Filename)},
            {"CompressionQuality", 5, ComVariant(300), "I4:300",
             [](I* o) { return o->put_CompressionQuality(300); },
             GetInt(&I::get_CompressionQuality)},
            // Values outside the enumeration are stored as they come.
            {"SaveType", 6, ComVariant(256), "I4:256",
             [](I* o) { return o->put_SaveType(static_cast<TxOvImageType>(256)); },
             GetInt(&I::get_SaveType)},
        });
}

// The late put takes a double, read back through Show as "R8:12.500000", the six decimals
// std::to_string prints. Charset is sent as a 16-bit value and reads back as I2, because it is
// stored as a 2-byte type.
TEST_F(LateBinding, OleFontValuesAgree) {
    using I = IFontDisp;
    ExpectLateAgreesWithEarly<I>(
        [] { return MakeObject<ov::FontObject>(ov::FontSpec{}); },
        {
            {"Name", 0, ComVariant(std::string_view("DejaVu Sans")), "BSTR:DejaVu Sans",
             PutText(&I::put_Name, "DejaVu Sans"), GetText(&I::get_Name)},
            {"Size", 2, ComVariant(12.5), "R8:12.500000", [](I* o) { return o->put_Size(12.5); },
             [](I* o) {
                 double size = 0;
                 EXPECT_EQ(o->get_Size(&size), S_OK);
                 return "R8:" + std::to_string(size);
             }},
            {"Bold", 3, ComVariant(VARIANT_TRUE), "BOOL:-1",
             [](I* o) { return o->put_Bold(VARIANT_TRUE); }, GetBool(&I::get_Bold)},
            {"Italic", 4, ComVariant(VARIANT_TRUE), "BOOL:-1",
             [](I* o) { return o->put_Italic(VARIANT_TRUE); }, GetBool(&I::get_Italic)},
            {"Underline", 5, ComVariant(VARIANT_TRUE), "BOOL:-1",
             [](I* o) { return o->put_Underline(VARIANT_TRUE); }, GetBool(&I::get_Underline)},
            {"Strikethrough", 6, ComVariant(VARIANT_TRUE), "BOOL:-1",
             [](I* o) { return o->put_Strikethrough(VARIANT_TRUE); },
             GetBool(&I::get_Strikethrough)},
            {"Charset", 8, ComVariant(std::int16_t{204}), "I2:204",
             [](I* o) { return o->put_Charset(204); }, GetInt(&I::get_Charset)},
        });
}

// The inner objects come back as the same object whichever way they are asked for.
TEST_F(LateBinding, InnerObjectsAreTheSameEarlyAndLate) {
    auto graphic = MakeObject<ov::GraphicObject>();
    struct Inner {
        DISPID id;
        HRESULT (IOvGraphicX::*get)(IOvRectX**);
    };
    for (const Inner& inner :
         {Inner{8, &IOvGraphicX::get_DestRect}, Inner{12, &IOvGraphicX::get_SourceRect}}) {
        ComVariant late;
        ASSERT_EQ(DispatchGet(graphic.get(), inner.id, late.put()), S_OK);
        // The type is checked before pdispVal is read, since that field only holds a meaningful
        // pointer when vt is VT_DISPATCH.
        ASSERT_EQ(late.vt, VT_DISPATCH);
        ComPtr<IOvRectX> early;
        ASSERT_EQ((graphic.get()->*inner.get)(early.put()), S_OK);
        // Compared through Identity, because COM requires a query for IUnknown to give one pointer
        // per object, while other interface pointers to the same object may differ.
        EXPECT_EQ(Identity(late.pdispVal), Identity(early.get()));
    }
    ComVariant lateText;
    // DISPID 1 is TextBox, and on the text layer 3 is Box and 5 is Font, as the member tables
    // above list.
    ASSERT_EQ(DispatchGet(graphic.get(), 1, lateText.put()), S_OK);
    ComPtr<IOvTextX> earlyText;
    ASSERT_EQ(graphic->get_TextBox(earlyText.put()), S_OK);
    EXPECT_EQ(Identity(lateText.pdispVal), Identity(earlyText.get()));

    ComVariant lateBox, lateFont;
    ComPtr<IOvRectX> earlyBox;
    ComPtr<IFontDisp> earlyFont;
    ASSERT_EQ(DispatchGet(earlyText.get(), 3, lateBox.put()), S_OK);
    ASSERT_EQ(earlyText->get_Box(earlyBox.put()), S_OK);
    EXPECT_EQ(Identity(lateBox.pdispVal), Identity(earlyBox.get()));
    ASSERT_EQ(DispatchGet(earlyText.get(), 5, lateFont.put()), S_OK);
    ASSERT_EQ(earlyText->get_Font(earlyFont.put()), S_OK);
    EXPECT_EQ(Identity(lateFont.pdispVal), Identity(earlyFont.get()));
}

// The methods fail or succeed alike, with the same error record.
TEST_F(LateBinding, GraphicXMethodsAgree) {
    struct MethodProbe {
        const char* name;
        DISPID id;
        HRESULT (IOvGraphicX::*call)();
    };
    for (const MethodProbe& method :
         {MethodProbe{"Save", 4, &IOvGraphicX::Save}, MethodProbe{"Load", 9, &IOvGraphicX::Load},
          MethodProbe{"Resize", 11, &IOvGraphicX::Resize},
          MethodProbe{"DrawTextBox", 2, &IOvGraphicX::DrawTextBox}}) {
        SCOPED_TRACE(method.name);
        // A fresh object has no picture and no file name.
        auto early = MakeObject<ov::GraphicObject>();
        const HRESULT earlyResult = (early.get()->*method.call)();
        const Record earlyRecord = TakeRecord();
        auto late = MakeObject<ov::GraphicObject>();
        const HRESULT lateResult = DispatchCall(late.get(), method.id);
        const Record lateRecord = TakeRecord();
        EXPECT_EQ(lateResult, earlyResult);
        EXPECT_EQ(lateRecord.present, earlyRecord.present);
        EXPECT_EQ(lateRecord.description, earlyRecord.description);
    }
}

TEST_F(LateBinding, IsLoadedAndPictureReadLate) {
    auto graphic = MakeObject<ov::GraphicObject>();
    ComVariant loaded;
    // IsLoaded reads FALSE while no graphic is set and TRUE after setGraphic, with no Load call.
    ASSERT_EQ(DispatchGet(graphic.get(), 10, loaded.put()), S_OK);
    EXPECT_EQ(Show(loaded), "BOOL:0");
    graphic->picture().setGraphic(MakeTestGraphic(64, 48));
    ASSERT_EQ(DispatchGet(graphic.get(), 10, loaded.put()), S_OK);
    EXPECT_EQ(Show(loaded), "BOOL:-1");

    ComVariant picture;
    ASSERT_EQ(DispatchGet(graphic.get(), 22, picture.put()), S_OK);
    ASSERT_EQ(picture.vt, VT_DISPATCH);
    ComVariant width;
    // DISPID 4 is the picture's Width, read late from the picture object itself and matching the
    // 64-pixel test graphic.
    ASSERT_EQ(DispatchGet(picture.pdispVal, 4, width.put()), S_OK);
    EXPECT_EQ(Show(width), "I4:64");
    ComPtr<IPictureDisp> early;
    ASSERT_EQ(graphic->get_Picture(early.put()), S_OK);
    EXPECT_EQ(Identity(picture.pdispVal), Identity(early.get()));
}

} // namespace
