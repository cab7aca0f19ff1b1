/*
 * Exposes one ImageWidget as the COM image control. Each IOvImageX getter or setter runs a lambda
 * on the widget through read or act, which pass it to guarded. The widget's click and double-click
 * callbacks become OnClick and OnDblClick calls on the sinks of the one connection point.
 * IOvWidgetHost places the widget in a host window with SetParentWidget and then SetBounds. The
 * control owns the widget until a parent takes it; once a parent destroys it, the QPointer is null
 * and every member fails through image(). DispatchMembers lists the names and dispatch ids that
 * late-bound callers use.
 */
#include "control/OvImageX.h"

#include "core/OvErrors.h"

#include <QApplication>

namespace ov {

namespace {

// Widgets exist only in a program with a QApplication; without one Qt would abort the host.
ImageWidget* NewImageWidget() {
    // qobject_cast yields null both when there is no application object and when it is a plain
    // QCoreApplication, so both cases are refused before any widget is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw EOvError("Cannot create the image control: the host application has no "
                       "QApplication, so it cannot have widgets");
    return new ImageWidget;
}

} // namespace

// A throw from NewImageWidget leaves the constructor, so no control exists without a widget.
ImageControl::ImageControl() : image_(NewImageWidget()) {
    // These lambdas capture this, so they are valid only while the control lives; the destructor
    // clears them first.
    image_->onClick = [this] { fire(OvImageXEventsDispId::OnClick); };
    image_->onDblClick = [this] { fire(OvImageXEventsDispId::OnDblClick); };
}

ImageControl::~ImageControl() {
    // QPointer turns null when Qt deletes the widget with its parent, so nothing is deleted twice.
    if (!image_)
        return; // its parent window destroyed it already
    // After deleteLater below, the widget can outlive this object, so with the callbacks cleared a
    // later click calls nothing instead of a destroyed control.
    image_->onClick = nullptr;
    image_->onDblClick = nullptr;
    if (image_->handlingInput()) {
        // Released from an event handler called by the widget's own mouse event: the widget
        // goes once that event is done.
        image_->hide();
        image_->deleteLater();
    } else {
        // Qt's QObject destructor takes a parented widget out of its parent's children, so the
        // parent will not delete it again.
        delete image_.data();
    }
}

ImageWidget& ImageControl::image() {
    // Every member reaches the widget through read or act, so this throw goes to guarded rather
    // than to the COM caller.
    if (!image_)
        throw EOvError("The control's window has been destroyed");
    return *image_;
}

// A null target gives E_POINTER before the widget is touched. *target is written only if read
// returns normally, so a throwing getter leaves it as the caller set it.
template <class T, class Read> HRESULT ImageControl::read(T* target, Read&& read) {
    if (!target)
        return E_POINTER;
    return guarded([&] { *target = read(image()); });
}

// Unlike read there is no pointer to check, so a setter fails only if image() or the lambda
// throws.
template <class Act> HRESULT ImageControl::act(Act&& act) {
    return guarded([&] { act(image()); });
}

void ImageControl::fire(DISPID event) {
    // A sink may release the control's last reference while it handles the event.
    ComPtr<IOvImageX> keepAlive(this);
    // Each sink gets an Invoke with DISPATCH_METHOD and an empty DISPPARAMS; its HRESULT, result
    // and exception info are all dropped.
    events_.forEachSink<IDispatch>([event](IDispatch* sink) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        sink->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    });
}

HRESULT ImageControl::get_Center(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.center()); });
}
HRESULT ImageControl::put_Center(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setCenter(FromVariantBool(value)); });
}

HRESULT ImageControl::get_IncrementalDisplay(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.incrementalDisplay()); });
}
HRESULT ImageControl::put_IncrementalDisplay(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setIncrementalDisplay(FromVariantBool(value)); });
}

HRESULT ImageControl::get_Picture(IPictureDisp** value) {
    // Cleared first so that a failure inside read hands back null rather than whatever the caller
    // passed in.
    if (value)
        *value = nullptr;
    // pictureSlot_ turns the widget's picture into an IPictureDisp, and detach hands that pointer
    // out to the caller.
    return read(value, [&](ImageWidget& c) { return pictureSlot_.get(c.picture()).detach(); });
}
HRESULT ImageControl::put_Picture(IPictureDisp* value) {
    return act([&](ImageWidget& c) { pictureSlot_.put(c.picture(), value); });
}

HRESULT ImageControl::get_StretchExpand(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.stretchExpand()); });
}
HRESULT ImageControl::put_StretchExpand(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setStretchExpand(FromVariantBool(value)); });
}

HRESULT ImageControl::get_StretchShrink(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.stretchShrink()); });
}
HRESULT ImageControl::put_StretchShrink(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setStretchShrink(FromVariantBool(value)); });
}

HRESULT ImageControl::get_Transparent(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.transparent()); });
}
HRESULT ImageControl::put_Transparent(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setTransparent(FromVariantBool(value)); });
}

HRESULT ImageControl::get_FixedAspect(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.fixedAspect()); });
}
HRESULT ImageControl::put_FixedAspect(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setFixedAspect(FromVariantBool(value)); });
}

HRESULT ImageControl::get_Color(OLE_COLOR* value) {
    return read(value, [](ImageWidget& c) { return c.color(); });
}
HRESULT ImageControl::put_Color(OLE_COLOR value) {
    return act([&](ImageWidget& c) { c.setColor(value); });
}

HRESULT ImageControl::get_AutoSize(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.autoSize()); });
}
HRESULT ImageControl::put_AutoSize(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setAutoSize(FromVariantBool(value)); });
}

HRESULT ImageControl::get_DragCursor(std::int16_t* value) {
    return read(value, [](ImageWidget& c) { return c.dragCursor; });
}
HRESULT ImageControl::put_DragCursor(std::int16_t value) {
    return act([&](ImageWidget& c) { c.dragCursor = value; });
}

HRESULT ImageControl::get_DragMode(TxDragMode* value) {
    return read(value, [](ImageWidget& c) { return c.dragMode; });
}
HRESULT ImageControl::put_DragMode(TxDragMode value) {
    return act([&](ImageWidget& c) { c.dragMode = value; });
}

HRESULT ImageControl::get_Enabled(VARIANT_BOOL* value) {
    // isEnabledTo(parentWidget()) ignores the ancestors' state, so a disabled parent does not make
    // this read false.
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.controlEnabled()); });
}
HRESULT ImageControl::put_Enabled(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setEnabled(FromVariantBool(value)); });
}

HRESULT ImageControl::get_Visible(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.controlVisible()); });
}
HRESULT ImageControl::put_Visible(VARIANT_BOOL value) {
    // Without a parent the flag is stored but the widget stays hidden; showInParent applies it
    // later.
    return act([&](ImageWidget& c) { c.setControlVisible(FromVariantBool(value)); });
}

HRESULT ImageControl::get_DoubleBuffered(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget& c) { return ToVariantBool(c.doubleBuffered()); });
}
HRESULT ImageControl::put_DoubleBuffered(VARIANT_BOOL value) {
    return act([&](ImageWidget& c) { c.setDoubleBuffered(FromVariantBool(value)); });
}

// The widget has no children to align or dock, no attached action and no right-to-left
// reading: these members give the neutral answers.
HRESULT ImageControl::get_AlignDisabled(VARIANT_BOOL* value) {
    // These still go through read, so they check the pointer and fail the same way once the widget
    // is gone.
    return read(value, [](ImageWidget&) { return VARIANT_FALSE; });
}
HRESULT ImageControl::get_VisibleDockClientCount(std::int32_t* value) {
    return read(value, [](ImageWidget&) { return std::int32_t{0}; });
}
HRESULT ImageControl::DrawTextBiDiModeFlagsReadingOnly(std::int32_t* value) {
    return read(value, [](ImageWidget&) { return std::int32_t{0}; });
}
// Returns success while the widget exists and fails through image() after its parent destroyed it.
HRESULT ImageControl::InitiateAction() {
    return act([](ImageWidget&) {});
}
HRESULT ImageControl::IsRightToLeft(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget&) { return VARIANT_FALSE; });
}
HRESULT ImageControl::UseRightToLeftReading(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget&) { return VARIANT_FALSE; });
}
HRESULT ImageControl::UseRightToLeftScrollBar(VARIANT_BOOL* value) {
    return read(value, [](ImageWidget&) { return VARIANT_FALSE; });
}

HRESULT ImageControl::get_Cursor(std::int16_t* value) {
    return read(value, [](ImageWidget& c) { return c.cursorId(); });
}
HRESULT ImageControl::put_Cursor(std::int16_t value) {
    // Only -1 to -22 pick a shape: -3 gives index 2, CrossCursor. Zero, positive ids and ids below
    // -22 unset the cursor, but the id is kept for get_Cursor.
    return act([&](ImageWidget& c) { c.setCursorId(value); });
}

HRESULT ImageControl::get_HelpType(TxHelpType* value) {
    return read(value, [](ImageWidget& c) { return c.helpType; });
}
HRESULT ImageControl::put_HelpType(TxHelpType value) {
    return act([&](ImageWidget& c) { c.helpType = value; });
}

HRESULT ImageControl::get_HelpKeyword(BSTR* value) {
    // Nulled first for the same reason as in get_Picture.
    if (value)
        *value = nullptr;
    return read(value, [](ImageWidget& c) {
        BSTR text = BstrFromLatin1(c.helpKeyword);
        // A null BSTR from the conversion is reported as E_OUTOFMEMORY through EOleError.
        if (!text)
            throw EOleError("Out of memory", E_OUTOFMEMORY);
        return text;
    });
}
HRESULT ImageControl::put_HelpKeyword(BSTR value) {
    return act([&](ImageWidget& c) { c.helpKeyword = Latin1FromBstr(value); });
}

// Being a sub-component matters only to a form designer's streaming, which this control does
// not take part in.
HRESULT ImageControl::SetSubComponent(VARIANT_BOOL) {
    return act([](ImageWidget&) {});
}

HRESULT ImageControl::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // For any other interface *point stays null.
    if (riid != events_.iid())
        return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // The caller gets its own reference to the connection point.
    events_.AddRef();
    return S_OK;
}

HRESULT ImageControl::SetParentWidget(void* parent) {
    return act([&](ImageWidget& c) {
        // Qt hides a widget on setParent, so showInParent shows it again unless Visible is off. A
        // null parent makes it a top-level widget, which showInParent leaves hidden.
        c.setParent(static_cast<QWidget*>(parent));
        c.showInParent();
    });
}

HRESULT ImageControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height) {
    // The coordinates are in the parent's space; a size change reaches resizeEvent, which
    // re-evaluates the opaque style.
    return act([&](ImageWidget& c) { c.setGeometry(left, top, width, height); });
}

HRESULT ImageControl::GetWidget(void** widget) {
    if (widget)
        *widget = nullptr;
    // Going through QWidget* first makes the void* point at the QWidget subobject, the type the
    // caller must cast it back to.
    return read(widget, [](ImageWidget& c) { return static_cast<void*>(static_cast<QWidget*>(&c)); });
}

} // namespace ov

using ov::com::Method;
using ov::com::Property;
using ov::com::ReadOnlyProperty;

template <> std::span<const ov::com::DispMember<IOvImageX>> ov::com::DispatchMembers<IOvImageX>() {
    using I = IOvImageX;
    namespace id = OvImageXDispId;
    // The table is built once; each Property pairs a getter and a setter under one name and
    // dispatch id, ReadOnlyProperty has only a getter, and Method entries are calls.
    static constexpr DispMember<I> kMembers[] = {
        Property<&I::get_Center, &I::put_Center>("Center", id::Center),
        Property<&I::get_IncrementalDisplay, &I::put_IncrementalDisplay>("IncrementalDisplay",
                                                                         id::IncrementalDisplay),
        Property<&I::get_Picture, &I::put_Picture>("Picture", id::Picture),
        Property<&I::get_StretchExpand, &I::put_StretchExpand>("StretchExpand", id::StretchExpand),
        Property<&I::get_StretchShrink, &I::put_StretchShrink>("StretchShrink", id::StretchShrink),
        Property<&I::get_Transparent, &I::put_Transparent>("Transparent", id::Transparent),
        Property<&I::get_FixedAspect, &I::put_FixedAspect>("FixedAspect", id::FixedAspect),
        Property<&I::get_Color, &I::put_Color>("Color", id::Color),
        Property<&I::get_AutoSize, &I::put_AutoSize>("AutoSize", id::AutoSize),
        Property<&I::get_DragCursor, &I::put_DragCursor>("DragCursor", id::DragCursor),
        Property<&I::get_DragMode, &I::put_DragMode>("DragMode", id::DragMode),
        Property<&I::get_Enabled, &I::put_Enabled>("Enabled", id::Enabled),
        Property<&I::get_Visible, &I::put_Visible>("Visible", id::Visible),
        Property<&I::get_DoubleBuffered, &I::put_DoubleBuffered>("DoubleBuffered",
                                                                 id::DoubleBuffered),
        ReadOnlyProperty<&I::get_AlignDisabled>("AlignDisabled", id::AlignDisabled),
        ReadOnlyProperty<&I::get_VisibleDockClientCount>("VisibleDockClientCount",
                                                         id::VisibleDockClientCount),
        Method<&I::DrawTextBiDiModeFlagsReadingOnly>("DrawTextBiDiModeFlagsReadingOnly",
                                                     id::DrawTextBiDiModeFlagsReadingOnly),
        Method<&I::InitiateAction>("InitiateAction", id::InitiateAction),
        Method<&I::IsRightToLeft>("IsRightToLeft", id::IsRightToLeft),
        Method<&I::UseRightToLeftReading>("UseRightToLeftReading", id::UseRightToLeftReading),
        Method<&I::UseRightToLeftScrollBar>("UseRightToLeftScrollBar", id::UseRightToLeftScrollBar),
        Property<&I::get_Cursor, &I::put_Cursor>("Cursor", id::Cursor),
        Property<&I::get_HelpType, &I::put_HelpType>("HelpType", id::HelpType),
        Property<&I::get_HelpKeyword, &I::put_HelpKeyword>("HelpKeyword", id::HelpKeyword),
        Method<&I::SetSubComponent>("SetSubComponent", id::SetSubComponent),
    };
    return kMembers;
}
