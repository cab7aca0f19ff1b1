/*
 * Implements the text layer object. Text, fill, colours, format and font live in layer_, while the
 * box is a separate RectObject whose rect is copied into the layer on draw and into layer()'s
 * result. A font is bound in one of two ways: get_Font creates an own FontObject advised through
 * own_, and a Font put binds the caller's font as source_. Each FontSink forwards OnChanged to
 * fontChanged, which copies the changed font into layer_.font. layerFontChanged pushes source
 * changes on to the own font, and updatingOwnFont_ keeps that push from being copied back.
 */
#include "objects/OvTextX.h"

#include "core/ComObject.h"

#include "core/OvErrors.h"

#include <cstdio>

namespace ov {

// Tells its layer that a bound OLE font changed. The layer detaches it before it goes, so a
// font that outlives the layer calls into nothing.
class TextBoxObject::FontSink final : public com::ComObject<FontSink, IPropertyNotifySink> {
public:
    explicit FontSink(TextBoxObject* owner) : owner_(owner) {}
    void detach() { owner_ = nullptr; }

    // The try block keeps exceptions from crossing the COM call; any failure in fontChanged
    // becomes E_UNEXPECTED.
    HRESULT OnChanged(DISPID) override {
        if (!owner_)
            return S_OK;
        try {
            owner_->fontChanged(*this);
            return S_OK;
        } catch (...) {
            // A font that cannot be read leaves the layer's font as it was.
            return E_UNEXPECTED;
        }
    }
    // Edit requests are never refused.
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

private:
    TextBoxObject* owner_;
};

namespace {

HRESULT TextOut(const std::string& text, BSTR* value) {
    if (!value)
        return E_POINTER;
    *value = BstrFromLatin1(text);
    return *value ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// %.6X pads to at least six upper-case hex digits, so 0xFF prints as 0000FF; a larger value prints
// more digits and still fits the 16-byte buffer.
std::string StoredColorText(Color color) {
    char text[16];
    std::snprintf(text, sizeof text, "%.6X", static_cast<unsigned>(color));
    return text;
}

TextBoxObject::TextBoxObject() : box_(com::MakeObject<RectObject>()) {}

// Both bindings are unadvised and their sinks detached here, so neither font can reach this object
// after it goes.
TextBoxObject::~TextBoxObject() {
    disconnect(own_);
    disconnect(source_);
}

TextLayer TextBoxObject::layer() const {
    // Returns a copy with the current box; unlike draw, it leaves layer_.box as it was.
    TextLayer result = layer_;
    result.box = box_->rect();
    return result;
}

void TextBoxObject::draw(PictureHolder& picture) {
    layer_.box = box_->rect();
    DrawTextLayer(picture, layer_, box_->rect());
}

void TextBoxObject::connect(FontBinding& binding, IFontDisp* font) {
    // The font is kept even when it offers no notifications, so disconnect later releases it.
    binding.font = ComPtr<IFontDisp>(font);
    // A font without notifications is copied once and never again.
    auto container = binding.font.query<IConnectionPointContainer>();
    if (!container ||
        FAILED(container->FindConnectionPoint(IPropertyNotifySink::iid, binding.point.put())))
        return;
    binding.sink = com::MakeObject<FontSink>(this);
    if (FAILED(binding.point->Advise(binding.sink.get(), &binding.cookie))) {
        // The sink is detached before it is dropped, so a reference the font may still hold cannot
        // call into this layer.
        binding.sink->detach();
        binding.sink = nullptr;
        binding.point = nullptr;
    }
}

void TextBoxObject::disconnect(FontBinding& binding) {
    if (binding.sink) {
        binding.sink->detach();
        binding.point->Unadvise(binding.cookie);
    }
    // Resetting the whole binding drops the font, point and sink references together.
    binding = FontBinding{};
}

void TextBoxObject::bindSource(IFontDisp* font) {
    if (font) {
        // The font is read into a copy, and CopyOleFont throws before disconnect runs, so a failed
        // read keeps both the layer font and the old binding.
        FontSpec taken = layer_.font;
        CopyOleFont(*font, taken);
        layer_.font = taken;
    }
    disconnect(source_);
    if (font)
        connect(source_, font);
    // This also runs for a null font; the layer font is then unchanged, and assign sends nothing
    // for equal values.
    layerFontChanged();
}

void TextBoxObject::fontChanged(const FontSink& sink) {
    // A change on the own font is copied into the layer unless layerFontChanged is writing it,
    // since the layer is then already the source of the value.
    if (own_.sink.get() == &sink) {
        if (!updatingOwnFont_)
            CopyOleFont(*own_.font, layer_.font);
    } else if (source_.sink.get() == &sink) {
        // A source font change is copied into the layer, then passed on to the own font so that
        // both agree.
        CopyOleFont(*source_.font, layer_.font);
        layerFontChanged();
    }
}

void TextBoxObject::layerFontChanged() {
    if (!ownFont_)
        return;
    // The own font echoes every change back; the layer already has it.
    struct Updating {
        bool& flag;
        explicit Updating(bool& f) : flag(f) { flag = true; }
        ~Updating() { flag = false; }
    } updating(updatingOwnFont_);
    ownFont_->assign(layer_.font);
}

HRESULT TextBoxObject::get_Text(BSTR* value) {
    return TextOut(layer_.text, value);
}
HRESULT TextBoxObject::put_Text(BSTR value) {
    return guarded([&] { layer_.text = Latin1FromBstr(value); });
}
HRESULT TextBoxObject::get_Fill(VARIANT_BOOL* value) {
    return out(value, ToVariantBool(layer_.fill));
}
HRESULT TextBoxObject::put_Fill(VARIANT_BOOL value) {
    layer_.fill = FromVariantBool(value);
    return S_OK;
}
HRESULT TextBoxObject::get_FillColor(std::int32_t* value) {
    return out(value, static_cast<std::int32_t>(layer_.fillColor));
}
HRESULT TextBoxObject::put_FillColor(std::int32_t value) {
    layer_.fillColor = static_cast<Color>(value);
    return S_OK;
}
HRESULT TextBoxObject::get_Box(IOvRectX** value) {
    // The same RectObject is returned each time, so edits through it reach the layer at the next
    // draw.
    return ComPtr<IOvRectX>(box_).copyTo(value);
}
HRESULT TextBoxObject::put_Box(IOvRectX* value) {
    if (!value)
        return E_POINTER;
    return guarded([&] { AssignThroughProperties(*box_, *value); });
}
HRESULT TextBoxObject::get_FillColorString(BSTR* value) {
    return TextOut(StoredColorText(layer_.fillColor), value);
}
HRESULT TextBoxObject::put_FillColorString(BSTR value) {
    return guarded([&] { layer_.fillColor = ColorStringToColor(Latin1FromBstr(value)); });
}
HRESULT TextBoxObject::get_Font(IFontDisp** value) {
    if (!value)
        return E_POINTER;
    *value = nullptr;
    return guarded([&] {
        // The own font is created on the first get from the current layer font. Later gets return
        // the same object, which layerFontChanged keeps in step.
        if (!ownFont_) {
            ownFont_ = com::MakeObject<FontObject>(layer_.font);
            connect(own_, ownFont_.get());
        }
        ComPtr<IFontDisp>(ownFont_).copyTo(value);
    });
}
HRESULT TextBoxObject::put_Font(IFontDisp* value) {
    // put and putref behave alike: both bind the given font as source_ and follow its later
    // changes.
    return guarded([&] { bindSource(value); });
}
HRESULT TextBoxObject::putref_Font(IFontDisp* value) {
    return guarded([&] { bindSource(value); });
}
HRESULT TextBoxObject::get_Color(std::int32_t* value) {
    return out(value, static_cast<std::int32_t>(layer_.font.color));
}
HRESULT TextBoxObject::put_Color(std::int32_t value) {
    // The colour lives in layer_.font but is not part of the OLE font, so CopyOleFont and assign
    // leave it alone.
    layer_.font.color = static_cast<Color>(value);
    return S_OK;
}
HRESULT TextBoxObject::get_ColorString(BSTR* value) {
    return TextOut(StoredColorText(layer_.font.color), value);
}
HRESULT TextBoxObject::put_ColorString(BSTR value) {
    return guarded([&] { layer_.font.color = ColorStringToColor(Latin1FromBstr(value)); });
}
HRESULT TextBoxObject::get_Format(std::int32_t* value) {
    return out(value, layer_.format);
}
HRESULT TextBoxObject::put_Format(std::int32_t value) {
    // Stored without a check and passed to DrawTextLayer with the rest of the layer.
    layer_.format = value;
    return S_OK;
}

} // namespace ov

using ov::com::Property;
using ov::com::PropertyWithRef;

template <> std::span<const ov::com::DispMember<IOvTextX>> ov::com::DispatchMembers<IOvTextX>() {
    using I = IOvTextX;
    namespace id = OvTextXDispId;
    static constexpr DispMember<I> kMembers[] = {
        Property<&I::get_Text, &I::put_Text>("Text", id::Text),
        Property<&I::get_Fill, &I::put_Fill>("Fill", id::Fill),
        Property<&I::get_FillColor, &I::put_FillColor>("FillColor", id::FillColor),
        Property<&I::get_Box, &I::put_Box>("Box", id::Box),
        Property<&I::get_FillColorString, &I::put_FillColorString>("FillColorString",
                                                                   id::FillColorString),
        PropertyWithRef<&I::get_Font, &I::put_Font, &I::putref_Font>("Font", id::Font),
        Property<&I::get_Color, &I::put_Color>("Color", id::Color),
        Property<&I::get_ColorString, &I::put_ColorString>("ColorString", id::ColorString),
        Property<&I::get_Format, &I::put_Format>("Format", id::Format),
    };
    return kMembers;
}
