// The control as the program meets it: created through the loader from the real libOvAPI.so,
// its widget placed in a window of the program, frames put into it from a picture object, its
// clicks heard by the program's sink, and its registry entries.

#include "OvAPI/Loader.h"
#include "OvAPI/WidgetHost.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <map>

namespace {

// The program's event sink: an IDispatch that answers for IOvImageXEvents.
class ProgramSink final : public IDispatch {
public:
    // Counts Invoke calls per DISPID.
    std::map<DISPID, int> fired;

    // Gives the same pointer for IUnknown, IDispatch and the event interface. Any other request
    // clears the out pointer and returns E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IUnknown::iid || riid == IDispatch::iid || riid == DIID_IOvImageXEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    // Never deletes the object; the count is kept only so the test can see that every reference
    // taken was returned.
    ULONG Release() override { return --refs_; } // lives on the test's stack
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, OLECHAR**, std::uint32_t, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   std::uint32_t*) override {
        ++fired[id];
        return S_OK;
    }
    ULONG references() const { return refs_; }

private:
    // Starts at 0, since the test's own stack object holds no counted reference.
    std::atomic<ULONG> refs_{0};
};

// Returns the absolute path with symbolic links resolved, or empty text when realpath fails, for
// comparison with the registered server path.
std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? resolved : "";
}

class ControlLibrary : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory, and OV_CLASS_REGISTRY is pointed at a file
    // inside it, overwriting any existing value. The registry file the test reads is therefore its
    // own.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry_ = dir_.filePath("classes.reg").toStdString();
        setenv("OV_CLASS_REGISTRY", registry_.c_str(), 1);
    }
    // Removes the variable so it does not reach later tests.
    void TearDown() override { unsetenv("OV_CLASS_REGISTRY"); }

    // A 640 × 480 frame file of four coloured quadrants.
    std::string frameFile() const {
        QImage frame(640, 480, QImage::Format_RGB32);
        QPainter painter(&frame);
        painter.fillRect(0, 0, 320, 240, Qt::red);
        painter.fillRect(320, 0, 320, 240, Qt::green);
        painter.fillRect(0, 240, 320, 240, Qt::blue);
        painter.fillRect(320, 240, 320, 240, Qt::yellow);
        painter.end();
        // Saved inside the temporary directory, which is removed along with the fixture.
        const QString path = dir_.filePath("DedAzaZerImage1.bmp");
        EXPECT_TRUE(frame.save(path, "BMP"));
        return path.toStdString();
    }

    QTemporaryDir dir_;
    std::string registry_;
};

TEST_F(ControlLibrary, TheProgramHostsTheControlAndShowsItsFrames) {
    // The library path is given to the loader so creation does not depend on a registry entry.
    ovapi::ClassLoader loader(OV_API_LIBRARY);
    // The sink is declared outside the inner block so it outlives the control and can report its
    // final reference count.
    ProgramSink sink;
    {
        QWidget form;
        form.resize(400, 300);

        ComPtr<IOvImageX> image;
        ASSERT_EQ(loader.create(CLSID_OvImageX, image), S_OK) << loader.lastError();
        ComPtr<IOvWidgetHost> host = image.query<IOvWidgetHost>();
        ASSERT_TRUE(host);
        ASSERT_EQ(host->SetParentWidget(&form), S_OK);
        ASSERT_EQ(host->SetBounds(10, 51, 160, 120), S_OK);
        void* raw = nullptr;
        ASSERT_EQ(host->GetWidget(&raw), S_OK);
        auto* widget = static_cast<QWidget*>(raw);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &form);
        EXPECT_EQ(widget->geometry(), QRect(10, 51, 160, 120));
        form.show();
        // Waits until the form is exposed so the grab below reads painted pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(widget->isVisible());

        // The program's settings of its control, late bound.
        const std::pair<DISPID, ComVariant> settings[] = {
            {OvImageXDispId::HelpType, ComVariant(std::int32_t{htKeyword})},
            {OvImageXDispId::Color, ComVariant(std::int32_t{0})},
            {OvImageXDispId::StretchExpand, ComVariant(VARIANT_TRUE)},
            {OvImageXDispId::StretchShrink, ComVariant(VARIANT_TRUE)},
            {OvImageXDispId::Transparent, ComVariant(VARIANT_TRUE)},
        };
        // The settings go through late binding, the way the program sets them.
        for (const auto& [id, value] : settings)
            ASSERT_EQ(DispatchPut(image.get(), id, value), S_OK) << id;
        ComVariant visible;
        ASSERT_EQ(DispatchGet(image.get(), OvImageXDispId::Visible, visible.put()), S_OK);
        EXPECT_EQ(visible.vt, VT_BOOL);
        EXPECT_EQ(visible.boolVal, VARIANT_TRUE);

        // One frame: loaded by the picture object, its picture moved to the control.
        ComPtr<IOvGraphicX> frameGraphic;
        ASSERT_EQ(loader.create(CLSID_OvGraphicX, frameGraphic), S_OK);
        ASSERT_EQ(frameGraphic->put_Filename(Bstr(frameFile()).get()), S_OK);
        ASSERT_EQ(frameGraphic->Load(), S_OK);
        ComVariant picture;
        ASSERT_EQ(DispatchGet(frameGraphic.get(), OvGraphicXDispId::Picture, picture.put()), S_OK);
        // The picture VARIANT read from the graphic object is passed to the control unchanged.
        ASSERT_EQ(DispatchPut(image.get(), OvImageXDispId::Picture, picture), S_OK);

        // The 640 × 480 frame is shown shrunk into 160 × 120, a factor of 4, so each 320 × 240
        // quadrant becomes 80 × 60. Pixel (79, 59) is then the last red one and (80, 60) the first
        // yellow one.
        const QImage shown = form.grab(QRect(10, 51, 160, 120)).toImage();
        ASSERT_EQ(shown.size(), QSize(160, 120));
        EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::red));
        EXPECT_EQ(QColor(shown.pixel(154, 5)), QColor(Qt::green));
        EXPECT_EQ(QColor(shown.pixel(5, 114)), QColor(Qt::blue));
        EXPECT_EQ(QColor(shown.pixel(154, 114)), QColor(Qt::yellow));
        EXPECT_EQ(QColor(shown.pixel(79, 59)), QColor(Qt::red));
        EXPECT_EQ(QColor(shown.pixel(80, 60)), QColor(Qt::yellow));

        // A click on the control reaches the program's sink.
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(image.query<IConnectionPointContainer>()->FindConnectionPoint(
                      DIID_IOvImageXEvents, point.put()),
                  S_OK);
        std::uint32_t cookie = 0;
        // Advise returns a cookie that identifies this connection to Unadvise.
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
        QTest::mouseClick(widget, Qt::LeftButton);
        EXPECT_EQ(sink.fired[OvImageXEventsDispId::OnClick], 1);
        ASSERT_EQ(point->Unadvise(cookie), S_OK);
        // Objects are still alive, so the library reports that it cannot unload yet.
        EXPECT_EQ(loader.canUnloadNow(), S_FALSE) << "objects alive";
    }
    // Once the block has released the control, every reference it took on the sink must have been
    // returned.
    EXPECT_EQ(sink.references(), 0u);
    EXPECT_EQ(loader.canUnloadNow(), S_OK) << "everything released";
}

// The window may go before the program lets the control go: the control then fails cleanly.
TEST_F(ControlLibrary, AControlWhoseWindowIsGoneFailsWithARecord) {
    ovapi::ClassLoader loader(OV_API_LIBRARY);
    ComPtr<IOvImageX> image;
    // Created by its class name text rather than by CLSID.
    ASSERT_EQ(loader.create("OvAPI.OvImageX", image), S_OK) << loader.lastError();
    {
        QWidget form;
        // The form is destroyed at the end of this block while the control is still referenced.
        ASSERT_EQ(image.query<IOvWidgetHost>()->SetParentWidget(&form), S_OK);
    }
    // With its window gone, the setter returns E_UNEXPECTED and leaves an error record naming the
    // source, interface and description.
    EXPECT_EQ(image->put_Center(VARIANT_TRUE), E_UNEXPECTED);
    const auto record = loader.takeErrorRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->source, "OvAPI.OvImageX");
    EXPECT_EQ(record->iid, IOvImageX::iid);
    EXPECT_EQ(record->description, "The control's window has been destroyed");
    // Releasing the last reference must let the library report that it can unload.
    image = nullptr;
    EXPECT_EQ(loader.canUnloadNow(), S_OK);
}

TEST_F(ControlLibrary, RegistrationWritesAndRemovesTheControlEntries) {
    // The library is opened directly to call its exported registration functions.
    void* handle = dlopen(OV_API_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto registerServer =
        reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, "DllRegisterServer"));
    auto unregisterServer =
        reinterpret_cast<PFN_DllUnregisterServer>(dlsym(handle, "DllUnregisterServer"));
    ASSERT_TRUE(registerServer && unregisterServer);

    ASSERT_EQ(registerServer(), S_OK);
    const std::string key = ovapi::ClsidKey(CLSID_OvImageX);
    const std::string library = RealPath(OV_API_LIBRARY);
    ovapi::RegistryText registry = ovapi::ReadClassRegistry(registry_);
    EXPECT_EQ(registry.value(key), "OvImageX Control");
    // The server entry must hold the library's resolved absolute path.
    EXPECT_EQ(registry.value(key + "\\InprocServer32"), library);
    EXPECT_EQ(registry.value(key + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(registry.value(key + "\\ToolboxBitmap32"), "1," + library);
    EXPECT_EQ(registry.value(key + "\\Verb\\0"), "Properties,0,2");
    EXPECT_TRUE(registry.hasKey(key + "\\Control"));

    // Registered, the control is found without a fallback library.
    {
        // This loader has no library path, so it can only find the control through the entry just
        // registered.
        ovapi::ClassLoader loader;
        ComPtr<IOvImageX> image;
        EXPECT_EQ(loader.create("OvAPI.OvImageX", image), S_OK) << loader.lastError();
    }

    ASSERT_EQ(unregisterServer(), S_OK);
    registry = ovapi::ReadClassRegistry(registry_);
    // Unregistering must remove every key written above, including the intermediate MiscStatus and
    // Verb keys and the class name key.
    for (const char* suffix : {"", "\\InprocServer32", "\\MiscStatus", "\\MiscStatus\\1",
                               "\\ToolboxBitmap32", "\\Control", "\\Verb", "\\Verb\\0"})
        EXPECT_FALSE(registry.hasKey(key + suffix)) << suffix;
    EXPECT_FALSE(registry.hasKey("OvAPI.OvImageX"));
    dlclose(handle);
}

} // namespace
