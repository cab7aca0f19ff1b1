#pragma once

#include "core/Dispatch.h"
#include "objects/OleFont.h"
#include "objects/OvRectX.h"

#include "graphics/PictureOps.h"

#include "OvAPI/OvAPI.h"

#include <cstdint>

namespace ov {
class TextBoxObject;
}

template <> std::span<const ov::com::DispMember<IOvTextX>> ov::com::DispatchMembers<IOvTextX>();

namespace ov {

// The text layer. Its box is an OvRectX object handed out by reference. Its font is bound
// to OLE fonts: the one that Font get hands out follows the layer's font both ways, and a
// font given by Font put or putref is copied into the layer now and whenever it changes.
class TextBoxObject final : public com::AutomationObject<TextBoxObject, IOvTextX> {
public:
    static constexpr com::ClassInfo kClassInfo{&CLSID_OvTextX, ProgID_OvTextX, "OvTextX Object",
                                               &IOvTextX::iid};

    TextBoxObject();
    ~TextBoxObject() override;

    // The layer as it is drawn; its box is the box object's rectangle.
    TextLayer layer() const;

    // Burns the layer into picture; a measuring draw (DT_CALCRECT) writes the box instead.
    void draw(PictureHolder& picture);

    HRESULT get_Text(BSTR* value) override;
    HRESULT put_Text(BSTR value) override;
    HRESULT get_Fill(VARIANT_BOOL* value) override;
    HRESULT put_Fill(VARIANT_BOOL value) override;
    HRESULT get_FillColor(std::int32_t* value) override;
    HRESULT put_FillColor(std::int32_t value) override;
    HRESULT get_Box(IOvRectX** value) override;
    HRESULT put_Box(IOvRectX* value) override;
    HRESULT get_FillColorString(BSTR* value) override;
    HRESULT put_FillColorString(BSTR value) override;
    HRESULT get_Font(IFontDisp** value) override;
    HRESULT put_Font(IFontDisp* value) override;
    HRESULT putref_Font(IFontDisp* value) override;
    HRESULT get_Color(std::int32_t* value) override;
    HRESULT put_Color(std::int32_t value) override;
    HRESULT get_ColorString(BSTR* value) override;
    HRESULT put_ColorString(BSTR value) override;
    HRESULT get_Format(std::int32_t* value) override;
    HRESULT put_Format(std::int32_t value) override;

private:
    class FontSink;
    // A connection from this layer to the notifications of one OLE font.
    struct FontBinding {
        ComPtr<IFontDisp> font;
        ComPtr<IConnectionPoint> point;
        ComPtr<FontSink> sink;
        std::uint32_t cookie = 0;
    };

    void connect(FontBinding& binding, IFontDisp* font);
    void disconnect(FontBinding& binding);
    void bindSource(IFontDisp* font);
    void fontChanged(const FontSink& sink);
    void layerFontChanged();

    TextLayer layer_; // its box is kept in box_
    ComPtr<RectObject> box_;
    ComPtr<FontObject> ownFont_;
    FontBinding own_;
    FontBinding source_;
    bool updatingOwnFont_ = false;
};

// "FF0000"-style text of a stored colour value: at least six upper-case hexadecimal digits,
// most significant first, so the bytes read blue, green, red.
std::string StoredColorText(Color color);

} // namespace ov
