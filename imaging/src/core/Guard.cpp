/*
 * Turns the exception caught by Guarded into an HRESULT, and leaves a thread error record naming
 * the class's ProgID and default interface.
 */
#include "core/Guard.h"

#include "core/ErrorInfo.h"

#include "core/OvErrors.h"

#include <exception>

namespace ov::com {

void ReportFailure(const ClassInfo& info, const char* message) noexcept {
    try {
        SetThreadErrorInfo(MakeErrorInfo(message, info.progId, *info.defaultIid));
    } catch (...) {
        // Out of memory while describing a failure: the HRESULT still tells the caller.
        SetThreadErrorInfo(nullptr);
    }
}

HRESULT CurrentFailure(const ClassInfo& info) noexcept {
    try {
        // Rethrows the exception being handled so that the handlers sort it by type; EOleError
        // must come first, being a std::exception too.
        throw;
    } catch (const ov::EOleError& e) {
        ReportFailure(info, e.what());
        return static_cast<HRESULT>(e.hr);
    } catch (const std::exception& e) {
        ReportFailure(info, e.what());
        return E_UNEXPECTED;
    } catch (...) {
        ReportFailure(info, "Unexpected failure");
        return E_UNEXPECTED;
    }
}

} // namespace ov::com
