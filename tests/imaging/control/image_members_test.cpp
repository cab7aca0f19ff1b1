// The members of IOvImageX as clients see them: the dispatch table, late-bound calls agreeing
// with early-bound ones, the defaults of a new control, the guard and reference counting.

#include "ControlTestSupport.h"

#include "core/ClassFactory.h"

#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace ovtest;
using ov::com::DispatchMembers;

// One text per variant to compare results by; an interface shows its object identity.
std::string Show(const VARIANT& v) {
    std::ostringstream text;
    // Each text starts with the variant type, so the same number in two types reads differently;
    // for example an I2 holding -12 gives "I2:-12", while an I4 gives "I4:-12".
    switch (v.vt) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_I2:
        text << "I2:" << v.iVal;
        break;
    case VT_I4:
        text << "I4:" << v.lVal;
        break;
    // The VARIANT_BOOL is printed as its number, so true shows as "BOOL:-1" and false as "BOOL:0".
    case VT_BOOL:
        text << "BOOL:" << v.boolVal;
        break;
    case VT_BSTR:
        text << "BSTR:" << Latin1FromBstr(v.bstrVal);
        break;
    // Objects are compared through their IUnknown pointer, which COM keeps the same for one object
    // whatever interface was queried; a null dispatch pointer shows a null address.
    case VT_DISPATCH: {
        ComPtr<IUnknown> identity;
        if (v.pdispVal)
            v.pdispVal->QueryInterface(IUnknown::iid, identity.putVoid());
        text << "OBJECT:" << static_cast<const void*>(identity.get());
        break;
    }
    // Any other type shows as VT followed by its type number, so an unexpected type still fails
    // the comparison with a readable text.
    default:
        text << "VT" << v.vt;
    }
    return text.str();
}

// This builds the same form Show gives; for example, Scalar("I2", -12) is "I2:-12".
template <class T> std::string Scalar(const char* kind, T value) {
    return std::string(kind) + ":" + std::to_string(value);
}

using I = IOvImageX;

// How each member of the table is called early bound: a sample value to put (none for read-only
// members and methods) and the early-bound read of the value in the form Show gives.
struct Probe {
    // The sample stays empty for read-only properties and for methods that take no argument.
    ComVariant sample;
    // This is null for members that cannot be put; SetSubComponent uses it as its early-bound
    // call.
    std::function<HRESULT(I*, const ComVariant&)> earlyPut;
    // This is null only for SetSubComponent, and the tests use that null to tell a method taking
    // an argument from one returning a result.
    std::function<std::string(I*)> earlyRead;
};

// The early getter must succeed; the value is widened to int, so VARIANT_TRUE gives "BOOL:-1",
// just as Show does for a VT_BOOL.
std::function<std::string(I*)> Bool(HRESULT (I::*get)(VARIANT_BOOL*)) {
    return [get](I* c) {
        VARIANT_BOOL value{};
        EXPECT_EQ((c->*get)(&value), S_OK);
        return Scalar("BOOL", static_cast<int>(value));
    };
}
// The label is chosen by the size of T: a 2-byte type gives I2, anything else I4; the value is
// widened to int32, so a negative short stays negative, e.g. -13 gives "I2:-13".
template <class T> std::function<std::string(I*)> Int(HRESULT (I::*get)(T*)) {
    return [get](I* c) {
        T value{};
        EXPECT_EQ((c->*get)(&value), S_OK);
        return Scalar(sizeof(T) == 2 ? "I2" : "I4", static_cast<std::int32_t>(value));
    };
}
std::function<HRESULT(I*, const ComVariant&)> PutBool(HRESULT (I::*put)(VARIANT_BOOL)) {
    // The boolVal of the sample is passed on unchanged, without normalising it to -1 or 0.
    return [put](I* c, const ComVariant& v) { return (c->*put)(v.boolVal); };
}
Probe FlagProbe(HRESULT (I::*get)(VARIANT_BOOL*), HRESULT (I::*put)(VARIANT_BOOL),
                VARIANT_BOOL sample) {
    // Each flag's sample is the opposite of that flag's default as listed in
    // ANewControlHasItsDefaults.
    return {ComVariant(sample), PutBool(put), Bool(get)};
}

std::map<std::string, Probe> Probes(ComPtr<IPictureDisp> picture) {
    // There is one probe per member, keyed by its dispatch name; the picture passed in becomes
    // Picture's sample.
    std::map<std::string, Probe> probes;
    probes["Center"] = FlagProbe(&I::get_Center, &I::put_Center, VARIANT_TRUE);
    probes["IncrementalDisplay"] =
        FlagProbe(&I::get_IncrementalDisplay, &I::put_IncrementalDisplay, VARIANT_TRUE);
    // The picture is held as IDispatch, so both reads go through Show and compare by object
    // identity.
    probes["Picture"] = {ComVariant(static_cast<IDispatch*>(picture.get())),
                         [](I* c, const ComVariant& v) {
                             return c->put_Picture(static_cast<IPictureDisp*>(v.pdispVal));
                         },
                         [](I* c) {
                             ComPtr<IPictureDisp> value;
                             EXPECT_EQ(c->get_Picture(value.put()), S_OK);
                             return Show(ComVariant(static_cast<IDispatch*>(value.get())));
                         }};
    probes["StretchExpand"] = FlagProbe(&I::get_StretchExpand, &I::put_StretchExpand, VARIANT_TRUE);
    probes["StretchShrink"] = FlagProbe(&I::get_StretchShrink, &I::put_StretchShrink, VARIANT_TRUE);
    probes["Transparent"] = FlagProbe(&I::get_Transparent, &I::put_Transparent, VARIANT_TRUE);
    probes["FixedAspect"] = FlagProbe(&I::get_FixedAspect, &I::put_FixedAspect, VARIANT_FALSE);
    // A colour travels as a 32-bit integer, a system colour as a negative one.
    probes["Color"] = {ComVariant(std::int32_t(0x80000008u)),
                       [](I* c, const ComVariant& v) { return c->put_Color(OLE_COLOR(v.lVal)); },
                       Int(&I::get_Color)};
    probes["AutoSize"] = FlagProbe(&I::get_AutoSize, &I::put_AutoSize, VARIANT_TRUE);
    // Both DragCursor and Cursor take negative 16-bit samples that differ from their defaults of
    // -12 and 0.
    probes["DragCursor"] = {ComVariant(std::int16_t{-13}),
                            [](I* c, const ComVariant& v) { return c->put_DragCursor(v.iVal); },
                            Int(&I::get_DragCursor)};
    probes["DragMode"] = {
        ComVariant(std::int32_t{dmAutomatic}),
        [](I* c, const ComVariant& v) { return c->put_DragMode(static_cast<TxDragMode>(v.lVal)); },
        Int(&I::get_DragMode)};
    probes["Enabled"] = FlagProbe(&I::get_Enabled, &I::put_Enabled, VARIANT_FALSE);
    probes["Visible"] = FlagProbe(&I::get_Visible, &I::put_Visible, VARIANT_FALSE);
    probes["DoubleBuffered"] =
        FlagProbe(&I::get_DoubleBuffered, &I::put_DoubleBuffered, VARIANT_TRUE);
    // Read-only members carry no sample and no put, only an early read.
    probes["AlignDisabled"] = {{}, nullptr, Bool(&I::get_AlignDisabled)};
    probes["VisibleDockClientCount"] = {{}, nullptr, Int(&I::get_VisibleDockClientCount)};
    probes["DrawTextBiDiModeFlagsReadingOnly"] = {
        {}, nullptr, Int(&I::DrawTextBiDiModeFlagsReadingOnly)};
    // InitiateAction returns no value, so its early read turns S_OK into "EMPTY", which matches
    // Show of the empty result the late-bound call gives.
    probes["InitiateAction"] = {{}, nullptr, [](I* c) {
                                    return c->InitiateAction() == S_OK ? std::string("EMPTY")
                                                                       : std::string("FAILED");
                                }};
    probes["IsRightToLeft"] = {{}, nullptr, Bool(&I::IsRightToLeft)};
    probes["UseRightToLeftReading"] = {{}, nullptr, Bool(&I::UseRightToLeftReading)};
    probes["UseRightToLeftScrollBar"] = {{}, nullptr, Bool(&I::UseRightToLeftScrollBar)};
    probes["Cursor"] = {ComVariant(std::int16_t{-21}),
                        [](I* c, const ComVariant& v) { return c->put_Cursor(v.iVal); },
                        Int(&I::get_Cursor)};
    probes["HelpType"] = {
        ComVariant(std::int32_t{htKeyword}),
        [](I* c, const ComVariant& v) { return c->put_HelpType(static_cast<TxHelpType>(v.lVal)); },
        Int(&I::get_HelpType)};
    // The sample holds a byte outside ASCII, so the text must survive the trip into a BSTR and
    // back through latin1 unchanged.
    probes["HelpKeyword"] = {
        ComVariant(std::string_view("Caf\xe9 frames")),
        [](I* c, const ComVariant& v) { return c->put_HelpKeyword(v.bstrVal); },
        [](I* c) {
            Bstr value;
            EXPECT_EQ(c->get_HelpKeyword(value.put()), S_OK);
            return "BSTR:" + value.latin1();
        }};
    // SetSubComponent is the only method here with an argument and no result: it has a sample and
    // an early call but no read.
    probes["SetSubComponent"] = {
        ComVariant(VARIANT_TRUE),
        [](I* c, const ComVariant& v) { return c->SetSubComponent(v.boolVal); }, nullptr};
    return probes;
}

class ImageMembers : public ControlTest {};

// Besides the table itself, each name is also resolved through GetIDsOfNames on a live control.
TEST_F(ImageMembers, TheTableListsEveryMemberWithItsDispid) {
    struct Expected {
        const char* name;
        DISPID id;
        bool get, put, call;
    };
    const Expected expected[] = {
        {"Center", 1, true, true, false},
        {"IncrementalDisplay", 2, true, true, false},
        {"Picture", -523, true, true, false},
        {"StretchExpand", 3, true, true, false},
        {"StretchShrink", 4, true, true, false},
        {"Transparent", 5, true, true, false},
        {"FixedAspect", 6, true, true, false},
        {"Color", -501, true, true, false},
        {"AutoSize", 7, true, true, false},
        {"DragCursor", 8, true, true, false},
        {"DragMode", 9, true, true, false},
        {"Enabled", -514, true, true, false},
        {"Visible", 10, true, true, false},
        {"DoubleBuffered", 11, true, true, false},
        {"AlignDisabled", 12, true, false, false},
        {"VisibleDockClientCount", 13, true, false, false},
        {"DrawTextBiDiModeFlagsReadingOnly", 15, false, false, true},
        {"InitiateAction", 16, false, false, true},
        {"IsRightToLeft", 17, false, false, true},
        {"UseRightToLeftReading", 20, false, false, true},
        {"UseRightToLeftScrollBar", 21, false, false, true},
        {"Cursor", 22, true, true, false},
        {"HelpType", 23, true, true, false},
        {"HelpKeyword", 24, true, true, false},
        {"SetSubComponent", 26, false, false, true},
    };
    const auto members = DispatchMembers<I>();
    // The sizes are asserted first, so indexing expected by the table's own index stays in range;
    // the table must list its members in exactly this order.
    ASSERT_EQ(members.size(), std::size(expected));
    auto control = NewControl();
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(members[i].name, expected[i].name);
        EXPECT_EQ(members[i].id, expected[i].id);
        EXPECT_EQ(members[i].get != nullptr, expected[i].get);
        EXPECT_EQ(members[i].put != nullptr, expected[i].put);
        // No member of the table takes a by-reference put.
        EXPECT_EQ(members[i].putref, nullptr);
        EXPECT_EQ(members[i].call != nullptr, expected[i].call);

        // Names resolve in any case.
        std::string lower = expected[i].name;
        // Each char is cast to unsigned char before tolower, since passing a negative char value
        // to tolower is undefined.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Bstr name(lower);
        OLECHAR* names[] = {name.get()};
        DISPID id = 0;
        // One name is resolved with locale 0, and its lowercase form must give the same DISPID as
        // the table.
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        EXPECT_EQ(id, expected[i].id);
    }
}

// Every row of the table, called late bound, does what the early-bound member does: a put one
// way is read back the other way, and methods answer alike.
TEST_F(ImageMembers, LateBoundCallsAgreeWithEarlyBoundOnes) {
    ComPtr<IPictureDisp> picture = SolidPicture(32, 24, Qt::darkCyan);
    const std::map<std::string, Probe> probes = Probes(picture);
    std::set<std::string> seen;
    // The loop runs over the table, so a member without a probe fails the ASSERT; seen then
    // catches the opposite case, a probe without a member.
    for (const auto& row : DispatchMembers<I>()) {
        SCOPED_TRACE(row.name);
        const auto found = probes.find(row.name);
        ASSERT_NE(found, probes.end()) << "no probe for this member";
        const Probe& probe = found->second;
        seen.insert(row.name);

        // Rows are handled in four kinds: puttable properties, read-only properties, methods with
        // a result, and the method that takes an argument.
        if (row.put) {
            // Late-bound put, then the early-bound and late-bound reads agree.
            auto late = NewControl();
            ASSERT_EQ(DispatchPut(late.get(), row.id, probe.sample), S_OK);
            ComVariant read;
            ASSERT_EQ(DispatchGet(late.get(), row.id, read.put()), S_OK);
            EXPECT_EQ(Show(read), probe.earlyRead(late.get()));
            // Early-bound put, late-bound read: the same value.
            auto early = NewControl();
            ASSERT_EQ(probe.earlyPut(early.get(), probe.sample), S_OK);
            ComVariant again;
            ASSERT_EQ(DispatchGet(early.get(), row.id, again.put()), S_OK);
            EXPECT_EQ(Show(again), Show(read));
            // A read of EMPTY here would mean the get produced no value at all.
            EXPECT_NE(Show(read), "EMPTY");
        } else if (row.get) {
            auto control = NewControl();
            ComVariant read;
            ASSERT_EQ(DispatchGet(control.get(), row.id, read.put()), S_OK);
            EXPECT_EQ(Show(read), probe.earlyRead(control.get()));
        } else if (probe.earlyRead) {
            // For methods with a result, the late-bound call must give the same text as the
            // early-bound call on the same control.
            auto control = NewControl();
            ComVariant result;
            ASSERT_EQ(DispatchCall(control.get(), row.id, result.put()), S_OK);
            EXPECT_EQ(Show(result), probe.earlyRead(control.get()));
        } else {
            // A method with an argument and no result.
            auto control = NewControl();
            VARIANT arg = probe.sample;
            // The late-bound invoke with one argument must return the same HRESULT as the early
            // call made with the same sample.
            EXPECT_EQ(DispatchInvoke(control.get(), row.id, DISPATCH_METHOD, &arg, 1, nullptr),
                      probe.earlyPut(control.get(), probe.sample));
        }
    }
    // seen counts distinct names, so matching the size of probes means every probe was used.
    EXPECT_EQ(seen.size(), probes.size()) << "a probe names a member the table lacks";
}

TEST_F(ImageMembers, ANewControlHasItsDefaults) {
    // The defaults are given in the form Show produces; the methods and Picture are checked
    // separately below, since they are not properties with a plain value.
    const std::map<std::string, std::string> defaults = {
        {"Center", "BOOL:0"},
        {"IncrementalDisplay", "BOOL:0"},
        {"StretchExpand", "BOOL:0"},
        {"StretchShrink", "BOOL:0"},
        {"Transparent", "BOOL:0"},
        {"FixedAspect", "BOOL:-1"},
        {"Color", Scalar("I4", std::int32_t(0x80000005u))},
        {"AutoSize", "BOOL:0"},
        {"DragCursor", "I2:-12"},
        {"DragMode", "I4:0"},
        {"Enabled", "BOOL:-1"},
        {"Visible", "BOOL:-1"},
        {"DoubleBuffered", "BOOL:0"},
        {"AlignDisabled", "BOOL:0"},
        {"VisibleDockClientCount", "I4:0"},
        {"Cursor", "I2:0"},
        {"HelpType", "I4:1"},
        {"HelpKeyword", "BSTR:"},
    };
    auto control = NewControl();
    for (const auto& [name, expected] : defaults) {
        SCOPED_TRACE(name);
        // Each DISPID is looked up by its exact name, so name resolution is exercised here too.
        Bstr text(name);
        OLECHAR* names[] = {text.get()};
        DISPID id = 0;
        ASSERT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        ComVariant value;
        ASSERT_EQ(DispatchGet(control.get(), id, value.put()), S_OK);
        EXPECT_EQ(Show(value), expected);
    }
    // A new control's image widget is 105 by 105 pixels.
    EXPECT_EQ(control->image().size(), QSize(105, 105));
    for (DISPID method :
         {OvImageXDispId::DrawTextBiDiModeFlagsReadingOnly, OvImageXDispId::IsRightToLeft,
          OvImageXDispId::UseRightToLeftReading, OvImageXDispId::UseRightToLeftScrollBar}) {
        ComVariant value;
        ASSERT_EQ(DispatchCall(control.get(), method, value.put()), S_OK);
        // These methods answer zero or false, and either the I4 form or the BOOL form is accepted.
        EXPECT_TRUE(Show(value) == "I4:0" || Show(value) == "BOOL:0") << Show(value);
    }
    // A new control has no picture: its get hands out an empty picture.
    ComPtr<IPictureDisp> picture;
    ASSERT_EQ(control->get_Picture(picture.put()), S_OK);
    // The type starts as PICTYPE_BITMAP, so the check shows that get_Type really wrote
    // PICTYPE_NONE.
    PICTYPE type = PICTYPE_BITMAP;
    ASSERT_EQ(picture->get_Type(&type), S_OK);
    EXPECT_EQ(type, PICTYPE_NONE);
}

// Flags read back as -1 and 0 whatever non-zero value was put.
TEST_F(ImageMembers, AnyNonZeroFlagCountsAsTrue) {
    auto control = NewControl();
    // 1 is not VARIANT_TRUE, yet it must read back as -1.
    ASSERT_EQ(control->put_Center(static_cast<VARIANT_BOOL>(1)), S_OK);
    VARIANT_BOOL value = VARIANT_FALSE;
    control->get_Center(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
    // A late-bound put of an I4 holding 7 is accepted for a flag and reads back as -1.
    ASSERT_EQ(DispatchPut(control.get(), OvImageXDispId::Transparent, ComVariant(std::int32_t{7})),
              S_OK);
    control->get_Transparent(&value);
    EXPECT_EQ(value, VARIANT_TRUE);
}

TEST_F(ImageMembers, PicturePutThenGetReturnsTheSameObject) {
    auto control = NewControl();
    ComPtr<IPictureDisp> picture = SolidPicture(64, 48, Qt::magenta);
    ASSERT_EQ(control->put_Picture(picture.get()), S_OK);
    ComPtr<IPictureDisp> early;
    ASSERT_EQ(control->get_Picture(early.put()), S_OK);
    // The early get hands back the very pointer that was put, not a new picture.
    EXPECT_EQ(early.get(), picture.get());

    // Late bound, as the program puts every frame.
    ComPtr<IPictureDisp> next = SolidPicture(32, 24, Qt::cyan);
    ASSERT_EQ(DispatchPut(control.get(), OvImageXDispId::Picture,
                          ComVariant(static_cast<IDispatch*>(next.get()))),
              S_OK);
    ComVariant late;
    ASSERT_EQ(DispatchGet(control.get(), OvImageXDispId::Picture, late.put()), S_OK);
    ASSERT_EQ(late.vt, VT_DISPATCH);
    EXPECT_EQ(static_cast<void*>(late.pdispVal), static_cast<void*>(next.get()));

    // The shared graphic is shown, not a copy of its pixels.
    auto* shown =
        dynamic_cast<const ov::OlePictureGraphic*>(control->image().picture().graphic().get());
    ASSERT_NE(shown, nullptr);
    ComPtr<ov::IOvPictureSource> source = next.query<ov::IOvPictureSource>();
    EXPECT_EQ(shown->shared(), source->graphic());
}

// A picture that the library did not make cannot be shown: the put fails with the record,
// and the control keeps its picture.
class ForeignPicture final : public ov::com::AutomationObject<ForeignPicture, IPictureDisp> {
public:
    static constexpr ov::com::ClassInfo kClassInfo{nullptr, "Test.Picture", "foreign",
                                                   &IPictureDisp::iid};
    // The picture answers only type, width and height, and because the test made it, the control's
    // put refuses it.
    HRESULT get_Type(PICTYPE* type) override { return out(type, PICTYPE_BITMAP); }
    HRESULT get_Width(std::int32_t* width) override { return out(width, 10); }
    HRESULT get_Height(std::int32_t* height) override { return out(height, 10); }
};

TEST_F(ImageMembers, AFailingMemberLeavesAnErrorRecord) {
    auto control = NewControl();
    ComPtr<IPictureDisp> kept = SolidPicture(8, 8, Qt::black);
    // A picture of the library's own is put first, so the test can check it survives the failed
    // put.
    ASSERT_EQ(control->put_Picture(kept.get()), S_OK);

    auto foreign = ov::com::MakeObject<ForeignPicture>();
    EXPECT_EQ(control->put_Picture(foreign.get()), E_UNEXPECTED);
    // The record names the ProgID as its source and IOvImageX as its interface, and it carries a
    // description.
    const Record record = TakeRecord();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.source, "OvAPI.OvImageX");
    EXPECT_EQ(record.iid, IOvImageX::iid);
    EXPECT_FALSE(record.description.empty());

    ComPtr<IPictureDisp> still;
    ASSERT_EQ(control->get_Picture(still.put()), S_OK);
    EXPECT_EQ(still.get(), kept.get());

    // Late bound with an EXCEPINFO the record comes back in it.
    ComVariant arg(static_cast<IDispatch*>(foreign.get()));
    // The EXCEPINFO starts zeroed; the call returns DISP_E_EXCEPTION while scode keeps the
    // member's E_UNEXPECTED.
    EXCEPINFO exception{};
    EXPECT_EQ(DispatchInvoke(control.get(), OvImageXDispId::Picture, DISPATCH_PROPERTYPUT, &arg, 1,
                             nullptr, &exception),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_UNEXPECTED);
    EXPECT_EQ(Latin1FromBstr(exception.bstrSource), "OvAPI.OvImageX");
    EXPECT_EQ(Latin1FromBstr(exception.bstrDescription), record.description);
    // The caller owns the BSTRs filled into an EXCEPINFO and must free them.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
}

// Once the window that held the control has destroyed its widget, every member fails
// cleanly through the guard instead of touching freed memory.
TEST_F(ImageMembers, EveryMemberRunsInsideTheGuard) {
    auto control = NewControl();
    auto window = std::make_unique<QWidget>();
    // Qt deletes child widgets with their parent, so resetting the window destroys the control's
    // widget while the control itself lives on.
    ASSERT_EQ(control->SetParentWidget(window.get()), S_OK);
    window.reset();

    ComPtr<IPictureDisp> picture = SolidPicture(4, 4, Qt::white);
    const std::map<std::string, Probe> probes = Probes(picture);
    for (const auto& row : DispatchMembers<I>()) {
        SCOPED_TRACE(row.name);
        const Probe& probe = probes.at(row.name);
        if (row.get) {
            ComVariant value;
            // Every property get fails with E_UNEXPECTED and leaves a record that names the
            // ProgID.
            EXPECT_EQ(DispatchGet(control.get(), row.id, value.put()), E_UNEXPECTED);
            EXPECT_EQ(TakeRecord().source, "OvAPI.OvImageX");
        }
        if (row.put) {
            // Every put is made early bound with its sample and leaves a record with this exact
            // description.
            EXPECT_EQ(probe.earlyPut(control.get(), probe.sample), E_UNEXPECTED);
            const Record record = TakeRecord();
            EXPECT_EQ(record.iid, IOvImageX::iid);
            EXPECT_EQ(record.description, "The control's window has been destroyed");
        }
        if (row.call) {
            ComVariant result;
            VARIANT arg = probe.sample;
            // Methods that have an early read take no argument; only SetSubComponent passes its
            // sample as its one argument.
            const bool takesArgument = !probe.earlyRead;
            EXPECT_EQ(DispatchInvoke(control.get(), row.id, DISPATCH_METHOD, &arg,
                                     takesArgument ? 1 : 0, result.put()),
                      E_UNEXPECTED);
            EXPECT_TRUE(TakeRecord().present);
        }
    }
    // The host-side members go through the guard as well.
    EXPECT_EQ(control->SetBounds(0, 0, 10, 10), E_UNEXPECTED);
    // The pointer is preset to a non-null value, so the test can see that GetWidget clears it on
    // failure.
    void* widget = reinterpret_cast<void*>(1);
    EXPECT_EQ(control->GetWidget(&widget), E_UNEXPECTED);
    EXPECT_EQ(widget, nullptr);
}

TEST_F(ImageMembers, TheControlAndItsWidgetGoWithTheLastReference) {
    // A baseline count is taken first; with the factory released, exactly one more object must be
    // alive while the control exists.
    const long before = ov::com::ObjectCount();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ov::com::FindClassFactory(CLSID_OvImageX)
                  ->QueryInterface(IClassFactory::iid, factory.putVoid()),
              S_OK);
    ComPtr<IOvImageX> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, IOvImageX::iid, control.putVoid()), S_OK);
    factory = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), before + 1);
    // The module cannot unload while the control is alive.
    EXPECT_FALSE(ov::com::CanUnloadModule());

    ComPtr<IOvWidgetHost> host = control.query<IOvWidgetHost>();
    ASSERT_TRUE(host);
    void* raw = nullptr;
    ASSERT_EQ(host->GetWidget(&raw), S_OK);
    // The QPointer nulls itself when the widget is deleted, which lets the test watch the widget
    // go.
    QPointer<QWidget> widget(static_cast<QWidget*>(raw));

    // The connection point shares the control's count: holding it keeps the control.
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(control.query<IConnectionPointContainer>()->FindConnectionPoint(DIID_IOvImageXEvents,
                                                                              point.put()),
              S_OK);
    auto sink = ov::com::MakeObject<EventSink>();
    std::uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    // Dropping the control and host references leaves the connection point as the only one.
    control = nullptr;
    host = nullptr;
    EXPECT_FALSE(widget.isNull()) << "the point still holds the control";

    // Freed with the last reference: the widget goes, the sink is let go.
    point = nullptr;
    // The widget is already gone when the release returns, without any posted events being
    // delivered.
    EXPECT_TRUE(widget.isNull());
    sink = nullptr;
    // Once the sink is released, the count is back to the baseline, which shows the control let go
    // of the sink it held, and the module can unload.
    EXPECT_EQ(ov::com::ObjectCount(), before);
    EXPECT_TRUE(ov::com::CanUnloadModule());
}

TEST_F(ImageMembers, AnswersItsInterfacesOnly) {
    auto control = NewControl();
    for (const IID* iid :
         {&IUnknown::iid, &IDispatch::iid, &IOvImageX::iid, &ISupportErrorInfo::iid,
          &IConnectionPointContainer::iid, &IOvWidgetHost::iid}) {
        ComPtr<IUnknown> found;
        // Each listed interface must answer S_OK, and GuidToString names the one that fails.
        EXPECT_EQ(control->QueryInterface(*iid, found.putVoid()), S_OK) << GuidToString(*iid);
    }
    ComPtr<IUnknown> none;
    // IOvGraphicX belongs to the library, but this control does not answer it.
    EXPECT_EQ(control->QueryInterface(IOvGraphicX::iid, none.putVoid()), E_NOINTERFACE);
    // ISupportErrorInfo reports support for IOvImageX, whose members leave the records checked
    // above.
    EXPECT_EQ(control->InterfaceSupportsErrorInfo(IOvImageX::iid), S_OK);
}

} // namespace
