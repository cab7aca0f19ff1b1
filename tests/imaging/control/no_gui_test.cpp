// The control in a host without a QApplication (a console program using the library): its
// creation fails with a clear error instead of an abort inside Qt.
#include "core/ClassFactory.h"
#include "core/ErrorInfo.h"
#include "core/Module.h"

#include "OvAPI/OvAPI.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(NoGuiHost, CreatingTheControlFailsWithARecord) {
    ov::com::ClassFactory* factory = ov::com::FindClassFactory(CLSID_OvImageX);
    ASSERT_NE(factory, nullptr);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IOvImageX::iid, &object), E_UNEXPECTED);
    EXPECT_EQ(object, nullptr);
    ComPtr<IErrorInfo> info = ov::com::TakeThreadErrorInfo();
    ASSERT_TRUE(info);
    Bstr description, source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    EXPECT_NE(description.latin1().find("QApplication"), std::string::npos) << description.latin1();
    EXPECT_EQ(source.latin1(), "OvAPI.OvImageX");
    info = nullptr; // the record is an object too
    EXPECT_EQ(ov::com::ObjectCount(), 0) << "the failed object is not counted";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
