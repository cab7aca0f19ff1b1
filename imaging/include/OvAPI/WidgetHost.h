#pragma once

// Placing the image control (OvImageX) inside a window of the program. The control is a Qt
// widget made by the library in the program's own process, with the program's Qt, so the
// program hands it its parent widget and its extent; everything else goes through IOvImageX.
//
//   ovapi::ClassLoader loader(programFolder + "/libOvAPI.so");
//   ComPtr<IOvImageX> image;
//   if (SUCCEEDED(loader.create(CLSID_OvImageX, image))) {
//       ComPtr<IOvWidgetHost> host = image.query<IOvWidgetHost>();
//       host->SetParentWidget(static_cast<QWidget*>(form));   // shown with its parent
//       host->SetBounds(10, 51, 160, 120);                    // pixels, in the parent
//   }
//
// The control owns its widget and deletes it when its last reference goes. Should the parent
// delete the widget first (the window closes while the program still holds the control),
// every later member of the control fails with E_UNEXPECTED and an error record.

#include "OvAPI/Unknown.h"

#include <cstdint>

struct IOvWidgetHost : IUnknown {
    static constexpr IID iid{
        0xCF2E284C, 0xCD27, 0x44F3, {0x81, 0x8D, 0x5C, 0x2A, 0x12, 0x18, 0x09, 0xCE}};

    // parent is a QWidget*; the control's widget becomes its child and is shown with it
    // unless the control's Visible is off. Null takes the widget out of its parent and
    // hides it.
    virtual HRESULT SetParentWidget(void* parent) = 0;
    // Position in the parent's coordinates and size, in pixels (the control's extent).
    virtual HRESULT SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                              std::int32_t height) = 0;
    // The control's QWidget*, for the program's layout and stacking; not a reference (the
    // control keeps owning it).
    virtual HRESULT GetWidget(void** widget) = 0;
};

inline constexpr const IID& IID_IOvWidgetHost = IOvWidgetHost::iid;
