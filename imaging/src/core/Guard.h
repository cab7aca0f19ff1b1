#pragma once

// Every member of a class runs inside Guarded: a failure inside becomes an HRESULT and an
// error record, never an exception crossing the boundary.

#include "core/ClassInfo.h"

#include "OvAPI/HResult.h"

#include <string>

namespace ov::com {

// Leaves the record for a failure of a member of the class: description = message, source =
// the class's ProgID, GUID = its default interface.
void ReportFailure(const ClassInfo& info, const char* message) noexcept;

// The HRESULT that a caught failure returns: its own for an OLE call failure (EOleError),
// E_UNEXPECTED for everything else. Must be called inside a catch block.
HRESULT CurrentFailure(const ClassInfo& info) noexcept;

template <class Body> HRESULT Guarded(const ClassInfo& info, Body&& body) noexcept {
    try {
        body();
        return S_OK;
    } catch (...) {
        return CurrentFailure(info);
    }
}

} // namespace ov::com
