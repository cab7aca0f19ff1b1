#pragma once

#include "core/Dispatch.h"
#include "objects/OlePicture.h"
#include "objects/OvRectX.h"
#include "objects/OvTextX.h"

#include "graphics/Graphic.h"

#include "OvAPI/OvAPI.h"

#include <cstdint>
#include <string>

namespace ov {
class GraphicObject;
}

template <>
std::span<const ov::com::DispMember<IOvGraphicX>> ov::com::DispatchMembers<IOvGraphicX>();

namespace ov {

// The picture object: one picture with a source and a destination rectangle and a text
// layer, all three handed out by reference; IOvSavedJpeg gives the JPEG file its last Save wrote.
class GraphicObject final
    : public com::AutomationObject<GraphicObject, IOvGraphicX, IOvSavedJpeg> {
public:
    // The class's description is the help string it has always carried.
    static constexpr com::ClassInfo kClassInfo{&CLSID_OvGraphicX, ProgID_OvGraphicX,
                                               "OvImageX Object", &IOvGraphicX::iid};

    GraphicObject();

    PictureHolder& picture() { return picture_; }

    HRESULT get_Filename(BSTR* value) override;
    HRESULT put_Filename(BSTR value) override;
    HRESULT Save() override;
    HRESULT get_CompressionQuality(std::int32_t* value) override;
    HRESULT put_CompressionQuality(std::int32_t value) override;
    HRESULT get_SaveType(TxOvImageType* value) override;
    HRESULT put_SaveType(TxOvImageType value) override;
    HRESULT Load() override;
    HRESULT get_IsLoaded(VARIANT_BOOL* value) override;
    HRESULT Resize() override;
    HRESULT get_Picture(IPictureDisp** value) override;
    HRESULT put_Picture(IPictureDisp* value) override;
    HRESULT get_DestRect(IOvRectX** value) override;
    HRESULT put_DestRect(IOvRectX* value) override;
    HRESULT get_SourceRect(IOvRectX** value) override;
    HRESULT put_SourceRect(IOvRectX* value) override;
    HRESULT get_TextBox(IOvTextX** value) override;
    HRESULT put_TextBox(IOvTextX* value) override;
    HRESULT DrawTextBox() override;

    HRESULT CopySavedJpeg(std::uint8_t* buffer, std::uint32_t capacity,
                          std::uint32_t* size) override;

private:
    // Both rectangles become the whole picture: 0, 0, width, height.
    void resetRectangles();

    PictureHolder picture_;
    OlePictureSlot pictureSlot_;
    ComPtr<RectObject> source_;
    ComPtr<RectObject> dest_;
    ComPtr<TextBoxObject> textBox_;
    std::string filename_;
    std::int32_t quality_ = 0;
    TxOvImageType saveType_ = ovitBitmap;
    QByteArray savedJpeg_; // what the last Save wrote, when it wrote a JPEG
};

} // namespace ov
