/*
 * Implements the picture object that callers drive by properties and methods. Filename feeds Load
 * and Save, and a Load or a Picture put replaces the graphic in picture_ and resets both
 * rectangles to the whole picture. Resize maps SourceRect onto DestRect, and DrawTextBox paints
 * the text layer onto picture_. The rectangle and text objects are created once in the constructor
 * and handed out by reference, so changes made through them reach Resize and DrawTextBox. Save
 * also keeps the JPEG bytes it wrote, for CopySavedJpeg.
 */
#include "objects/OvGraphicX.h"

#include "graphics/PictureOps.h"

#include <cstring>

namespace ov {

GraphicObject::GraphicObject()
    : source_(com::MakeObject<RectObject>()), dest_(com::MakeObject<RectObject>()),
      textBox_(com::MakeObject<TextBoxObject>()) {}

// Writes through rect(), so the RectObjects that callers already hold from SourceRect and DestRect
// see the new edges.
void GraphicObject::resetRectangles() {
    const Rect whole{0, 0, picture_.width(), picture_.height()};
    source_->rect() = whole;
    dest_->rect() = whole;
}

HRESULT GraphicObject::get_Filename(BSTR* value) {
    if (!value)
        return E_POINTER;
    *value = BstrFromLatin1(filename_);
    return *value ? S_OK : E_OUTOFMEMORY;
}
HRESULT GraphicObject::put_Filename(BSTR value) {
    return guarded([&] { filename_ = Latin1FromBstr(value); });
}

HRESULT GraphicObject::Save() {
    // Cleared before saving, so a failed or non-JPEG save leaves CopySavedJpeg reporting nothing
    // instead of an older file.
    savedJpeg_.clear();
    return guarded([&] {
        const SavedPicture saved = SavePicture(picture_, filename_, saveType_, quality_);
        // Bytes too many to count through CopySavedJpeg are not kept.
        if (saved.jpeg && saved.file.size() <= qsizetype{UINT32_MAX})
            savedJpeg_ = saved.file;
    });
}

// Call it first with a null buffer to learn the size, then with a buffer of at least that
// capacity. With 5000 bytes kept, a capacity of 4096 sets size to 5000 and returns
// E_NOT_SUFFICIENT_BUFFER, copying nothing. With nothing kept, size is 0 and the result is
// S_FALSE.
HRESULT GraphicObject::CopySavedJpeg(std::uint8_t* buffer, std::uint32_t capacity,
                                     std::uint32_t* size) {
    if (!size)
        return E_POINTER;
    *size = static_cast<std::uint32_t>(savedJpeg_.size());
    if (savedJpeg_.isEmpty())
        return S_FALSE;
    if (!buffer)
        return S_OK;
    if (capacity < *size)
        return E_NOT_SUFFICIENT_BUFFER;
    std::memcpy(buffer, savedJpeg_.constData(), *size);
    return S_OK;
}

HRESULT GraphicObject::get_CompressionQuality(std::int32_t* value) {
    return out(value, quality_);
}
HRESULT GraphicObject::put_CompressionQuality(std::int32_t value) {
    // Stored without a range check; it is passed to SavePicture at the next Save.
    quality_ = value;
    return S_OK;
}
HRESULT GraphicObject::get_SaveType(TxOvImageType* value) {
    return out(value, saveType_);
}
HRESULT GraphicObject::put_SaveType(TxOvImageType value) {
    saveType_ = value;
    return S_OK;
}

HRESULT GraphicObject::Load() {
    return guarded([&] {
        // If LoadGraphicFile throws, setGraphic is never reached, so the old graphic stays and the
        // rectangles are not reset.
        picture_.setGraphic(LoadGraphicFile(filename_));
        resetRectangles();
    });
}

HRESULT GraphicObject::get_IsLoaded(VARIANT_BOOL* value) {
    return out(value, ToVariantBool(picture_.hasGraphic()));
}

HRESULT GraphicObject::Resize() {
    return guarded([&] { ResizePicture(picture_, source_->rect(), dest_->rect()); });
}

HRESULT GraphicObject::get_Picture(IPictureDisp** value) {
    if (!value)
        return E_POINTER;
    *value = nullptr;
    // *value is nulled first, so a failure inside guarded leaves the caller a null pointer.
    return guarded([&] { pictureSlot_.get(picture_).copyTo(value); });
}
HRESULT GraphicObject::put_Picture(IPictureDisp* value) {
    return guarded([&] {
        // The rectangles are reset only after a successful put; a put of a picture the library did
        // not make throws first and skips the reset.
        pictureSlot_.put(picture_, value);
        resetRectangles();
    });
}

HRESULT GraphicObject::get_DestRect(IOvRectX** value) {
    return ComPtr<IOvRectX>(dest_).copyTo(value);
}
HRESULT GraphicObject::put_DestRect(IOvRectX* value) {
    if (!value)
        return E_POINTER;
    // All four reads finish before any put, so a rectangle that cannot be read leaves dest_
    // unchanged.
    return guarded([&] { AssignThroughProperties(*dest_, *value); });
}
HRESULT GraphicObject::get_SourceRect(IOvRectX** value) {
    return ComPtr<IOvRectX>(source_).copyTo(value);
}
HRESULT GraphicObject::put_SourceRect(IOvRectX* value) {
    if (!value)
        return E_POINTER;
    return guarded([&] { AssignThroughProperties(*source_, *value); });
}

HRESULT GraphicObject::get_TextBox(IOvTextX** value) {
    return ComPtr<IOvTextX>(textBox_).copyTo(value);
}
// The text layer stays the object's own; assigning another layer to it copies nothing, as
// it always has, and callers rely on the put succeeding.
HRESULT GraphicObject::put_TextBox(IOvTextX*) {
    return S_OK;
}

HRESULT GraphicObject::DrawTextBox() {
    // The text layer draws into picture_ with its box as it stands at this call.
    return guarded([&] { textBox_->draw(picture_); });
}

} // namespace ov

using ov::com::Method;
using ov::com::Property;
using ov::com::ReadOnlyProperty;

template <>
std::span<const ov::com::DispMember<IOvGraphicX>> ov::com::DispatchMembers<IOvGraphicX>() {
    using I = IOvGraphicX;
    namespace id = OvGraphicXDispId;
    // TextBox is listed as read-write even though its put keeps the object's own layer.
    static constexpr DispMember<I> kMembers[] = {
        Property<&I::get_Filename, &I::put_Filename>("Filename", id::Filename),
        Method<&I::Save>("Save", id::Save),
        Property<&I::get_CompressionQuality, &I::put_CompressionQuality>("CompressionQuality",
                                                                         id::CompressionQuality),
        Property<&I::get_SaveType, &I::put_SaveType>("SaveType", id::SaveType),
        Method<&I::Load>("Load", id::Load),
        ReadOnlyProperty<&I::get_IsLoaded>("IsLoaded", id::IsLoaded),
        Method<&I::Resize>("Resize", id::Resize),
        Property<&I::get_Picture, &I::put_Picture>("Picture", id::Picture),
        Property<&I::get_DestRect, &I::put_DestRect>("DestRect", id::DestRect),
        Property<&I::get_SourceRect, &I::put_SourceRect>("SourceRect", id::SourceRect),
        Property<&I::get_TextBox, &I::put_TextBox>("TextBox", id::TextBox),
        Method<&I::DrawTextBox>("DrawTextBox", id::DrawTextBox),
    };
    return kMembers;
}
