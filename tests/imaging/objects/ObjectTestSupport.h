#pragma once

// Helpers shared by the layer object tests: a plain graphic, variant text, error records and
// a fixture that checks that every object a test made is gone at its end.

#include "ComObjectTest.h"
#include "core/ErrorInfo.h"
#include "core/Module.h"

#include "graphics/Graphic.h"

#include "OvAPI/OvAPI.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace ov {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{L " << r.Left << ", T " << r.Top << ", R " << r.Right << ", B " << r.Bottom << "}";
}
} // namespace ov

namespace ovtest {

// A device-bitmap-like graphic of a given size, filled with one colour.
class TestGraphic final : public ov::Graphic {
public:
    TestGraphic(int width, int height) : width_(width), height_(height) {}
    ov::GraphicKind kind() const override { return ov::GraphicKind::Bitmap; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void draw(QPainter& painter, const QRect& target) const override {
        painter.fillRect(target, Qt::green);
    }
    QString className() const override { return "TBitmap"; }
    QByteArray fileData() const override { return {}; }

private:
    int width_;
    int height_;
};

inline ov::GraphicPtr MakeTestGraphic(int width, int height) {
    return std::make_shared<TestGraphic>(width, height);
}

// "I4:17", "BSTR:abc", "BOOL:-1", "DISPATCH", ...: one text to compare variants by.
inline std::string Show(const VARIANT& v) {
    switch (v.vt) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_I2:
        return "I2:" + std::to_string(v.iVal);
    case VT_I4:
        return "I4:" + std::to_string(v.lVal);
    case VT_R8:
        return "R8:" + std::to_string(v.dblVal);
    case VT_BOOL:
        return "BOOL:" + std::to_string(static_cast<int>(v.boolVal));
    case VT_BSTR:
        return "BSTR:" + Latin1FromBstr(v.bstrVal);
    case VT_DISPATCH:
        return "DISPATCH";
    default:
        return "VT" + std::to_string(v.vt);
    }
}

using ObjectTest = ComObjectTest;

// The object identity of any interface pointer.
inline IUnknown* Identity(IUnknown* object) {
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IUnknown::iid, unknown.putVoid());
    return unknown.get(); // the object stays alive through the caller's own reference
}

// The edges of a rectangle object.
inline ov::Rect RectOf(IOvRectX* rect) {
    ov::Rect r;
    rect->get_Left(&r.Left);
    rect->get_Top(&r.Top);
    rect->get_Right(&r.Right);
    rect->get_Bottom(&r.Bottom);
    return r;
}

// The destination and source rectangles of a graphic object; the call must succeed.
inline ComPtr<IOvRectX> DestOf(IOvGraphicX& graphic) {
    ComPtr<IOvRectX> rect;
    EXPECT_EQ(graphic.get_DestRect(rect.put()), S_OK);
    return rect;
}

inline ComPtr<IOvRectX> SourceOf(IOvGraphicX& graphic) {
    ComPtr<IOvRectX> rect;
    EXPECT_EQ(graphic.get_SourceRect(rect.put()), S_OK);
    return rect;
}

} // namespace ovtest
