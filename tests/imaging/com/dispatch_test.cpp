// The Invoke protocol, QueryInterface rules and the failure guard, on the library's own
// classes.

#include "core/ErrorInfo.h"
#include "core/Guard.h"
#include "core/Module.h"

#include "core/OvErrors.h"
#include "objects/OvGraphicX.h"
#include "objects/OvRectX.h"
#include "objects/OvTextX.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

// Lets gtest print GUIDs by name when EXPECT_EQ on interface ids fails.
inline void PrintTo(const GUID& guid, std::ostream* os) {
    *os << GuidToString(guid);
}

// A member shape of every kind the dispatch thunks handle, including those only the image
// control has: colours (OLE_COLOR), methods with arguments and methods with a result.
struct IProbe : IDispatch {
    static constexpr IID iid{
        0x3C1A5E77, 0x1D2B, 0x4E0F, {0x8A, 0x11, 0x52, 0x6B, 0x0C, 0x9D, 0x3E, 0x70}};

    virtual HRESULT get_Color(OLE_COLOR* value) = 0;
    virtual HRESULT put_Color(OLE_COLOR value) = 0;
    virtual HRESULT get_Cursor(std::int16_t* value) = 0;
    virtual HRESULT put_Cursor(std::int16_t value) = 0;
    virtual HRESULT Mark(VARIANT_BOOL on) = 0;
    virtual HRESULT Measure(std::int32_t* flags) = 0;
    // Takes a number, text and an enum and returns text, so conversions in both directions and
    // argument order can be seen in one call.
    virtual HRESULT Combine(std::int32_t number, BSTR text, TxDragMode mode, BSTR* result) = 0;
};

// Declared ahead of TProbe and defined after it, outside the anonymous namespace, because the
// specialization belongs to ov::com.
template <> std::span<const ov::com::DispMember<IProbe>> ov::com::DispatchMembers<IProbe>();

namespace {

// Stores each value in a public field, so the tests can check what dispatch passed without calling
// the getters.
class TProbe final : public ov::com::AutomationObject<TProbe, IProbe> {
public:
    static constexpr ov::com::ClassInfo kClassInfo{nullptr, "OvAPI.Probe", "probe", &IProbe::iid};

    HRESULT get_Color(OLE_COLOR* value) override { return out(value, color); }
    HRESULT put_Color(OLE_COLOR value) override { return (color = value), S_OK; }
    HRESULT get_Cursor(std::int16_t* value) override { return out(value, cursor); }
    HRESULT put_Cursor(std::int16_t value) override { return (cursor = value), S_OK; }
    HRESULT Mark(VARIANT_BOOL on) override { return (marked = on), S_OK; }
    // Always reports 0x20000, so a method's result can be checked as a VT_I4.
    HRESULT Measure(std::int32_t* flags) override { return out(flags, 0x20000); }
    // Joins number, text and mode, e.g. 7, "-and-" and 1 give "7-and-1".
    HRESULT Combine(std::int32_t number, BSTR text, TxDragMode mode, BSTR* result) override {
        return out(result, BstrFromLatin1(std::to_string(number) + Latin1FromBstr(text) +
                                          std::to_string(static_cast<int>(mode))));
    }

    OLE_COLOR color = 0;
    std::int16_t cursor = 0;
    VARIANT_BOOL marked = VARIANT_FALSE;
};

} // namespace

template <> std::span<const ov::com::DispMember<IProbe>> ov::com::DispatchMembers<IProbe>() {
    // The DISPIDs here are the ones the tests pass to Invoke: -501 Color, 22 Cursor, 26 Mark, 15
    // Measure, 30 Combine.
    static constexpr DispMember<IProbe> kMembers[] = {
        Property<&IProbe::get_Color, &IProbe::put_Color>("Color", -501),
        Property<&IProbe::get_Cursor, &IProbe::put_Cursor>("Cursor", 22),
        Method<&IProbe::Mark>("Mark", 26),
        Method<&IProbe::Measure>("Measure", 15),
        Method<&IProbe::Combine>("Combine", 30),
    };
    // The array is static, so the returned span stays valid after the call.
    return kMembers;
}

namespace {

using ov::com::MakeObject;

class Invoking : public ::testing::Test {
protected:
    HRESULT invoke(IDispatch* object, DISPID id, std::uint16_t flags, std::vector<VARIANT> args,
                   std::vector<DISPID> named, VARIANT* result = nullptr) {
        // DISPPARAMS lists the arguments, the named ids, then both counts; empty vectors are
        // passed as null pointers.
        DISPPARAMS params{
            args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
            static_cast<std::uint32_t>(args.size()), static_cast<std::uint32_t>(named.size())};
        // Preset to 99, so a test can see whether Invoke wrote an argument position.
        argError = 99;
        // No locale, no EXCEPINFO; the result pointer may be null.
        return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, &argError);
    }

    std::uint32_t argError = 0;
};

struct ProtocolCase {
    const char* name;
    DISPID id;
    std::uint16_t flags;
    std::vector<VARIANT> args;
    std::vector<DISPID> named;
    HRESULT expected;
};

VARIANT I4(std::int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Each case breaks a rule of the Invoke protocol, so none of them may reach the member.
TEST_F(Invoking, ProtocolErrorsAreReportedWithoutCallingTheMember) {
    auto graphic = MakeObject<ov::GraphicObject>();
    const std::vector<ProtocolCase> cases = {
        {"unknown member", 777, DISPATCH_PROPERTYGET, {}, {}, DISP_E_MEMBERNOTFOUND},
        {"put without the named argument",
         5,
         DISPATCH_PROPERTYPUT,
         {I4(1)},
         {},
         DISP_E_PARAMNOTFOUND},
        {"put with two values",
         5,
         DISPATCH_PROPERTYPUT,
         {I4(1), I4(2)},
         {DISPID_PROPERTYPUT},
         DISP_E_BADPARAMCOUNT},
        {"get with an argument", 5, DISPATCH_PROPERTYGET, {I4(1)}, {}, DISP_E_BADPARAMCOUNT},
        {"get with a named argument",
         5,
         DISPATCH_PROPERTYGET,
         {I4(1)},
         {DISPID_PROPERTYPUT},
         DISP_E_NONAMEDARGS},
        {"put of a read-only property",
         10,
         DISPATCH_PROPERTYPUT,
         {I4(1)},
         {DISPID_PROPERTYPUT},
         DISP_E_MEMBERNOTFOUND},
        {"putref of a value property",
         5,
         DISPATCH_PROPERTYPUTREF,
         {I4(1)},
         {DISPID_PROPERTYPUT},
         DISP_E_MEMBERNOTFOUND},
        {"a property called as a method", 5, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND},
        {"a method read as a property", 9, DISPATCH_PROPERTYGET, {}, {}, DISP_E_MEMBERNOTFOUND},
        {"a method with an argument", 9, DISPATCH_METHOD, {I4(1)}, {}, DISP_E_BADPARAMCOUNT},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invoke(graphic.get(), c.id, c.flags, c.args, c.named), c.expected);
        // Only a member that ran can leave an error record, so finding one here would mean the
        // call got past the checks.
        EXPECT_FALSE(ov::com::TakeThreadErrorInfo()) << "no member ran, so no record";
    }
    // Checks that the refused puts left the object's state at its initial value.
    std::int32_t quality = -1;
    graphic->get_CompressionQuality(&quality);
    EXPECT_EQ(quality, 0);
}

TEST_F(Invoking, ArgumentsAreConvertedOrRefusedWithTheirPosition) {
    auto rect = MakeObject<ov::RectObject>();
    // Text holding a number is converted to the integer property.
    ComVariant text(std::string_view("42"));
    EXPECT_EQ(DispatchPut(rect.get(), OvRectXDispId::Width, text), S_OK);
    std::int32_t width = 0;
    rect->get_Width(&width);
    EXPECT_EQ(width, 42);

    ComVariant bad(std::string_view("wide"));
    EXPECT_EQ(
        invoke(rect.get(), OvRectXDispId::Width, DISPATCH_PROPERTYPUT, {bad}, {DISPID_PROPERTYPUT}),
        DISP_E_TYPEMISMATCH);
    // The bad value is the only argument, so its position is 0.
    EXPECT_EQ(argError, 0u);
    rect->get_Width(&width);
    // A refused put leaves the previous value in place.
    EXPECT_EQ(width, 42);

    // An object where a number is expected, and a number where an object is.
    auto text2 = MakeObject<ov::TextBoxObject>();
    ComVariant object(static_cast<IDispatch*>(rect.get()));
    // Format expects a number and gets an object; Box expects an object and gets a number.
    EXPECT_EQ(DispatchPut(text2.get(), OvTextXDispId::Format, object), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(DispatchPut(text2.get(), OvTextXDispId::Box, ComVariant(5)), DISP_E_TYPEMISMATCH);
    // An object of the wrong interface.
    ComVariant textObject(static_cast<IDispatch*>(text2.get()));
    auto graphic = MakeObject<ov::GraphicObject>();
    // DestRect needs a rectangle object, so a text box's IDispatch is refused even though it is an
    // object.
    EXPECT_EQ(DispatchPut(graphic.get(), OvGraphicXDispId::DestRect, textObject),
              DISP_E_TYPEMISMATCH);
}

TEST_F(Invoking, PropertyReadAsMethodOrGetAndResultsDroppedSafely) {
    // The object count after the scope must equal this, proving that the results handed out by
    // Invoke were released.
    const long before = ov::com::ObjectCount();
    {
        auto graphic = MakeObject<ov::GraphicObject>();
        graphic->put_Filename(Bstr("name.bmp").get());
        ComVariant result;
        // Clients that cannot tell a property from a method ask with both flags.
        EXPECT_EQ(invoke(graphic.get(), OvGraphicXDispId::Filename,
                         DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {}, result.put()),
                  S_OK);
        EXPECT_EQ(Latin1FromBstr(result.bstrVal), "name.bmp");
        // With no result the text and the object handed out are released at once.
        EXPECT_EQ(invoke(graphic.get(), OvGraphicXDispId::Filename, DISPATCH_PROPERTYGET, {}, {}),
                  S_OK);
        // An object handed out with no result pointer must be released at once, or the count check
        // below fails.
        EXPECT_EQ(invoke(graphic.get(), OvGraphicXDispId::TextBox, DISPATCH_PROPERTYGET, {}, {}),
                  S_OK);
    }
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

TEST_F(Invoking, EveryMemberShapeConverts) {
    auto probe = MakeObject<TProbe>();
    // System colours have the top bit set and travel as negative 32-bit integers.
    ASSERT_EQ(DispatchPut(probe.get(), -501, ComVariant(static_cast<std::int32_t>(0x80000005u))),
              S_OK);
    EXPECT_EQ(probe->color, 0x80000005u);
    ComVariant color;
    ASSERT_EQ(DispatchGet(probe.get(), -501, color.put()), S_OK);
    EXPECT_EQ(color.vt, VT_I4);
    EXPECT_EQ(static_cast<std::uint32_t>(color.lVal), 0x80000005u);

    ASSERT_EQ(DispatchPut(probe.get(), 22, ComVariant(-12)), S_OK);
    EXPECT_EQ(probe->cursor, -12);
    ComVariant cursor;
    ASSERT_EQ(DispatchGet(probe.get(), 22, cursor.put()), S_OK);
    // A 16-bit property comes back as VT_I2, not widened.
    EXPECT_EQ(cursor.vt, VT_I2);
    EXPECT_EQ(cursor.iVal, -12);
    // 70000 does not fit in 16 bits, so the put is refused rather than truncated.
    EXPECT_EQ(DispatchPut(probe.get(), 22, ComVariant(70000)), DISP_E_TYPEMISMATCH);

    EXPECT_EQ(invoke(probe.get(), 26, DISPATCH_METHOD, {ComVariant(VARIANT_TRUE)}, {}), S_OK);
    EXPECT_EQ(probe->marked, VARIANT_TRUE);

    ComVariant flags;
    ASSERT_EQ(DispatchCall(probe.get(), 15, flags.put()), S_OK);
    EXPECT_EQ(flags.vt, VT_I4);
    EXPECT_EQ(flags.lVal, 0x20000);

    // Arguments arrive last first.
    ComVariant combined;
    // The array is reversed: number 7, text "-and-", mode 1.
    ASSERT_EQ(invoke(probe.get(), 30, DISPATCH_METHOD,
                     {ComVariant(1), ComVariant(std::string_view("-and-")), ComVariant(7)}, {},
                     combined.put()),
              S_OK);
    EXPECT_EQ(Latin1FromBstr(combined.bstrVal), "7-and-1");
    // A bad argument is named by its place in the argument array.
    EXPECT_EQ(invoke(probe.get(), 30, DISPATCH_METHOD,
                     {ComVariant(1), ComVariant(std::string_view("x")),
                      ComVariant(std::string_view("seven"))},
                     {}, combined.put()),
              DISP_E_TYPEMISMATCH);
    // "seven" sits at index 2 of the array, which is the first parameter, number, so it is the one
    // that fails.
    EXPECT_EQ(argError, 2u);
    // One argument for a method of three.
    EXPECT_EQ(invoke(probe.get(), 30, DISPATCH_METHOD, {ComVariant(1)}, {}), DISP_E_BADPARAMCOUNT);
}

TEST_F(Invoking, TypeInformationIsNotServedAndInterfacesMustBeNull) {
    auto rect = MakeObject<ov::RectObject>();
    std::uint32_t count = 7;
    EXPECT_EQ(rect->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Preset to a non-null value to prove GetTypeInfo clears the out pointer.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(rect->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(info, nullptr);
    ComVariant result;
    // Invoke refuses any riid other than IID_NULL.
    EXPECT_EQ(rect->Invoke(1, IOvRectX::iid, 0, DISPATCH_PROPERTYGET, nullptr, result.put(),
                           nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(
        rect->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, result.put(), nullptr, nullptr),
        S_OK);
}

// ---- QueryInterface ----

TEST(QueryInterface, IdentityDefaultDispatchAndErrorSupport) {
    auto text = MakeObject<ov::TextBoxObject>();
    ComPtr<IUnknown> fromText, fromDispatch;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(text->QueryInterface(IUnknown::iid, fromText.putVoid()), S_OK);
    ASSERT_EQ(text->QueryInterface(IDispatch::iid, dispatch.putVoid()), S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IUnknown::iid, fromDispatch.putVoid()), S_OK);
    EXPECT_EQ(fromText.get(), fromDispatch.get());
    // The default IDispatch is the object's own interface pointer, not a separate one.
    EXPECT_EQ(static_cast<void*>(dispatch.get()),
              static_cast<void*>(static_cast<IOvTextX*>(text.get())));

    auto support = ComPtr<IOvTextX>(text).query<ISupportErrorInfo>();
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IOvTextX::iid), S_OK);
    // Error records are supported only for the object's own interface.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IOvRectX::iid), S_FALSE);

    // Preset so the test sees the failing QueryInterface null the out pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(text->QueryInterface(IOvRectX::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // A null out pointer is refused before the interface is looked up.
    EXPECT_EQ(text->QueryInterface(IOvRectX::iid, nullptr), E_POINTER);
}

TEST(QueryInterface, ReferencesCountUpAndDown) {
    const long before = ov::com::ObjectCount();
    // detach hands over the only reference, so the count starts at 1.
    IOvRectX* rect = MakeObject<ov::RectObject>().detach();
    EXPECT_EQ(ov::com::ObjectCount(), before + 1);
    EXPECT_EQ(rect->AddRef(), 2u);
    EXPECT_EQ(rect->Release(), 1u);
    // The last Release destroys the object, which brings ObjectCount back.
    EXPECT_EQ(rect->Release(), 0u);
    EXPECT_EQ(ov::com::ObjectCount(), before);
}

// ---- the guard ----

const ov::com::ClassInfo kProbeClass{&CLSID_OvRectX, "OvAPI.Probe", "probe", &IOvRectX::iid};

struct GuardCase {
    const char* name;
    std::function<void()> body;
    HRESULT result;
    const char* description;
};

TEST(Guard, FailuresBecomeResultsAndRecords) {
    // A failure code other than E_UNEXPECTED, so the test can see an OLE error keep its own
    // result.
    const HRESULT oleFailure = MakeHResult(0x80070005u);
    const std::vector<GuardCase> cases = {
        {"library failure", [] { throw ov::ENoGraphic("No graphic to resize!"); }, E_UNEXPECTED,
         "No graphic to resize!"},
        {"OLE call failure keeps its result",
         [&] { throw ov::EOleError("The picture could not be read", oleFailure); }, oleFailure,
         "The picture could not be read"},
        {"standard exception", [] { throw std::out_of_range("index 9 out of range"); },
         E_UNEXPECTED, "index 9 out of range"},
        {"anything else", [] { throw 42; }, E_UNEXPECTED, "Unexpected failure"},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ov::com::Guarded(kProbeClass, c.body), c.result);
        // The record is taken, which clears it before the next case.
        ComPtr<IErrorInfo> info = ov::com::TakeThreadErrorInfo();
        ASSERT_TRUE(info);
        Bstr description, source;
        GUID iid{};
        info->GetDescription(description.put());
        info->GetSource(source.put());
        info->GetGUID(&iid);
        EXPECT_EQ(description.latin1(), c.description);
        EXPECT_EQ(source.latin1(), "OvAPI.Probe");
        // The record's source and interface come from the class info given to Guarded.
        EXPECT_EQ(iid, IOvRectX::iid);
    }
    EXPECT_EQ(ov::com::Guarded(kProbeClass, [] {}), S_OK);
    // A body that does not throw leaves no record.
    EXPECT_FALSE(ov::com::TakeThreadErrorInfo());
}

TEST(Guard, RecordsBelongToTheirThread) {
    ov::com::SetThreadErrorInfo(ov::com::MakeErrorInfo("here", "OvAPI.Probe", IOvRectX::iid));
    bool otherThreadSawOne = true;
    // A fresh thread has no record of its own and cannot see this thread's record.
    std::thread other(
        [&] { otherThreadSawOne = static_cast<bool>(ov::com::TakeThreadErrorInfo()); });
    other.join();
    EXPECT_FALSE(otherThreadSawOne);
    EXPECT_TRUE(ov::com::TakeThreadErrorInfo());
    EXPECT_FALSE(ov::com::TakeThreadErrorInfo()) << "taking a record clears it";
}

} // namespace
