#pragma once

#include "core/Dispatch.h"

#include "graphics/Graphic.h"

#include "OvAPI/OvAPI.h"

#include <cstdint>

namespace ov {
class RectObject;
}

template <> std::span<const ov::com::DispMember<IOvRectX>> ov::com::DispatchMembers<IOvRectX>();

namespace ov {

// A rectangle object. Width and height are derived; a Width or Height put moves Right or
// Bottom, a Left or Top put moves only that edge. No value is checked: a negative width is
// stored as it comes, and sums wrap around at 32 bits.
class RectObject final : public com::AutomationObject<RectObject, IOvRectX> {
public:
    static constexpr com::ClassInfo kClassInfo{&CLSID_OvRectX, ProgID_OvRectX, "OvRectX Object",
                                               &IOvRectX::iid};

    Rect& rect() { return rect_; }
    const Rect& rect() const { return rect_; }

    HRESULT get_Height(std::int32_t* value) override;
    HRESULT put_Height(std::int32_t value) override;
    HRESULT get_Width(std::int32_t* value) override;
    HRESULT put_Width(std::int32_t value) override;
    HRESULT get_Top(std::int32_t* value) override;
    HRESULT put_Top(std::int32_t value) override;
    HRESULT get_Left(std::int32_t* value) override;
    HRESULT put_Left(std::int32_t value) override;
    HRESULT get_Bottom(std::int32_t* value) override;
    HRESULT put_Bottom(std::int32_t value) override;
    HRESULT get_Right(std::int32_t* value) override;
    HRESULT put_Right(std::int32_t value) override;

private:
    Rect rect_;
};

// The assignment that the rectangle properties of the layer objects perform: the given
// rectangle's Height, Width, Left and Top are read and put in that order through the
// property rules, so the result has the given Left and Top, Right = old Left + given width
// and Bottom = old Top + given height. Throws EOleError when the given rectangle cannot be
// read.
void AssignThroughProperties(IOvRectX& target, IOvRectX& source);

} // namespace ov
