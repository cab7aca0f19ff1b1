#pragma once

// The OLE font: face, size and style of a text as an automation object that reports each
// property change to its IPropertyNotifySink connections. The text layer binds its own font
// to one of these (OvTextX.Font).

#include "core/ConnectionPoint.h"
#include "core/Dispatch.h"

#include "graphics/PictureOps.h"

#include "OvAPI/OvAPI.h"

namespace ov {
class FontObject;
}

template <> std::span<const ov::com::DispMember<IFontDisp>> ov::com::DispatchMembers<IFontDisp>();

namespace ov {

class FontObject final
    : public com::AutomationObject<FontObject, IFontDisp, IConnectionPointContainer> {
public:
    static constexpr com::ClassInfo kClassInfo{nullptr, "OvAPI.Font", "OLE font", &IFontDisp::iid};

    // Takes the face, size and style of font; an OLE font has no colour.
    explicit FontObject(const FontSpec& font) : font_(font) {}

    // Takes over the face, size and style of font, telling the connections of every
    // property that changed.
    void assign(const FontSpec& font);

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Size(double* points) override;
    HRESULT put_Size(double points) override;
    HRESULT get_Bold(VARIANT_BOOL* bold) override;
    HRESULT put_Bold(VARIANT_BOOL bold) override;
    HRESULT get_Italic(VARIANT_BOOL* italic) override;
    HRESULT put_Italic(VARIANT_BOOL italic) override;
    HRESULT get_Underline(VARIANT_BOOL* underline) override;
    HRESULT put_Underline(VARIANT_BOOL underline) override;
    HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) override;
    HRESULT put_Strikethrough(VARIANT_BOOL strikethrough) override;
    HRESULT get_Charset(std::int16_t* charset) override;
    HRESULT put_Charset(std::int16_t charset) override;

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

private:
    template <class T> void change(T& field, const T& value, DISPID property);

    FontSpec font_; // its colour is not part of the OLE font and stays unused
    com::ConnectionPoint notify_{*this, IPropertyNotifySink::iid};
};

// Copies the face, size (rounded to whole points), style and character set of any OLE font
// into font; font's colour stays. Throws EOleError when a property cannot be read.
void CopyOleFont(IFontDisp& source, FontSpec& font);

} // namespace ov
