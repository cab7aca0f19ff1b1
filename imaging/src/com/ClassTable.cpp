// The classes the library serves: one factory each, made when the library is loaded, in the
// order in which they are registered.
//
// Adding a class is one row. The image control joins with its registry extras:
//
//     constexpr ControlRegistration kOvImageXControl{131473, 1, "Properties"};
//     ...
//     TClassFactory(TOvImageX::kClassInfo, &CreateObject<TOvImageX>, &kOvImageXControl),
//
// 131473 (0x20191) is its miscellaneous status (recompose on resize, can't link inside,
// inside-out, activate when visible, set client site first), 1 its toolbox bitmap and
// "Properties" its verb 0. TOvImageX needs a kClassInfo like the classes below (CLSID_OvImageX,
// ProgID_OvImageX, "OvImageX Control", IOvImageX::iid).

#include "com/ClassFactory.h"

#include "objects/OvGraphicX.h"
#include "objects/OvRectX.h"
#include "objects/OvTextX.h"

namespace ov::com {

namespace {

constinit TClassFactory g_factories[] = {
    TClassFactory(TOvRectX::kClassInfo, &CreateObject<TOvRectX>),
    TClassFactory(TOvGraphicX::kClassInfo, &CreateObject<TOvGraphicX>),
    TClassFactory(TOvTextX::kClassInfo, &CreateObject<TOvTextX>),
};

} // namespace

std::span<TClassFactory> ClassFactories() {
    return g_factories;
}

} // namespace ov::com
