/*
 * Holds the non-template parts of late binding: the ASCII case-insensitive name match that
 * IdsOfNames uses, and the folding of a member's failure into EXCEPINFO.
 */
#include "core/Dispatch.h"

#include "core/ErrorInfo.h"

namespace ov::com {

namespace {
char32_t FoldAscii(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
} // namespace

bool SameMemberName(const OLECHAR* name, const char* member) {
    for (;; ++name, ++member) {
        const char32_t a = FoldAscii(*name);
        const char32_t b = FoldAscii(static_cast<unsigned char>(*member));
        if (a != b)
            return false;
        // Equal at the terminator means both names ended together; a longer or shorter name stops
        // earlier at a mismatch.
        if (a == 0)
            return true;
    }
}

HRESULT MemberFailure(HRESULT hr, EXCEPINFO* exception) {
    if (!exception)
        return hr; // the record stays for GetErrorInfo
    *exception = EXCEPINFO{0, nullptr, nullptr, hr};
    if (ComPtr<IErrorInfo> info = TakeThreadErrorInfo()) {
        info->GetSource(&exception->bstrSource);
        info->GetDescription(&exception->bstrDescription);
    }
    return DISP_E_EXCEPTION;
}

} // namespace ov::com
