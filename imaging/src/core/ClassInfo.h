#pragma once

#include "OvAPI/Guid.h"

namespace ov::com {

// What the boundary needs to know of a class: its identity for the factory and the registry,
// and the source and interface that its error records name.
struct ClassInfo {
    const CLSID* clsid; // null for objects that only the library creates (OLE pictures, fonts)
    const char* progId;
    const char* description;
    const IID* defaultIid;
};

} // namespace ov::com
