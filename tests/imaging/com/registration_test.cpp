// Registration into the per-user class registry file.

#include "com/Registration.h"

#include "objects/OvRectX.h"

#include "OvAPI/ClassRegistry.h"
#include "OvAPI/OvAPI.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using ov::com::ClassFactories;
using ov::com::RegisterServer;
using ov::com::UnregisterServer;

// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The temporary ofstream is closed at the end of the statement, so the file is complete before the
// next line reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// An absolute path that is only written into the registry text and never loaded; registration
// rejects relative paths.
const char* const kLibrary = "/opt/ov/lib/libOvAPI.so";

class Registration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The default path lies in a subfolder that does not exist yet, so RegisterServer has to
    // create it.
    std::string path(const char* name = "OvAPI/classes.reg") const {
        return dir_.filePath(name).toStdString();
    }
    QTemporaryDir dir_;
};

TEST_F(Registration, WritesEveryClassWithItsServerAndTypeLibrary) {
    ASSERT_EQ(RegisterServer(ClassFactories(), kLibrary, path()), S_OK) << "folders are made";
    const ovapi::RegistryText registry = ovapi::ReadClassRegistry(path());

    const std::string rect = "CLSID\\{9F05035F-C27C-4AE3-8DF8-3CC6E670624A}";
    // The CLSID key's default value is the description, InprocServer32 holds the library path and
    // threading model, and a top-level ProgID key maps back to the same description.
    EXPECT_EQ(registry.value(rect), "OvRectX Object");
    EXPECT_EQ(registry.value(rect + "\\InprocServer32"), kLibrary);
    EXPECT_EQ(registry.value(rect + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(registry.value(rect + "\\ProgID"), "OvAPI.OvRectX");
    EXPECT_EQ(registry.value(rect + "\\TypeLib"), "{B8225363-EBC2-443C-B772-099989AF6ECE}");
    EXPECT_EQ(registry.value(rect + "\\Version"), "1.0");
    EXPECT_EQ(registry.value("OvAPI.OvRectX"), "OvRectX Object");
    EXPECT_FALSE(registry.hasKey(rect + "\\Control")) << "not a control";

    EXPECT_EQ(ovapi::ClsidFromProgId(registry, "OvAPI.OvGraphicX"), CLSID_OvGraphicX);
    // ProgID lookup ignores case.
    EXPECT_EQ(ovapi::ClsidFromProgId(registry, "ovapi.ovtextx"), CLSID_OvTextX);
    EXPECT_EQ(ovapi::InprocServerPath(registry, CLSID_OvGraphicX), kLibrary);
    EXPECT_EQ(registry.value("CLSID\\{091080D9-E3A4-4A85-AD26-288575C24D61}"), "OvImageX Object");

    // The type library is registered under version 1.0, with the library path under the 0\linux
    // subkey.
    const std::string typeLib = "TypeLib\\{B8225363-EBC2-443C-B772-099989AF6ECE}\\1.0";
    EXPECT_EQ(registry.value(typeLib), "OvAPI Library");
    EXPECT_EQ(registry.value(typeLib + "\\0\\linux"), kLibrary);
    EXPECT_EQ(registry.value("Interface\\{24509EB9-B118-4F72-A0DB-BC0386867845}"), "IOvImageX");
}

TEST_F(Registration, ControlsGetTheirExtraEntries) {
    static constexpr ov::com::ClassInfo kControl{&CLSID_OvImageX, ProgID_OvImageX,
                                                 "OvImageX Control", &IOvImageX::iid};
    static constexpr ov::com::ControlRegistration kExtras{131473, 1, "Properties"};
    static ov::com::ClassFactory control(kControl, &ov::com::CreateObject<ov::RectObject>, &kExtras);
    // Only the key list is computed here and nothing is written; the span wraps the single
    // hand-built factory.
    std::vector<ov::com::RegistryKey> keys =
        ov::com::LibraryRegistryKeys(std::span(&control, 1), kLibrary);
    // Matches the full key path exactly and returns null when no key has that path.
    auto find = [&](const std::string& suffix) -> const ov::com::RegistryKey* {
        for (const auto& key : keys)
            if (key.path == "CLSID\\{CC33706E-7C8C-4937-88CB-6FC7B6BB77DF}" + suffix)
                return &key;
        return nullptr;
    };
    using Values = std::vector<std::pair<std::string, std::string>>;
    ASSERT_NE(find("\\MiscStatus"), nullptr);
    // An empty value name stands for the key's default value, the @ entry in the file.
    EXPECT_EQ(find("\\MiscStatus")->values, (Values{{"", "0"}}));
    EXPECT_EQ(find("\\MiscStatus\\1")->values, (Values{{"", "131473"}}));
    EXPECT_EQ(find("\\ToolboxBitmap32")->values, (Values{{"", "1,/opt/ov/lib/libOvAPI.so"}}));
    ASSERT_NE(find("\\Control"), nullptr);
    // The Control key has to exist even though it carries no values.
    EXPECT_TRUE(find("\\Control")->values.empty());
    ASSERT_NE(find("\\Verb"), nullptr);
    EXPECT_EQ(find("\\Verb\\0")->values, (Values{{"", "Properties,0,2"}}));
    EXPECT_EQ(find("\\ProgID")->values, (Values{{"", "OvAPI.OvImageX"}}));
}

TEST_F(Registration, UnregisterRemovesExactlyTheLibrarysEntries) {
    // Foreign text, with a comment, another library's CLSID entry and another class's ProgID, all
    // of which must survive byte for byte.
    const std::string others = "; kept as it stands\n"
                               "[CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32]\n"
                               "@=/usr/lib/libOther.so\n"
                               "ThreadingModel=Both\n"
                               "\n"
                               "[Other.Class\\Clsid]\n"
                               "@={11111111-2222-3333-4444-555555555555}\n";
    // WriteText does not create folders, so the folder is made first.
    QDir().mkpath(dir_.filePath("OvAPI"));
    WriteText(path(), others);
    ASSERT_EQ(RegisterServer(ClassFactories(), kLibrary, path()), S_OK);
    const std::string registered = ReadText(path());
    // The library's entries go after the text that was already there.
    EXPECT_EQ(registered.substr(0, others.size()), others) << "others' entries stay first";

    // Registering again replaces the entries instead of adding copies.
    ASSERT_EQ(RegisterServer(ClassFactories(), "/elsewhere/libOvAPI.so", path()), S_OK);
    const std::string again = ReadText(path());
    // Counts overlapping occurrences by searching again one character past each match.
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = again.find(what); at != std::string::npos;
             at = again.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("[CLSID\\{9F05035F-C27C-4AE3-8DF8-3CC6E670624A}]"), 1u);
    EXPECT_EQ(count("[OvAPI.OvGraphicX\\Clsid]"), 1u);
    // Registering again leaves no trace of the old library path.
    EXPECT_EQ(count(kLibrary), 0u);
    EXPECT_EQ(ovapi::InprocServerPath(ovapi::ReadClassRegistry(path()), CLSID_OvRectX),
              "/elsewhere/libOvAPI.so");

    // Unregistering restores exactly the foreign text, and repeating it on a file with nothing
    // left to remove still succeeds and changes nothing.
    ASSERT_EQ(UnregisterServer(ClassFactories(), path()), S_OK);
    EXPECT_EQ(ReadText(path()), others);
    EXPECT_EQ(UnregisterServer(ClassFactories(), path()), S_OK) << "nothing left to remove";
    EXPECT_EQ(ReadText(path()), others);
}

TEST_F(Registration, UnregisterWithoutAFileCreatesNone) {
    EXPECT_EQ(UnregisterServer(ClassFactories(), path()), S_OK);
    // Unregistering with no file present must not create an empty one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path())));
}

TEST_F(Registration, FailuresAreReportedAndLeaveTheFileAsItWas) {
    // The folder for the file is taken by a plain file.
    WriteText(path("blocked"), "x");
    EXPECT_EQ(RegisterServer(ClassFactories(), kLibrary, path("blocked/classes.reg")), E_FAIL);
    // No location, a relative or multi-line library path.
    EXPECT_EQ(RegisterServer(ClassFactories(), kLibrary, ""), E_FAIL);
    EXPECT_EQ(RegisterServer(ClassFactories(), "libOvAPI.so", path()), E_FAIL);
    EXPECT_EQ(RegisterServer(ClassFactories(), "/a\n[CLSID\\x]/libOvAPI.so", path()), E_FAIL);
    // None of the failed calls above may have created the registry file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path())));
    // The file's place is taken by a folder: nothing is read, nothing written beside it.
    QDir().mkpath(dir_.filePath("folder/classes.reg"));
    // With a folder where the file should be, both calls fail, and the folder ends up holding only
    // that entry, with no temporary file beside it.
    EXPECT_EQ(RegisterServer(ClassFactories(), kLibrary, path("folder/classes.reg")), E_FAIL);
    EXPECT_EQ(UnregisterServer(ClassFactories(), path("folder/classes.reg")), E_FAIL);
    EXPECT_EQ(QDir(dir_.filePath("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"classes.reg"});

    // An unwritable folder: the file stays as it was and no temporary file is left.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    QDir().mkpath(dir_.filePath("OvAPI"));
    WriteText(path(), "[Kept]\n@=1\n");
    // Mode 0555 lets the folder be read but no file be created in it; it is set back to 0755
    // before the checks so the temporary directory can still be removed.
    chmod(dir_.filePath("OvAPI").toLocal8Bit().constData(), 0555);
    EXPECT_EQ(RegisterServer(ClassFactories(), kLibrary, path()), E_FAIL);
    chmod(dir_.filePath("OvAPI").toLocal8Bit().constData(), 0755);
    EXPECT_EQ(ReadText(path()), "[Kept]\n@=1\n");
    // Exactly one file means no temporary file was left behind.
    EXPECT_EQ(QDir(dir_.filePath("OvAPI")).entryList(QDir::Files).size(), 1);
}

TEST_F(Registration, ReplacesTheFileInOneRenameKeepingItsMode) {
    QDir().mkpath(dir_.filePath("OvAPI"));
    WriteText(path(), "");
    chmod(path().c_str(), 0640);
    // The file is set to 0640 beforehand; a changed inode afterwards shows it was replaced by a
    // rename and not rewritten in place, and the mode must carry over to the new file.
    struct stat before {};
    stat(path().c_str(), &before);
    ASSERT_EQ(RegisterServer(ClassFactories(), kLibrary, path()), S_OK);
    struct stat after {};
    stat(path().c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file was renamed into place";
    EXPECT_EQ(after.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir_.filePath("OvAPI")).entryList(QDir::Files).size(), 1)
        << "no temporary file left";
}

TEST(ClassRegistryPath, FollowsTheEnvironment) {
    // The test changes the process environment, so it saves all three values, copying them into
    // strings because setenv may invalidate getenv's pointers, and at the end restores only those
    // that were set.
    const char* saved[] = {std::getenv("OV_CLASS_REGISTRY"), std::getenv("XDG_DATA_HOME"),
                           std::getenv("HOME")};
    const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                saved[2] ? saved[2] : ""};
    setenv("OV_CLASS_REGISTRY", "/tmp/x/classes.reg", 1);
    // OV_CLASS_REGISTRY is used as given; without it XDG_DATA_HOME gets OvAPI/classes.reg
    // appended; a relative XDG_DATA_HOME is ignored in favour of HOME/.local/share; with neither
    // set the path is empty.
    EXPECT_EQ(ovapi::ClassRegistryPath(), "/tmp/x/classes.reg");
    unsetenv("OV_CLASS_REGISTRY");
    setenv("XDG_DATA_HOME", "/data", 1);
    EXPECT_EQ(ovapi::ClassRegistryPath(), "/data/OvAPI/classes.reg");
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(ovapi::ClassRegistryPath(), "/home/me/.local/share/OvAPI/classes.reg");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(ovapi::ClassRegistryPath(), "");
    const char* names[] = {"OV_CLASS_REGISTRY", "XDG_DATA_HOME", "HOME"};
    for (int i = 0; i < 3; ++i)
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
}

TEST(RegistryText, KeepsForeignTextAndComparesNamesWithoutCase) {
    const std::string text = "# comment\n[A\\B]\n@=default\nName=value\n; inner\n[C]\n";
    // Parsing keeps the text verbatim, key and value names match without case, and @ holds a key's
    // default value.
    ovapi::RegistryText registry = ovapi::RegistryText::parse(text);
    EXPECT_EQ(registry.text(), text);
    EXPECT_EQ(registry.value("a\\b"), "default");
    EXPECT_EQ(registry.value("A\\B", "NAME"), "value");
    EXPECT_FALSE(registry.value("A\\B", "other"));
    EXPECT_TRUE(registry.hasKey("c"));
    registry.setValue("A\\B", "name", "changed");
    EXPECT_EQ(registry.value("A\\B", "Name"), "changed");
    EXPECT_TRUE(registry.removeKey("a\\B"));
    // Removing a key also removes the comment lines inside its section, up to the next section
    // header.
    EXPECT_EQ(registry.text(), "# comment\n[C]\n");
    // A key written twice by hand goes as a whole.
    ovapi::RegistryText twice = ovapi::RegistryText::parse("[K]\n@=1\n[k]\n@=2\n[L]\n");
    // Both sections whose names differ only in case are removed.
    EXPECT_TRUE(twice.removeKey("K"));
    EXPECT_EQ(twice.text(), "[L]\n");
    // Windows line ends read like plain ones.
    EXPECT_EQ(ovapi::RegistryText::parse("[K]\r\n@=v\r\n").value("K"), "v");
}

} // namespace
