#pragma once

// The classes of libOvAPI.so as its clients see them: identifiers, ProgIDs, enumerations,
// DISPIDs and the dual interfaces in vtable order. Every member returns an HRESULT; a getter
// hands its value out through its last parameter, and an interface pointer handed out is a
// new reference that the caller releases.
//
// A failing member returns E_UNEXPECTED (or the HRESULT of the OLE call that failed) and
// leaves an error record for GetErrorInfo: description = the message, source = the class's
// ProgID, GUID = the class's default interface.

#include "OvAPI/OleInterfaces.h"

#include <cstdint>

// clang-format off
inline constexpr GUID LIBID_OvAPI{0xB8225363, 0xEBC2, 0x443C, {0xB7, 0x72, 0x09, 0x99, 0x89, 0xAF, 0x6E, 0xCE}};
inline constexpr std::uint16_t OvAPI_MajorVersion = 1;
inline constexpr std::uint16_t OvAPI_MinorVersion = 0;

inline constexpr CLSID CLSID_OvRectX{0x9F05035F, 0xC27C, 0x4AE3, {0x8D, 0xF8, 0x3C, 0xC6, 0xE6, 0x70, 0x62, 0x4A}};
inline constexpr CLSID CLSID_OvTextX{0xC9E7FECB, 0x02EB, 0x4865, {0x90, 0xC0, 0x6F, 0x1D, 0x2E, 0x4F, 0x36, 0x14}};
inline constexpr CLSID CLSID_OvGraphicX{0x091080D9, 0xE3A4, 0x4A85, {0xAD, 0x26, 0x28, 0x85, 0x75, 0xC2, 0x4D, 0x61}};
inline constexpr CLSID CLSID_OvImageX{0xCC33706E, 0x7C8C, 0x4937, {0x88, 0xCB, 0x6F, 0xC7, 0xB6, 0xBB, 0x77, 0xDF}};
inline constexpr IID DIID_IOvImageXEvents{0x4DAFFAE1, 0xE0BC, 0x45F4, {0xBC, 0x82, 0x93, 0x74, 0x0C, 0xEF, 0x9E, 0xE5}};
// clang-format on

inline constexpr const char* ProgID_OvRectX = "OvAPI.OvRectX";
inline constexpr const char* ProgID_OvTextX = "OvAPI.OvTextX";
inline constexpr const char* ProgID_OvGraphicX = "OvAPI.OvGraphicX";
inline constexpr const char* ProgID_OvImageX = "OvAPI.OvImageX";

using OLE_COLOR = std::uint32_t; // 0x00BBGGRR; from 0x80000000 up a system colour

enum TxOvImageType : std::int32_t { ovitBitmap = 0, ovitJpeg = 1 };
enum TxDragMode : std::int32_t { dmManual = 0, dmAutomatic = 1 };
enum TxHelpType : std::int32_t { htKeyword = 0, htContext = 1 };
enum TxMouseButton : std::int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TxProgressStage : std::int32_t { psStarting = 0, psRunning = 1, psEnding = 2 };

// A rectangle: Left, Top, Right, Bottom; Width and Height are derived. Height put sets
// Bottom = Top + value, Width put sets Right = Left + value; Left and Top puts leave Right
// and Bottom alone, so place a rectangle by Left and Top first, then Width and Height.
struct IOvRectX : IDispatch {
    static constexpr IID iid{
        0x7288DDB9, 0x7B5B, 0x4097, {0x96, 0x82, 0x56, 0xA7, 0xDC, 0x98, 0xD6, 0x1C}};

    virtual HRESULT get_Height(std::int32_t* value) = 0;
    virtual HRESULT put_Height(std::int32_t value) = 0;
    virtual HRESULT get_Width(std::int32_t* value) = 0;
    virtual HRESULT put_Width(std::int32_t value) = 0;
    virtual HRESULT get_Top(std::int32_t* value) = 0;
    virtual HRESULT put_Top(std::int32_t value) = 0;
    virtual HRESULT get_Left(std::int32_t* value) = 0;
    virtual HRESULT put_Left(std::int32_t value) = 0;
    virtual HRESULT get_Bottom(std::int32_t* value) = 0;
    virtual HRESULT put_Bottom(std::int32_t value) = 0;
    virtual HRESULT get_Right(std::int32_t* value) = 0;
    virtual HRESULT put_Right(std::int32_t value) = 0;
};

namespace OvRectXDispId {
inline constexpr DISPID Height = 1;
inline constexpr DISPID Width = 2;
inline constexpr DISPID Top = 3;
inline constexpr DISPID Left = 4;
inline constexpr DISPID Bottom = 8;
inline constexpr DISPID Right = 9;
} // namespace OvRectXDispId

// The text layer: a text drawn into a picture inside Box with a font, a colour, DrawText
// flags (Format) and an optional fill. Colour strings are RRGGBB; the getters give the
// stored colour value as hexadecimal text (blue, green, red).
struct IOvTextX : IDispatch {
    static constexpr IID iid{
        0x56099815, 0x95FA, 0x4789, {0xBB, 0x84, 0x7B, 0xC1, 0x70, 0xB7, 0x8C, 0xFE}};

    virtual HRESULT get_Text(BSTR* value) = 0;
    virtual HRESULT put_Text(BSTR value) = 0;
    virtual HRESULT get_Fill(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Fill(VARIANT_BOOL value) = 0;
    virtual HRESULT get_FillColor(std::int32_t* value) = 0;
    virtual HRESULT put_FillColor(std::int32_t value) = 0;
    virtual HRESULT get_Box(IOvRectX** value) = 0;
    virtual HRESULT put_Box(IOvRectX* value) = 0;
    virtual HRESULT get_FillColorString(BSTR* value) = 0;
    virtual HRESULT put_FillColorString(BSTR value) = 0;
    virtual HRESULT get_Font(IFontDisp** value) = 0;
    virtual HRESULT put_Font(IFontDisp* value) = 0;
    virtual HRESULT putref_Font(IFontDisp* value) = 0;
    virtual HRESULT get_Color(std::int32_t* value) = 0;
    virtual HRESULT put_Color(std::int32_t value) = 0;
    virtual HRESULT get_ColorString(BSTR* value) = 0;
    virtual HRESULT put_ColorString(BSTR value) = 0;
    virtual HRESULT get_Format(std::int32_t* value) = 0;
    virtual HRESULT put_Format(std::int32_t value) = 0;
};

namespace OvTextXDispId {
inline constexpr DISPID Text = 4;
inline constexpr DISPID Fill = 6;
inline constexpr DISPID FillColor = 7;
inline constexpr DISPID Box = 3;
inline constexpr DISPID FillColorString = 2;
inline constexpr DISPID Font = 5;
inline constexpr DISPID Color = 1;
inline constexpr DISPID ColorString = 8;
inline constexpr DISPID Format = 9;
} // namespace OvTextXDispId

// The picture object: loads, rescales and saves one picture and draws its text layer into it.
// SourceRect, DestRect and TextBox are handed out by reference: changes through them act on
// the owner.
struct IOvGraphicX : IDispatch {
    static constexpr IID iid{
        0x582C3DDD, 0x8C79, 0x4456, {0x86, 0x98, 0x1E, 0xA4, 0x00, 0x16, 0xCE, 0x10}};

    virtual HRESULT get_Filename(BSTR* value) = 0;
    virtual HRESULT put_Filename(BSTR value) = 0;
    virtual HRESULT Save() = 0;
    virtual HRESULT get_CompressionQuality(std::int32_t* value) = 0;
    virtual HRESULT put_CompressionQuality(std::int32_t value) = 0;
    virtual HRESULT get_SaveType(TxOvImageType* value) = 0;
    virtual HRESULT put_SaveType(TxOvImageType value) = 0;
    virtual HRESULT Load() = 0;
    virtual HRESULT get_IsLoaded(VARIANT_BOOL* value) = 0;
    virtual HRESULT Resize() = 0;
    virtual HRESULT get_Picture(IPictureDisp** value) = 0;
    virtual HRESULT put_Picture(IPictureDisp* value) = 0;
    virtual HRESULT get_DestRect(IOvRectX** value) = 0;
    virtual HRESULT put_DestRect(IOvRectX* value) = 0;
    virtual HRESULT get_SourceRect(IOvRectX** value) = 0;
    virtual HRESULT put_SourceRect(IOvRectX* value) = 0;
    virtual HRESULT get_TextBox(IOvTextX** value) = 0;
    virtual HRESULT put_TextBox(IOvTextX* value) = 0;
    virtual HRESULT DrawTextBox() = 0;
};

namespace OvGraphicXDispId {
inline constexpr DISPID Filename = 3;
inline constexpr DISPID Save = 4;
inline constexpr DISPID CompressionQuality = 5;
inline constexpr DISPID SaveType = 6;
inline constexpr DISPID Load = 9;
inline constexpr DISPID IsLoaded = 10;
inline constexpr DISPID Resize = 11;
inline constexpr DISPID Picture = 22;
inline constexpr DISPID DestRect = 8;
inline constexpr DISPID SourceRect = 12;
inline constexpr DISPID TextBox = 1;
inline constexpr DISPID DrawTextBox = 2;
} // namespace OvGraphicXDispId

// The picture object's own extension, reached with QueryInterface from IOvGraphicX: the bytes
// of the JPEG file its last Save wrote, taken from the encoder, so that a caller who serves or
// sends the picture need not read the file back. Nothing is kept before the first Save, after a
// Save that failed or wrote a bitmap, or when the JPEG is empty.
//
// CopySavedJpeg hands the bytes out into the caller's buffer:
//   - size null: E_POINTER;
//   - nothing kept: S_FALSE, *size = 0;
//   - buffer null (a size query): S_OK, *size = their number, nothing copied;
//   - capacity < their number: E_NOT_SUFFICIENT_BUFFER, *size = their number, nothing copied;
//   - otherwise S_OK, *size = their number, copied to buffer[0 .. *size).
//
//   std::uint32_t size = 0;
//   if (saved->CopySavedJpeg(nullptr, 0, &size) == S_OK) {
//       std::vector<std::uint8_t> bytes(size);
//       saved->CopySavedJpeg(bytes.data(), size, &size);
//   }
struct IOvSavedJpeg : IUnknown {
    static constexpr IID iid{
        0xC81310DE, 0xAD47, 0x412A, {0xAA, 0x52, 0x0C, 0xAF, 0x97, 0x8E, 0xCF, 0x8F}};

    virtual HRESULT CopySavedJpeg(std::uint8_t* buffer, std::uint32_t capacity,
                                  std::uint32_t* size) = 0;
};

// The image control: shows one picture. Its events (IOvImageXEvents) go to the IDispatch
// connected at its connection point for DIID_IOvImageXEvents.
struct IOvImageX : IDispatch {
    static constexpr IID iid{
        0x24509EB9, 0xB118, 0x4F72, {0xA0, 0xDB, 0xBC, 0x03, 0x86, 0x86, 0x78, 0x45}};

    virtual HRESULT get_Center(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Center(VARIANT_BOOL value) = 0;
    virtual HRESULT get_IncrementalDisplay(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_IncrementalDisplay(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Picture(IPictureDisp** value) = 0;
    virtual HRESULT put_Picture(IPictureDisp* value) = 0;
    virtual HRESULT get_StretchExpand(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_StretchExpand(VARIANT_BOOL value) = 0;
    virtual HRESULT get_StretchShrink(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_StretchShrink(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Transparent(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Transparent(VARIANT_BOOL value) = 0;
    virtual HRESULT get_FixedAspect(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_FixedAspect(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Color(OLE_COLOR* value) = 0;
    virtual HRESULT put_Color(OLE_COLOR value) = 0;
    virtual HRESULT get_AutoSize(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_AutoSize(VARIANT_BOOL value) = 0;
    virtual HRESULT get_DragCursor(std::int16_t* value) = 0;
    virtual HRESULT put_DragCursor(std::int16_t value) = 0;
    virtual HRESULT get_DragMode(TxDragMode* value) = 0;
    virtual HRESULT put_DragMode(TxDragMode value) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL value) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL value) = 0;
    virtual HRESULT get_DoubleBuffered(VARIANT_BOOL* value) = 0;
    virtual HRESULT put_DoubleBuffered(VARIANT_BOOL value) = 0;
    virtual HRESULT get_AlignDisabled(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_VisibleDockClientCount(std::int32_t* value) = 0;
    virtual HRESULT DrawTextBiDiModeFlagsReadingOnly(std::int32_t* value) = 0;
    virtual HRESULT InitiateAction() = 0;
    virtual HRESULT IsRightToLeft(VARIANT_BOOL* value) = 0;
    virtual HRESULT UseRightToLeftReading(VARIANT_BOOL* value) = 0;
    virtual HRESULT UseRightToLeftScrollBar(VARIANT_BOOL* value) = 0;
    virtual HRESULT get_Cursor(std::int16_t* value) = 0;
    virtual HRESULT put_Cursor(std::int16_t value) = 0;
    virtual HRESULT get_HelpType(TxHelpType* value) = 0;
    virtual HRESULT put_HelpType(TxHelpType value) = 0;
    virtual HRESULT get_HelpKeyword(BSTR* value) = 0;
    virtual HRESULT put_HelpKeyword(BSTR value) = 0;
    virtual HRESULT SetSubComponent(VARIANT_BOOL IsSubComponent) = 0;
};

namespace OvImageXDispId {
inline constexpr DISPID Center = 1;
inline constexpr DISPID IncrementalDisplay = 2;
inline constexpr DISPID Picture = -523;
inline constexpr DISPID StretchExpand = 3;
inline constexpr DISPID StretchShrink = 4;
inline constexpr DISPID Transparent = 5;
inline constexpr DISPID FixedAspect = 6;
inline constexpr DISPID Color = -501;
inline constexpr DISPID AutoSize = 7;
inline constexpr DISPID DragCursor = 8;
inline constexpr DISPID DragMode = 9;
inline constexpr DISPID Enabled = -514;
inline constexpr DISPID Visible = 10;
inline constexpr DISPID DoubleBuffered = 11;
inline constexpr DISPID AlignDisabled = 12;
inline constexpr DISPID VisibleDockClientCount = 13;
inline constexpr DISPID DrawTextBiDiModeFlagsReadingOnly = 15;
inline constexpr DISPID InitiateAction = 16;
inline constexpr DISPID IsRightToLeft = 17;
inline constexpr DISPID UseRightToLeftReading = 20;
inline constexpr DISPID UseRightToLeftScrollBar = 21;
inline constexpr DISPID Cursor = 22;
inline constexpr DISPID HelpType = 23;
inline constexpr DISPID HelpKeyword = 24;
inline constexpr DISPID SetSubComponent = 26;
} // namespace OvImageXDispId

// IOvImageXEvents is a pure dispatch interface: each event is one Invoke on the sink
// (DISPATCH_METHOD, no arguments).
namespace OvImageXEventsDispId {
inline constexpr DISPID OnClick = 2;
inline constexpr DISPID OnDblClick = 4;
} // namespace OvImageXEventsDispId

inline constexpr const IID& IID_IOvRectX = IOvRectX::iid;
inline constexpr const IID& IID_IOvTextX = IOvTextX::iid;
inline constexpr const IID& IID_IOvGraphicX = IOvGraphicX::iid;
inline constexpr const IID& IID_IOvSavedJpeg = IOvSavedJpeg::iid;
inline constexpr const IID& IID_IOvImageX = IOvImageX::iid;
