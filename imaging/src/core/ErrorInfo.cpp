/*
 * Builds IErrorInfo records of a description, a source and a GUID, and keeps one per thread. A
 * failing member leaves its record through SetThreadErrorInfo, and MemberFailure later takes it
 * with TakeThreadErrorInfo.
 */
#include "core/ErrorInfo.h"

#include "core/ComObject.h"

#include <utility>

namespace ov::com {

namespace {

class ErrorRecord final : public ComObject<ErrorRecord, IErrorInfo> {
public:
    ErrorRecord(const std::string& description, const std::string& source, const IID& iid)
        : description_(description), source_(source), iid_(iid) {}

    HRESULT GetGUID(GUID* guid) override {
        if (!guid)
            return E_POINTER;
        *guid = iid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return copyText(source_, source); }
    HRESULT GetDescription(BSTR* description) override {
        return copyText(description_, description);
    }

private:
    static HRESULT copyText(const std::string& text, BSTR* out) {
        if (!out)
            return E_POINTER;
        *out = BstrFromLatin1(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    std::string description_;
    std::string source_;
    IID iid_;
};

// Each thread has its own record, as each caller reads the failure of its own last call.
thread_local ComPtr<IErrorInfo> t_errorInfo;

} // namespace

ComPtr<IErrorInfo> MakeErrorInfo(const std::string& description, const std::string& source,
                                 const IID& iid) {
    return MakeObject<ErrorRecord>(description, source, iid);
}

void SetThreadErrorInfo(ComPtr<IErrorInfo> info) {
    // Passing null clears the record, as ReportFailure does when building one throws.
    t_errorInfo = std::move(info);
}

ComPtr<IErrorInfo> TakeThreadErrorInfo() {
    // std::exchange returns the record and leaves the slot null, so a second Take on the same
    // thread gets nothing until Set runs again.
    return std::exchange(t_errorInfo, nullptr);
}

} // namespace ov::com
