// The control in the class registry file: its class entries and the entries only a control
// has, written by registration and removed by unregistration.

#include "core/ClassFactory.h"
#include "com/Registration.h"

#include "OvAPI/ClassRegistry.h"
#include "OvAPI/OvAPI.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The same path is expected back in three places: the InprocServer32 default value, the second
// field of ToolboxBitmap32, and the result of InprocServerPath.
const char* const kLibrary = "/opt/ov/lib/libOvAPI.so";
// Every control-only subkey sits under this key, and the ProgID's Clsid value must repeat the same
// braced GUID without the CLSID prefix.
const std::string kKey = "CLSID\\{CC33706E-7C8C-4937-88CB-6FC7B6BB77DF}";

TEST(ControlRegistration, WritesTheControlEntriesAndRemovesThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("classes.reg").toStdString();
    // The classes are written into a file inside a temporary directory, so no shared registry is
    // touched and the file goes when the directory is removed.
    ASSERT_EQ(ov::com::RegisterServer(ov::com::ClassFactories(), kLibrary, path), S_OK);

    const ovapi::RegistryText registry = ovapi::ReadClassRegistry(path);
    struct Expected {
        std::string key, name, value;
    };
    const Expected expected[] = {
        {kKey, "", "OvImageX Control"},
        {kKey + "\\InprocServer32", "", kLibrary},
        {kKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {kKey + "\\ProgID", "", "OvAPI.OvImageX"},
        {kKey + "\\TypeLib", "", "{B8225363-EBC2-443C-B772-099989AF6ECE}"},
        {kKey + "\\Version", "", "1.0"},
        {kKey + "\\MiscStatus", "", "0"},
        {kKey + "\\MiscStatus\\1", "", "131473"},
        {kKey + "\\ToolboxBitmap32", "", std::string("1,") + kLibrary},
        {kKey + "\\Verb\\0", "", "Properties,0,2"},
        {"OvAPI.OvImageX", "", "OvImageX Control"},
        {"OvAPI.OvImageX\\Clsid", "", "{CC33706E-7C8C-4937-88CB-6FC7B6BB77DF}"},
    };
    // The trace names the key and value name of each row, so a failing row identifies itself; an
    // empty name means the key's default value.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key + " " + e.name);
        EXPECT_EQ(registry.value(e.key, e.name), e.value);
    }
    // Control and Verb are checked only as keys, since no value of their own is compared.
    EXPECT_TRUE(registry.hasKey(kKey + "\\Control"));
    EXPECT_TRUE(registry.hasKey(kKey + "\\Verb"));
    // These lookups follow the path a client takes: from the ProgID to the CLSID, and from the
    // CLSID to the server path.
    EXPECT_EQ(ovapi::ClsidFromProgId(registry, "OvAPI.OvImageX"), CLSID_OvImageX);
    EXPECT_EQ(ovapi::InprocServerPath(registry, CLSID_OvImageX), kLibrary);

    // Unregistration runs over the same factories and file, and every listed key must then be
    // absent, not merely emptied, including the parent keys Control and Verb.
    ASSERT_EQ(ov::com::UnregisterServer(ov::com::ClassFactories(), path), S_OK);
    const ovapi::RegistryText removed = ovapi::ReadClassRegistry(path);
    for (const Expected& e : expected)
        EXPECT_FALSE(removed.hasKey(e.key)) << e.key;
    EXPECT_FALSE(removed.hasKey(kKey + "\\Control"));
    EXPECT_FALSE(removed.hasKey(kKey + "\\Verb"));
}

} // namespace
