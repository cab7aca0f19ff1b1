#pragma once

// The image control as a COM class: IOvImageX over one ImageWidget widget, its events through
// one connection point, and IOvWidgetHost for placing the widget in the program's window.

#include "core/ConnectionPoint.h"
#include "core/Dispatch.h"
#include "control/OvImage.h"
#include "objects/OlePicture.h"

#include "OvAPI/OvAPI.h"
#include "OvAPI/WidgetHost.h"

#include <QPointer>

#include <cstdint>

namespace ov {
class ImageControl;
}

template <> std::span<const ov::com::DispMember<IOvImageX>> ov::com::DispatchMembers<IOvImageX>();

namespace ov {

class ImageControl final
    : public com::AutomationObject<ImageControl, IOvImageX, IConnectionPointContainer, IOvWidgetHost> {
public:
    static constexpr com::ClassInfo kClassInfo{&CLSID_OvImageX, ProgID_OvImageX, "OvImageX Control",
                                               &IOvImageX::iid};

    // Makes the widget (without a parent, hidden until SetParentWidget) and connects its
    // click and double click to OnClick and OnDblClick.
    ImageControl();
    ~ImageControl() override;

    // The widget; throws EOvError once its parent has destroyed it.
    ImageWidget& image();

    HRESULT get_Center(VARIANT_BOOL* value) override;
    HRESULT put_Center(VARIANT_BOOL value) override;
    HRESULT get_IncrementalDisplay(VARIANT_BOOL* value) override;
    HRESULT put_IncrementalDisplay(VARIANT_BOOL value) override;
    HRESULT get_Picture(IPictureDisp** value) override;
    HRESULT put_Picture(IPictureDisp* value) override;
    HRESULT get_StretchExpand(VARIANT_BOOL* value) override;
    HRESULT put_StretchExpand(VARIANT_BOOL value) override;
    HRESULT get_StretchShrink(VARIANT_BOOL* value) override;
    HRESULT put_StretchShrink(VARIANT_BOOL value) override;
    HRESULT get_Transparent(VARIANT_BOOL* value) override;
    HRESULT put_Transparent(VARIANT_BOOL value) override;
    HRESULT get_FixedAspect(VARIANT_BOOL* value) override;
    HRESULT put_FixedAspect(VARIANT_BOOL value) override;
    HRESULT get_Color(OLE_COLOR* value) override;
    HRESULT put_Color(OLE_COLOR value) override;
    HRESULT get_AutoSize(VARIANT_BOOL* value) override;
    HRESULT put_AutoSize(VARIANT_BOOL value) override;
    HRESULT get_DragCursor(std::int16_t* value) override;
    HRESULT put_DragCursor(std::int16_t value) override;
    HRESULT get_DragMode(TxDragMode* value) override;
    HRESULT put_DragMode(TxDragMode value) override;
    HRESULT get_Enabled(VARIANT_BOOL* value) override;
    HRESULT put_Enabled(VARIANT_BOOL value) override;
    HRESULT get_Visible(VARIANT_BOOL* value) override;
    HRESULT put_Visible(VARIANT_BOOL value) override;
    HRESULT get_DoubleBuffered(VARIANT_BOOL* value) override;
    HRESULT put_DoubleBuffered(VARIANT_BOOL value) override;
    HRESULT get_AlignDisabled(VARIANT_BOOL* value) override;
    HRESULT get_VisibleDockClientCount(std::int32_t* value) override;
    HRESULT DrawTextBiDiModeFlagsReadingOnly(std::int32_t* value) override;
    HRESULT InitiateAction() override;
    HRESULT IsRightToLeft(VARIANT_BOOL* value) override;
    HRESULT UseRightToLeftReading(VARIANT_BOOL* value) override;
    HRESULT UseRightToLeftScrollBar(VARIANT_BOOL* value) override;
    HRESULT get_Cursor(std::int16_t* value) override;
    HRESULT put_Cursor(std::int16_t value) override;
    HRESULT get_HelpType(TxHelpType* value) override;
    HRESULT put_HelpType(TxHelpType value) override;
    HRESULT get_HelpKeyword(BSTR* value) override;
    HRESULT put_HelpKeyword(BSTR value) override;
    HRESULT SetSubComponent(VARIANT_BOOL IsSubComponent) override;

    // Only DIID_IOvImageXEvents.
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    HRESULT SetParentWidget(void* parent) override;
    HRESULT SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                      std::int32_t height) override;
    HRESULT GetWidget(void** widget) override;

private:
    // A getter: the value that read takes from the widget, into target.
    template <class T, class Read> HRESULT read(T* target, Read&& read);
    // A setter or method that acts on the widget.
    template <class Act> HRESULT act(Act&& act);
    // One method call without arguments on every connected sink; the result is ignored.
    void fire(DISPID event);

    QPointer<ImageWidget> image_;
    OlePictureSlot pictureSlot_;
    com::ConnectionPoint events_{*this, DIID_IOvImageXEvents};
};

} // namespace ov
