#pragma once

// Error records: what a failing member leaves for its caller on the calling thread.

#include "OvAPI/OleInterfaces.h"

#include <string>

namespace ov::com {

ComPtr<IErrorInfo> MakeErrorInfo(const std::string& description, const std::string& source,
                                 const IID& iid);

// The calling thread's record; Set replaces it, Take hands it over and clears it.
void SetThreadErrorInfo(ComPtr<IErrorInfo> info);
ComPtr<IErrorInfo> TakeThreadErrorInfo();

} // namespace ov::com
