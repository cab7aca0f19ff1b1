// The classes the library serves: one factory each, made when the library is loaded, in the
// order in which they are registered (the order of the type library). Adding a class is one
// row; a control brings its registry extras with it.

#include "core/ClassFactory.h"

#include "control/OvImageX.h"
#include "objects/OvGraphicX.h"
#include "objects/OvRectX.h"
#include "objects/OvTextX.h"

namespace ov::com {

namespace {

// 131473 = 0x20191: recompose on resize, can't link inside, inside-out, activate when
// visible, set client site first. Toolbox bitmap 1; verb 0 "Properties".
constexpr ControlRegistration kOvImageXControl{131473, 1, "Properties"};

constinit ClassFactory g_factories[] = {
    ClassFactory(RectObject::kClassInfo, &CreateObject<RectObject>),
    ClassFactory(GraphicObject::kClassInfo, &CreateObject<GraphicObject>),
    ClassFactory(ImageControl::kClassInfo, &CreateObject<ImageControl>, &kOvImageXControl),
    ClassFactory(TextBoxObject::kClassInfo, &CreateObject<TextBoxObject>),
};

} // namespace

std::span<ClassFactory> ClassFactories() {
    return g_factories;
}

} // namespace ov::com
