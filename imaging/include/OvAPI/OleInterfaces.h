#pragma once

// The OLE services the library offers besides its own classes: class factories, error
// information, connection points (events and property-change notification), pictures and
// fonts. IUnknown, IDispatch and IClassFactory keep the identifiers COM clients know;
// interfaces whose layout is our own carry identifiers of their own.

#include "OvAPI/Automation.h"

#include <cstdint>

struct IClassFactory : IUnknown {
    static constexpr IID iid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // outer must be null: no class of the library can be aggregated.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    // A locked factory keeps the library loaded (DllCanUnloadNow answers S_FALSE).
    virtual HRESULT LockServer(bool lock) = 0;
};

// What a failed call left behind for its caller (GetErrorInfo in Exports.h).
struct IErrorInfo : IUnknown {
    static constexpr IID iid{
        0x427BB5D2, 0x5C15, 0x4673, {0x95, 0x1E, 0x9D, 0x63, 0xEF, 0x06, 0xEF, 0xB4}};

    // The interface whose member failed.
    virtual HRESULT GetGUID(GUID* guid) = 0;
    // The ProgID of the failing object's class.
    virtual HRESULT GetSource(BSTR* source) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
};

// S_OK when the object leaves error information for failures of members of riid.
struct ISupportErrorInfo : IUnknown {
    static constexpr IID iid{
        0xBDD2D5A2, 0x3D20, 0x4DF8, {0xB8, 0x96, 0x79, 0x40, 0x42, 0xC7, 0x24, 0x8D}};

    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;
};

struct IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid{
        0x762F4473, 0xA723, 0x4286, {0xBB, 0xE4, 0x80, 0x53, 0x02, 0x67, 0x60, 0xCD}};

    // CONNECT_E_NOCONNECTION when the object has no outgoing interface riid.
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;
};

struct IConnectionPoint : IUnknown {
    static constexpr IID iid{
        0x12641773, 0x98E3, 0x4172, {0xA5, 0xDE, 0x73, 0x7B, 0xC0, 0x5E, 0xDC, 0x7D}};

    virtual HRESULT GetConnectionInterface(IID* riid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The sink must answer QueryInterface for the outgoing interface, else
    // CONNECT_E_CANNOTCONNECT. cookie identifies the connection for Unadvise.
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};

// Told by an object (a font) after one of its properties changed.
struct IPropertyNotifySink : IUnknown {
    static constexpr IID iid{
        0x0C091450, 0x688A, 0x4F11, {0xB2, 0x2D, 0x21, 0x75, 0xCF, 0x8C, 0x71, 0xD4}};

    virtual HRESULT OnChanged(DISPID property) = 0;
    virtual HRESULT OnRequestEdit(DISPID property) = 0;
};

enum PICTYPE : std::int16_t {
    PICTYPE_NONE = 0,
    PICTYPE_BITMAP = 1,
    PICTYPE_METAFILE = 2,
    PICTYPE_ICON = 3,
    PICTYPE_ENHMETAFILE = 4,
};

// An OLE picture: one graphic, shared by reference between the objects that hold it.
// Width and height are in pixels.
struct IPictureDisp : IDispatch {
    static constexpr IID iid{
        0x4106E586, 0x619D, 0x4CE0, {0x95, 0xE5, 0xCB, 0x0D, 0x92, 0x72, 0x4B, 0xB0}};

    virtual HRESULT get_Type(PICTYPE* type) = 0;
    virtual HRESULT get_Width(std::int32_t* width) = 0;
    virtual HRESULT get_Height(std::int32_t* height) = 0;
};

namespace PictureDispId {
inline constexpr DISPID Type = 3;
inline constexpr DISPID Width = 4;
inline constexpr DISPID Height = 5;
} // namespace PictureDispId

// An OLE font. It reports every property change to the IPropertyNotifySink connected
// through its IConnectionPointContainer. Size is in points.
struct IFontDisp : IDispatch {
    static constexpr IID iid{
        0x68B4C779, 0x178A, 0x4533, {0x92, 0xEE, 0x1F, 0xB1, 0x21, 0x44, 0xF3, 0x9D}};

    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Size(double* points) = 0;
    virtual HRESULT put_Size(double points) = 0;
    virtual HRESULT get_Bold(VARIANT_BOOL* bold) = 0;
    virtual HRESULT put_Bold(VARIANT_BOOL bold) = 0;
    virtual HRESULT get_Italic(VARIANT_BOOL* italic) = 0;
    virtual HRESULT put_Italic(VARIANT_BOOL italic) = 0;
    virtual HRESULT get_Underline(VARIANT_BOOL* underline) = 0;
    virtual HRESULT put_Underline(VARIANT_BOOL underline) = 0;
    virtual HRESULT get_Strikethrough(VARIANT_BOOL* strikethrough) = 0;
    virtual HRESULT put_Strikethrough(VARIANT_BOOL strikethrough) = 0;
    virtual HRESULT get_Charset(std::int16_t* charset) = 0;
    virtual HRESULT put_Charset(std::int16_t charset) = 0;
};

namespace FontDispId {
inline constexpr DISPID Name = 0;
inline constexpr DISPID Size = 2;
inline constexpr DISPID Bold = 3;
inline constexpr DISPID Italic = 4;
inline constexpr DISPID Underline = 5;
inline constexpr DISPID Strikethrough = 6;
inline constexpr DISPID Charset = 8;
} // namespace FontDispId
