/*
 * Implements the rectangle object over a plain Rect of four edges. Width and Height are computed
 * as differences, and their puts move only Right or Bottom; each edge put sets just its own edge.
 * AssignThroughProperties copies one rectangle into another using only IOvRectX getters and
 * setters, so it accepts any implementation of the interface.
 */
#include "objects/OvRectX.h"

#include "core/OvErrors.h"

namespace ov {

namespace {

// Edges and extents are plain 32-bit values; arithmetic on them wraps instead of overflowing.
std::int32_t Plus(std::int32_t a, std::int32_t b) {
    // Adding as unsigned gives defined wraparound: Plus(INT32_MAX, 1) yields INT32_MIN.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Minus(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

} // namespace

HRESULT RectObject::get_Height(std::int32_t* value) {
    // With Top 10 and Bottom 4 this reports a Height of -6; edge order is not enforced.
    return out(value, Minus(rect_.Bottom, rect_.Top));
}
HRESULT RectObject::put_Height(std::int32_t value) {
    rect_.Bottom = Plus(rect_.Top, value);
    return S_OK;
}
HRESULT RectObject::get_Width(std::int32_t* value) {
    return out(value, Minus(rect_.Right, rect_.Left));
}
HRESULT RectObject::put_Width(std::int32_t value) {
    rect_.Right = Plus(rect_.Left, value);
    return S_OK;
}
HRESULT RectObject::get_Top(std::int32_t* value) {
    return out(value, rect_.Top);
}
HRESULT RectObject::put_Top(std::int32_t value) {
    rect_.Top = value;
    return S_OK;
}
HRESULT RectObject::get_Left(std::int32_t* value) {
    return out(value, rect_.Left);
}
HRESULT RectObject::put_Left(std::int32_t value) {
    rect_.Left = value;
    return S_OK;
}
HRESULT RectObject::get_Bottom(std::int32_t* value) {
    return out(value, rect_.Bottom);
}
HRESULT RectObject::put_Bottom(std::int32_t value) {
    rect_.Bottom = value;
    return S_OK;
}
HRESULT RectObject::get_Right(std::int32_t* value) {
    return out(value, rect_.Right);
}
HRESULT RectObject::put_Right(std::int32_t value) {
    rect_.Right = value;
    return S_OK;
}

// Target 10, 20, 110, 220 (left, top, right, bottom) and source left 0, top 0, width 50, height 30
// give Bottom 20+30=50, then Right 10+50=60, then Left 0 and Top 0. The result, 0, 0, 60, 50, is
// 60 wide and 50 high, not 50 by 30. All reads come before any put.
void AssignThroughProperties(IOvRectX& target, IOvRectX& source) {
    std::int32_t height = 0, width = 0, left = 0, top = 0;
    auto check = [](HRESULT hr) {
        if (FAILED(hr))
            throw EOleError("The rectangle could not be read", hr);
    };
    check(source.get_Height(&height));
    check(source.get_Width(&width));
    check(source.get_Left(&left));
    check(source.get_Top(&top));
    check(target.put_Height(height));
    check(target.put_Width(width));
    check(target.put_Left(left));
    check(target.put_Top(top));
}

} // namespace ov

using ov::com::Property;

template <> std::span<const ov::com::DispMember<IOvRectX>> ov::com::DispatchMembers<IOvRectX>() {
    static constexpr DispMember<IOvRectX> kMembers[] = {
        Property<&IOvRectX::get_Height, &IOvRectX::put_Height>("Height", OvRectXDispId::Height),
        Property<&IOvRectX::get_Width, &IOvRectX::put_Width>("Width", OvRectXDispId::Width),
        Property<&IOvRectX::get_Top, &IOvRectX::put_Top>("Top", OvRectXDispId::Top),
        Property<&IOvRectX::get_Left, &IOvRectX::put_Left>("Left", OvRectXDispId::Left),
        Property<&IOvRectX::get_Bottom, &IOvRectX::put_Bottom>("Bottom", OvRectXDispId::Bottom),
        Property<&IOvRectX::get_Right, &IOvRectX::put_Right>("Right", OvRectXDispId::Right),
    };
    return kMembers;
}
