/*
 * Implements the OLE font object and the copy of any OLE font into a FontSpec. Every put goes
 * through change, which stores a value only when it differs and then calls OnChanged with that
 * property's dispatch id on each IPropertyNotifySink advised on notify_. notify_ is the only
 * connection point FindConnectionPoint hands out. assign applies a whole FontSpec the same way,
 * one field at a time, so sinks hear only of fields that really differ. CopyOleFont goes the other
 * way, reading an IFontDisp's seven properties into a FontSpec.
 */
#include "objects/OleFont.h"

#include "core/OvErrors.h"

#include <cmath>

namespace ov {

// A put of the value already held returns here without notifying, so writing back a value a sink
// already has sends nothing further. The field is written before sinks are called, so a sink that
// reads the font during OnChanged sees the new value.
template <class T> void FontObject::change(T& field, const T& value, DISPID property) {
    if (field == value)
        return;
    field = value;
    notify_.forEachSink<IPropertyNotifySink>(
        [property](IPropertyNotifySink* sink) { sink->OnChanged(property); });
}

// Fields are compared and announced in this order, so a sink called for Name may still see the old
// size and styles. The colour of font is not taken.
void FontObject::assign(const FontSpec& font) {
    change(font_.name, font.name, FontDispId::Name);
    change(font_.size, font.size, FontDispId::Size);
    change(font_.bold, font.bold, FontDispId::Bold);
    change(font_.italic, font.italic, FontDispId::Italic);
    change(font_.underline, font.underline, FontDispId::Underline);
    change(font_.strikeOut, font.strikeOut, FontDispId::Strikethrough);
    change(font_.charset, font.charset, FontDispId::Charset);
}

// The null check comes before guarded; a failed BSTR allocation is thrown as EOleError carrying
// E_OUTOFMEMORY so that guarded can report it.
HRESULT FontObject::get_Name(BSTR* name) {
    if (!name)
        return E_POINTER;
    return guarded([&] {
        *name = BstrFromLatin1(font_.name);
        if (!*name)
            throw EOleError("Out of memory", E_OUTOFMEMORY);
    });
}
HRESULT FontObject::put_Name(BSTR name) {
    // The conversion runs before change, so if it throws, the name stays as it was and no sink is
    // called.
    return guarded([&] { change(font_.name, Latin1FromBstr(name), FontDispId::Name); });
}
HRESULT FontObject::get_Size(double* points) {
    return out(points, font_.size);
}
HRESULT FontObject::put_Size(double points) {
    // The size is stored exactly as given, without rounding; only CopyOleFont rounds.
    return guarded([&] { change(font_.size, points, FontDispId::Size); });
}
HRESULT FontObject::get_Bold(VARIANT_BOOL* bold) {
    return out(bold, ToVariantBool(font_.bold));
}
HRESULT FontObject::put_Bold(VARIANT_BOOL bold) {
    // The VARIANT_BOOL is turned into a bool before comparing, so only a real change of state
    // notifies.
    return guarded([&] { change(font_.bold, FromVariantBool(bold), FontDispId::Bold); });
}
HRESULT FontObject::get_Italic(VARIANT_BOOL* italic) {
    return out(italic, ToVariantBool(font_.italic));
}
HRESULT FontObject::put_Italic(VARIANT_BOOL italic) {
    return guarded([&] { change(font_.italic, FromVariantBool(italic), FontDispId::Italic); });
}
HRESULT FontObject::get_Underline(VARIANT_BOOL* underline) {
    return out(underline, ToVariantBool(font_.underline));
}
HRESULT FontObject::put_Underline(VARIANT_BOOL underline) {
    return guarded(
        [&] { change(font_.underline, FromVariantBool(underline), FontDispId::Underline); });
}
HRESULT FontObject::get_Strikethrough(VARIANT_BOOL* strikethrough) {
    return out(strikethrough, ToVariantBool(font_.strikeOut));
}
HRESULT FontObject::put_Strikethrough(VARIANT_BOOL strikethrough) {
    return guarded([&] {
        change(font_.strikeOut, FromVariantBool(strikethrough), FontDispId::Strikethrough);
    });
}
HRESULT FontObject::get_Charset(std::int16_t* charset) {
    return out(charset, font_.charset);
}
HRESULT FontObject::put_Charset(std::int16_t charset) {
    // Any 16-bit value is stored; no character set is checked.
    return guarded([&] { change(font_.charset, charset, FontDispId::Charset); });
}

// Only the IID of notify_ is answered; any other IID returns CONNECT_E_NOCONNECTION with *point
// already set to null.
HRESULT FontObject::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (riid != notify_.iid())
        return CONNECT_E_NOCONNECTION;
    *point = &notify_;
    // The AddRef gives the caller the reference it must release for the returned point.
    notify_.AddRef();
    return S_OK;
}

// All reads go into locals first, and check throws on the first failed get.
void CopyOleFont(IFontDisp& source, FontSpec& font) {
    auto check = [](HRESULT hr) {
        if (FAILED(hr))
            throw EOleError("The font could not be read", hr);
    };
    Bstr name;
    double size = 0;
    VARIANT_BOOL bold{}, italic{}, underline{}, strikeOut{};
    std::int16_t charset = 0;
    check(source.get_Name(name.put()));
    check(source.get_Size(&size));
    check(source.get_Bold(&bold));
    check(source.get_Italic(&italic));
    check(source.get_Underline(&underline));
    check(source.get_Strikethrough(&strikeOut));
    check(source.get_Charset(&charset));
    // Read everything before changing anything, so a failure leaves the font as it was.
    font.name = name.latin1();
    // std::lround rounds halves away from zero: 10.5 becomes 11, 10.4 becomes 10, -2.5 becomes -3.
    font.size = static_cast<double>(std::lround(size));
    font.bold = FromVariantBool(bold);
    font.italic = FromVariantBool(italic);
    font.underline = FromVariantBool(underline);
    font.strikeOut = FromVariantBool(strikeOut);
    font.charset = charset;
}

} // namespace ov

using ov::com::Property;

// The dispatch table pairs each name and dispatch id with its IFontDisp getter and setter, so
// late-bound calls reach the same methods.
template <> std::span<const ov::com::DispMember<IFontDisp>> ov::com::DispatchMembers<IFontDisp>() {
    static constexpr DispMember<IFontDisp> kMembers[] = {
        Property<&IFontDisp::get_Name, &IFontDisp::put_Name>("Name", FontDispId::Name),
        Property<&IFontDisp::get_Size, &IFontDisp::put_Size>("Size", FontDispId::Size),
        Property<&IFontDisp::get_Bold, &IFontDisp::put_Bold>("Bold", FontDispId::Bold),
        Property<&IFontDisp::get_Italic, &IFontDisp::put_Italic>("Italic", FontDispId::Italic),
        Property<&IFontDisp::get_Underline, &IFontDisp::put_Underline>("Underline",
                                                                       FontDispId::Underline),
        Property<&IFontDisp::get_Strikethrough, &IFontDisp::put_Strikethrough>(
            "Strikethrough", FontDispId::Strikethrough),
        Property<&IFontDisp::get_Charset, &IFontDisp::put_Charset>("Charset", FontDispId::Charset),
    };
    return kMembers;
}
