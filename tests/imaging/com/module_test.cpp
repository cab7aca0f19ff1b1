// Class factories, the object and lock counts behind DllCanUnloadNow, and connection points.

#include "core/ClassFactory.h"
#include "core/ErrorInfo.h"
#include "core/Module.h"

#include "objects/OleFont.h"

#include <gtest/gtest.h>

#include <vector>

// Lets gtest print GUID values readably when a comparison fails.
inline void PrintTo(const GUID& guid, std::ostream* os) {
    *os << GuidToString(guid);
}

namespace {

using ov::com::FindClassFactory;

class Factories : public ::testing::Test {
protected:
    // Any error record left on this thread is discarded first, then the module must be idle, so
    // the object and lock counts in each test start at zero; TearDown checks that the test
    // released everything it made.
    void SetUp() override {
        ov::com::TakeThreadErrorInfo();
        ASSERT_TRUE(ov::com::CanUnloadModule()) << "another test left something alive";
    }
    void TearDown() override { EXPECT_TRUE(ov::com::CanUnloadModule()); }

    // FindClassFactory returns a raw pointer into the module's factories; QueryInterface adds the
    // reference the ComPtr holds, and that reference alone keeps the module from unloading. A
    // missing factory fails the test and yields an empty ComPtr.
    ComPtr<IClassFactory> factoryOf(const CLSID& clsid) {
        ov::com::ClassFactory* factory = FindClassFactory(clsid);
        EXPECT_NE(factory, nullptr);
        ComPtr<IClassFactory> result;
        if (factory)
            factory->QueryInterface(IClassFactory::iid, result.putVoid());
        return result;
    }
};

// One expected class, with its GUIDs held by pointer so the rows can point at the library's own
// constants.
struct ServedClass {
    const CLSID* clsid;
    const IID* iid;
    const char* progId;
    const char* description;
};

TEST_F(Factories, ServeTheFourClassesInRegistrationOrder) {
    const std::vector<ServedClass> expected = {
        {&CLSID_OvRectX, &IOvRectX::iid, "OvAPI.OvRectX", "OvRectX Object"},
        {&CLSID_OvGraphicX, &IOvGraphicX::iid, "OvAPI.OvGraphicX", "OvImageX Object"},
        {&CLSID_OvImageX, &IOvImageX::iid, "OvAPI.OvImageX", "OvImageX Control"},
        {&CLSID_OvTextX, &IOvTextX::iid, "OvAPI.OvTextX", "OvTextX Object"},
    };
    // ClassFactories must list exactly these classes in this order, because the loop below
    // compares them index by index.
    const auto factories = ov::com::ClassFactories();
    ASSERT_EQ(factories.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].progId);
        const ov::com::ClassInfo& info = factories[i].info();
        EXPECT_EQ(*info.clsid, *expected[i].clsid);
        EXPECT_EQ(*info.defaultIid, *expected[i].iid);
        EXPECT_STREQ(info.progId, expected[i].progId);
        EXPECT_STREQ(info.description, expected[i].description);
        // Only the control has the control's registry entries.
        EXPECT_EQ(factories[i].control() != nullptr, *expected[i].clsid == CLSID_OvImageX);

        ComPtr<IClassFactory> factory = factoryOf(*expected[i].clsid);
        ComPtr<IDispatch> object;
        // Each class is asked once for its default interface and once for IDispatch, and two
        // different objects must come back.
        ASSERT_EQ(factory->CreateInstance(nullptr, *expected[i].iid, object.putVoid()), S_OK);
        ComPtr<IDispatch> another;
        ASSERT_EQ(factory->CreateInstance(nullptr, IDispatch::iid, another.putVoid()), S_OK);
        EXPECT_NE(object.get(), another.get()) << "a new object for every request";
    }
}

TEST_F(Factories, RefuseAggregationAndUnknownInterfacesWithoutLeaking) {
    ComPtr<IClassFactory> factory = factoryOf(CLSID_OvGraphicX);
    // The factory's own IUnknown serves only as a non-null outer object, so that the call asks for
    // aggregation.
    auto outer = factory.query<IUnknown>();
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer.get(), IOvGraphicX::iid, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IOvRectX::iid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The object built for the refused interface must already be destroyed, leaving the count at
    // zero.
    EXPECT_EQ(ov::com::ObjectCount(), 0) << "the object made for the refused interface is gone";
    EXPECT_EQ(factory->CreateInstance(nullptr, IOvGraphicX::iid, nullptr), E_POINTER);
    void* none = reinterpret_cast<void*>(1);
    // The class factory itself answers only its factory interfaces, so IDispatch is refused and
    // the out pointer is nulled.
    EXPECT_EQ(factory->QueryInterface(IDispatch::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Factories, ObjectsHeldFactoriesAndLocksKeepTheLibraryLoaded) {
    {
        ComPtr<IClassFactory> factory = factoryOf(CLSID_OvRectX);
        EXPECT_FALSE(ov::com::CanUnloadModule()) << "a held factory";
        ComPtr<IOvRectX> rect;
        ASSERT_EQ(factory->CreateInstance(nullptr, IOvRectX::iid, rect.putVoid()), S_OK);
        factory = nullptr;
        // Once the factory is released the lock count is zero, yet one live object still keeps the
        // module from unloading.
        EXPECT_EQ(ov::com::LockCount(), 0);
        EXPECT_EQ(ov::com::ObjectCount(), 1);
        EXPECT_FALSE(ov::com::CanUnloadModule()) << "a live object";
    }
    EXPECT_TRUE(ov::com::CanUnloadModule());

    ComPtr<IClassFactory> factory = factoryOf(CLSID_OvTextX);
    // A server lock outlives the factory that took it and must be undone by a matching
    // LockServer(false); an extra unlock is refused with E_UNEXPECTED instead of taking the count
    // below zero.
    ASSERT_EQ(factory->LockServer(true), S_OK);
    factory = nullptr;
    EXPECT_FALSE(ov::com::CanUnloadModule()) << "a locked factory";
    factory = factoryOf(CLSID_OvTextX);
    ASSERT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(factory->LockServer(false), E_UNEXPECTED) << "an unlock without a lock";
    factory = nullptr;
    EXPECT_TRUE(ov::com::CanUnloadModule());
}

// ---- connection points (on the OLE font, which reports property changes) ----

class ChangeSink final : public ov::com::ComObject<ChangeSink, IPropertyNotifySink> {
public:
    // Keeps every changed DISPID in the order it arrived, so tests can compare whole sequences.
    HRESULT OnChanged(DISPID property) override {
        changes.push_back(property);
        return S_OK;
    }
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }
    std::vector<DISPID> changes;
};

// Answers only IUnknown: it cannot receive property changes.
class DeafSink final : public ov::com::ComObject<DeafSink, IClassFactory> {
public:
    // These factory methods are never reached; the sink exists only to lack IPropertyNotifySink.
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT LockServer(bool) override { return E_NOTIMPL; }
};

// Reuses the Factories set-up and tear-down, so every font, point and sink must be released by the
// end of each test.
class ConnectionPoints : public Factories {};

TEST_F(ConnectionPoints, AdviseFireAndUnadvise) {
    auto font = ov::com::MakeObject<ov::FontObject>(ov::FontSpec{});
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(font->FindConnectionPoint(IPropertyNotifySink::iid, point.put()), S_OK);
    IID iid{};
    point->GetConnectionInterface(&iid);
    EXPECT_EQ(iid, IPropertyNotifySink::iid);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
    // Both sides are cast to void* after converting the font to the same interface, so the check
    // compares object identity and not pointer types.
    EXPECT_EQ(static_cast<void*>(container.get()),
              static_cast<void*>(static_cast<IConnectionPointContainer*>(font.get())));

    auto first = ov::com::MakeObject<ChangeSink>();
    auto second = ov::com::MakeObject<ChangeSink>();
    std::uint32_t firstCookie = 0, secondCookie = 0;
    ASSERT_EQ(point->Advise(first.get(), &firstCookie), S_OK);
    ASSERT_EQ(point->Advise(second.get(), &secondCookie), S_OK);
    EXPECT_NE(firstCookie, secondCookie);

    font->put_Bold(VARIANT_TRUE);
    font->put_Bold(VARIANT_TRUE); // no change, no notification
    font->put_Size(20);
    // Both sinks get the notifications in the order the properties changed, with the repeated Bold
    // counted only once.
    EXPECT_EQ(first->changes, (std::vector<DISPID>{FontDispId::Bold, FontDispId::Size}));
    EXPECT_EQ(second->changes, first->changes);

    ASSERT_EQ(point->Unadvise(firstCookie), S_OK);
    // A cookie can be used only once; a second Unadvise with it finds no connection.
    EXPECT_EQ(point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
    font->put_Italic(VARIANT_TRUE);
    EXPECT_EQ(first->changes.size(), 2u);
    EXPECT_EQ(second->changes.back(), FontDispId::Italic);
    ASSERT_EQ(point->Unadvise(secondCookie), S_OK);
}

TEST_F(ConnectionPoints, RefuseSinksWithoutTheInterfaceAndUnknownPoints) {
    auto font = ov::com::MakeObject<ov::FontObject>(ov::FontSpec{});
    ComPtr<IConnectionPoint> point;
    // The font offers no point for the image control's events.
    EXPECT_EQ(font->FindConnectionPoint(DIID_IOvImageXEvents, point.put()), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(font->FindConnectionPoint(IPropertyNotifySink::iid, point.put()), S_OK);
    auto deaf = ov::com::MakeObject<DeafSink>();
    // The cookie starts at 5 so that the refusal can be seen setting it back to 0.
    std::uint32_t cookie = 5;
    EXPECT_EQ(point->Advise(deaf.get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
}

TEST_F(ConnectionPoints, APointKeepsItsContainerAlive) {
    ComPtr<IConnectionPoint> point;
    {
        auto font = ov::com::MakeObject<ov::FontObject>(ov::FontSpec{});
        font->FindConnectionPoint(IPropertyNotifySink::iid, point.put());
    }
    // The font variable is gone, but the point still holds its container, so one object remains
    // alive.
    EXPECT_EQ(ov::com::ObjectCount(), 1);
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(point->GetConnectionPointContainer(container.put()), S_OK);
    container = nullptr;
    point = nullptr;
    EXPECT_EQ(ov::com::ObjectCount(), 0);
}

} // namespace
