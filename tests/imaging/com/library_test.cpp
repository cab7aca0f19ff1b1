// libOvAPI.so as a program meets it: loaded with dlopen, registered into a class registry
// file, and its classes created through the loader by ProgID and CLSID.

#include "OvAPI/Loader.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>

// Lets gtest print GUID values through GuidToString when an EXPECT_EQ on a CLSID or IID fails,
// instead of dumping raw bytes.
inline void PrintTo(const GUID& guid, std::ostream* os) {
    *os << GuidToString(guid);
}

namespace {

// Gives the canonical absolute path, or an empty string when realpath fails, for example because
// the file is missing; the buffer is PATH_MAX long because realpath may fill that much.
std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? resolved : "";
}

// The library opened directly, for the entry points the loader does not use.
class RawLibrary {
public:
    // RTLD_NOW resolves every symbol at load, so a broken library fails here and not at its first
    // call; RTLD_LOCAL keeps its symbols out of the global namespace; a failed open leaves handle_
    // null, which SetUp reports with dlerror().
    RawLibrary() : handle_(dlopen(OV_API_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~RawLibrary() {
        if (handle_)
            dlclose(handle_);
    }
    // Casts the dlsym result to the function pointer type F; a name the library does not export
    // comes back null, which callers must check before calling.
    template <class F> F symbol(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle_, name));
    }
    bool loaded() const { return handle_ != nullptr; }

private:
    void* handle_;
};

class Library : public ::testing::Test {
protected:
    // Points OV_CLASS_REGISTRY at a file inside this test's temporary directory before any loader
    // or registration runs, so neither one touches the user's real registry; the overwrite flag 1
    // replaces any inherited value.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        registry_ = dir_.filePath("classes.reg").toStdString();
        setenv("OV_CLASS_REGISTRY", registry_.c_str(), 1);
        ASSERT_TRUE(raw_.loaded()) << dlerror();
    }
    // Unsetting the variable keeps the path of a directory that is about to be deleted from
    // reaching later tests in the same process.
    void TearDown() override { unsetenv("OV_CLASS_REGISTRY"); }

    // Members are destroyed in reverse order, so raw_ closes the library before dir_ removes the
    // registry file and its folder.
    QTemporaryDir dir_;
    std::string registry_;
    RawLibrary raw_;
};

// The library registers itself into the file named by the environment, and the stored path must be
// the canonical one, so the expected value goes through RealPath and not the raw OV_API_LIBRARY.
TEST_F(Library, RegistersAndServesOvGraphicXByProgId) {
    ASSERT_EQ(raw_.symbol<PFN_DllRegisterServer>("DllRegisterServer")(), S_OK);
    const ovapi::RegistryText registry = ovapi::ReadClassRegistry(registry_);
    EXPECT_EQ(ovapi::InprocServerPath(registry, CLSID_OvGraphicX), RealPath(OV_API_LIBRARY));

    ovapi::ClassLoader loader; // no fallback: the registry must name the library
    {
        ComPtr<IOvGraphicX> frameGraphic;
        ASSERT_EQ(loader.create("OvAPI.OvGraphicX", frameGraphic), S_OK) << loader.lastError();
        ComPtr<IOvRectX> dest;
        // Writing the width through one DestRect pointer and reading it through a second
        // get_DestRect checks that the getter hands back the graphic's live rectangle, not a
        // detached copy.
        ASSERT_EQ(frameGraphic->get_DestRect(dest.put()), S_OK);
        dest->put_Width(320);
        ComPtr<IOvRectX> again;
        frameGraphic->get_DestRect(again.put());
        std::int32_t width = 0;
        again->get_Width(&width);
        EXPECT_EQ(width, 320);

        // A failing member leaves its record in the library, for the caller's thread.
        EXPECT_EQ(frameGraphic->Resize(), E_UNEXPECTED);
        // takeErrorRecord hands the record over and clears it, so the second call below finds
        // nothing.
        auto record = loader.takeErrorRecord();
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->description, "No graphic to resize!");
        EXPECT_EQ(record->source, "OvAPI.OvGraphicX");
        EXPECT_EQ(record->iid, IOvGraphicX::iid);
        EXPECT_FALSE(loader.takeErrorRecord().has_value());

        // frameGraphic, dest and again are all still held inside this scope; once the scope closes
        // they are released, and the next line expects S_OK.
        EXPECT_EQ(loader.canUnloadNow(), S_FALSE) << "objects are alive";
    }
    EXPECT_EQ(loader.canUnloadNow(), S_OK);

    ComPtr<IOvTextX> text;
    EXPECT_EQ(loader.create(CLSID_OvTextX, text), S_OK);
    // Assigning nullptr releases the object at once, so nothing is left alive when the library is
    // unregistered.
    text = nullptr;

    // After unregistering, the registry no longer names the library, and this loader has no
    // fallback library, so creating by CLSID has to fail with REGDB_E_CLASSNOTREG and fill
    // lastError.
    ASSERT_EQ(raw_.symbol<PFN_DllUnregisterServer>("DllUnregisterServer")(), S_OK);
    EXPECT_FALSE(ovapi::InprocServerPath(ovapi::ReadClassRegistry(registry_), CLSID_OvGraphicX));
    ComPtr<IOvRectX> rect;
    EXPECT_EQ(loader.create(CLSID_OvRectX, rect), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(loader.lastError().empty());
}

// One frame as the program makes it, every call late bound through the loaded library:
// load, scale to half, stamp a caption with a bold font, save as JPEG, hand the picture on.
TEST_F(Library, TheProgramsFrameSequenceLateBound) {
    // A solid 640x480 dark-green frame; the pixel checks at the end depend on this colour and
    // size.
    const QString bitmap = dir_.filePath("DedAzaZerImage1.bmp");
    QImage frame(640, 480, QImage::Format_RGB888);
    frame.fill(Qt::darkGreen);
    ASSERT_TRUE(frame.save(bitmap, "BMP"));

    // The library is passed as the fallback, so classes resolve even though nothing was registered
    // into the temporary registry.
    ovapi::ClassLoader loader(OV_API_LIBRARY);
    ComPtr<IDispatch> graphic, shown;
    ASSERT_EQ(loader.create(CLSID_OvGraphicX, graphic), S_OK);
    // Two separate objects: graphic does all the work, and shown only receives the finished
    // picture at the end.
    ASSERT_EQ(loader.create("OvAPI.OvGraphicX", shown), S_OK);
    // put and get address properties only by DISPID through IDispatch, and report that DISPID when
    // a call fails; get returns the variant by value.
    auto put = [](IDispatch* object, DISPID id, const ComVariant& value) {
        EXPECT_EQ(DispatchPut(object, id, value), S_OK) << "put " << id;
    };
    auto get = [](IDispatch* object, DISPID id) {
        ComVariant value;
        EXPECT_EQ(DispatchGet(object, id, value.put()), S_OK) << "get " << id;
        return value;
    };
    // The thread's error record is taken after every method call, so a failure shows the library's
    // own description and no stale record carries over to the next call.
    auto call = [&](IDispatch* object, DISPID id) {
        const HRESULT hr = DispatchCall(object, id);
        auto record = loader.takeErrorRecord();
        EXPECT_EQ(hr, S_OK) << "call " << id << ": " << (record ? record->description : "");
    };
    namespace g = OvGraphicXDispId;
    namespace r = OvRectXDispId;
    namespace t = OvTextXDispId;

    // Filename, SaveType and CompressionQuality are set before Load; Filename is then switched to
    // the JPEG path, which the later Save writes to.
    put(graphic.get(), g::Filename, ComVariant(bitmap.toStdString()));
    put(graphic.get(), g::SaveType, ComVariant(1));
    put(graphic.get(), g::CompressionQuality, ComVariant(85));
    call(graphic.get(), g::Load);
    const std::string jpeg = dir_.filePath("DedAzaZerImage1.jpg").toStdString();
    put(graphic.get(), g::Filename, ComVariant(jpeg));
    // SourceRect reports the loaded bitmap's size; pdispVal is read on the assumption that the
    // property returns an object.
    ComVariant source = get(graphic.get(), g::SourceRect);
    EXPECT_EQ(get(source.pdispVal, r::Width).lVal, 640);
    EXPECT_EQ(get(source.pdispVal, r::Height).lVal, 480);
    // A 320x240 destination at the origin, half of 640x480 in each direction, which Resize then
    // applies.
    ComVariant dest = get(graphic.get(), g::DestRect);
    put(dest.pdispVal, r::Top, ComVariant(0));
    put(dest.pdispVal, r::Left, ComVariant(0));
    put(dest.pdispVal, r::Width, ComVariant(320));
    put(dest.pdispVal, r::Height, ComVariant(240));
    call(graphic.get(), g::Resize);

    ComVariant text = get(graphic.get(), g::TextBox);
    put(text.pdispVal, t::Format, ComVariant(37));
    put(text.pdispVal, t::Text, ComVariant(std::string_view("Caption")));
    put(text.pdispVal, t::ColorString, ComVariant(std::string_view("FFFFFF")));
    put(text.pdispVal, t::FillColorString, ComVariant(std::string_view("000000")));
    put(text.pdispVal, t::Fill, ComVariant(VARIANT_TRUE));
    ComVariant font = get(text.pdispVal, t::Font);
    put(font.pdispVal, FontDispId::Size, ComVariant(12));
    put(font.pdispVal, FontDispId::Bold, ComVariant(VARIANT_TRUE));
    // The caption box covers rows 200 to 239, the bottom strip of the 240-row result, across the
    // full width.
    ComVariant box = get(text.pdispVal, t::Box);
    put(box.pdispVal, r::Top, ComVariant(200));
    put(box.pdispVal, r::Left, ComVariant(0));
    put(box.pdispVal, r::Width, ComVariant(320));
    put(box.pdispVal, r::Height, ComVariant(40));
    call(graphic.get(), g::DrawTextBox);
    call(graphic.get(), g::Save);

    // The finished picture is handed to shown, and reading it back must give the same dispatch
    // pointer, so both graphics share one picture object.
    ComVariant picture = get(graphic.get(), g::Picture);
    put(shown.get(), g::Picture, picture);
    ComVariant shownPicture = get(shown.get(), g::Picture);
    EXPECT_EQ(shownPicture.pdispVal, picture.pdispVal) << "shared, not copied";
    EXPECT_EQ(get(picture.pdispVal, PictureDispId::Width).lVal, 320);

    const QImage saved(QString::fromStdString(jpeg));
    ASSERT_EQ(saved.size(), QSize(320, 240));
    // Qt::darkGreen has a green value of 128, so a limit of 140 leaves room for JPEG error above
    // the caption.
    EXPECT_LT(saved.pixelColor(160, 60).green(), 140) << "the frame above the caption";
    // Point (2, 230) lies inside the caption box near its left edge, on the filled background
    // rather than on the white text; a lightness limit of 40 allows for JPEG noise.
    EXPECT_LT(saved.pixelColor(2, 230).lightness(), 40) << "the filled caption box is black";
}

// The block closes the ofstream, so the file is complete before the loader reads it; its only
// entry sends OvRectX to a library that does not exist.
TEST_F(Library, FallsBackToTheGivenLibrary) {
    {
        std::ofstream file(registry_);
        file << "[CLSID\\" << GuidToString(CLSID_OvRectX) << "\\InprocServer32]\n"
             << "@=" << dir_.filePath("missing/libOvAPI.so").toStdString() << "\n";
    }
    ovapi::ClassLoader loader(OV_API_LIBRARY);
    ComPtr<IOvRectX> rect;
    ASSERT_EQ(loader.create(CLSID_OvRectX, rect), S_OK) << "a stale entry is passed over";
    ComPtr<IOvGraphicX> graphic;
    ASSERT_EQ(loader.create("OvAPI.OvGraphicX", graphic), S_OK) << "known without an entry";
    ComPtr<IOvImageX> control;
    // OvImageX resolves to the library, but the library refuses to serve it (see the direct
    // DllGetClassObject call below), while an unknown ProgID has no CLSID at all.
    EXPECT_EQ(loader.create(CLSID_OvImageX, control), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(loader.create("Nobody.Else", graphic), REGDB_E_CLASSNOTREG);
}

TEST_F(Library, RefusesFilesThatAreNoClassLibrary) {
    // libm loads but has none of the class-library entry points, so the loader refuses it and says
    // why in lastError.
    ovapi::ClassLoader loader("libm.so.6");
    ComPtr<IOvRectX> rect;
    EXPECT_EQ(loader.create(CLSID_OvRectX, rect), REGDB_E_CLASSNOTREG);
    EXPECT_NE(loader.lastError().find("not a class library"), std::string::npos)
        << loader.lastError();
}

TEST_F(Library, ClassObjectsAndErrorInfoExports) {
    auto getClassObject = raw_.symbol<PFN_DllGetClassObject>("DllGetClassObject");
    auto canUnloadNow = raw_.symbol<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    auto getErrorInfo = raw_.symbol<PFN_GetErrorInfo>("GetErrorInfo");
    auto setErrorInfo = raw_.symbol<PFN_SetErrorInfo>("SetErrorInfo");
    ASSERT_TRUE(getClassObject && canUnloadNow && getErrorInfo && setErrorInfo);

    // The out pointer starts as a non-null sentinel so that the next check can show a refusal sets
    // it to null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_OvImageX, IClassFactory::iid, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_OvRectX, IDispatch::iid, &object), E_NOINTERFACE);

    ComPtr<IClassFactory> factory;
    // The counts step down in order: a held factory blocks unloading, then the live object alone,
    // then nothing once both are released.
    ASSERT_EQ(getClassObject(CLSID_OvRectX, IClassFactory::iid, factory.putVoid()), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "a factory is held";
    ComPtr<IOvRectX> rect;
    ASSERT_EQ(factory->CreateInstance(nullptr, IOvRectX::iid, rect.putVoid()), S_OK);
    factory = nullptr;
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "an object is alive";
    rect = nullptr;
    EXPECT_EQ(canUnloadNow(), S_OK);

    ComPtr<IErrorInfo> info;
    // With reserved 0 and no pending record GetErrorInfo answers S_FALSE, a nonzero reserved
    // argument is rejected, and setting a null record clears the slot.
    EXPECT_EQ(getErrorInfo(0, info.put()), S_FALSE);
    EXPECT_EQ(getErrorInfo(1, info.put()), E_INVALIDARG);
    EXPECT_EQ(setErrorInfo(0, nullptr), S_OK);
}

} // namespace
