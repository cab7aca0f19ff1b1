#pragma once

// What the tests of the library's COM classes share: the error record a failed call leaves, and
// a fixture that checks every object made during a test is released by its end.

#include "core/ErrorInfo.h"
#include "core/Module.h"

#include "OvAPI/OvAPI.h"

#include <gtest/gtest.h>

#include <string>

namespace ovtest {

// Takes the calling thread's error record.
struct Record {
    bool present = false;
    std::string description;
    std::string source;
    IID iid = GUID_NULL;
};

inline Record TakeRecord() {
    Record record;
    ComPtr<IErrorInfo> info = ov::com::TakeThreadErrorInfo();
    if (!info)
        return record;
    record.present = true;
    Bstr description, source;
    info->GetDescription(description.put());
    info->GetSource(source.put());
    info->GetGUID(&record.iid);
    record.description = description.latin1();
    record.source = source.latin1();
    return record;
}

// Every object made during a test must be released by its end.
class ComObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ov::com::TakeThreadErrorInfo();
        baseline_ = ov::com::ObjectCount();
    }
    void TearDown() override {
        ov::com::TakeThreadErrorInfo();
        EXPECT_EQ(ov::com::ObjectCount(), baseline_) << "objects left alive";
    }

private:
    long baseline_ = 0;
};

} // namespace ovtest
