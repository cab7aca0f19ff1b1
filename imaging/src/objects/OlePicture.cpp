/*
 * Implements the read-only picture object and the slot that moves pictures between a PictureHolder
 * and OLE callers. get returns the put picture while the holder still shows its OlePictureGraphic
 * wrapper, else a cached or new PictureObject. put accepts only pictures that answer
 * IOvPictureSource and shares their graphic instead of copying pixels.
 */
#include "objects/OlePicture.h"

#include "core/OvErrors.h"

#include <memory>

namespace ov {

// A null graphic reports PICTYPE_NONE. Every other GraphicKind, OlePicture included, falls to
// PICTYPE_ENHMETAFILE.
HRESULT PictureObject::get_Type(PICTYPE* type) {
    if (!graphic_)
        return out(type, PICTYPE_NONE);
    switch (graphic_->kind()) {
    case GraphicKind::Bitmap:
        return out(type, PICTYPE_BITMAP);
    case GraphicKind::Icon:
        return out(type, PICTYPE_ICON);
    default:
        return out(type, PICTYPE_ENHMETAFILE);
    }
}

HRESULT PictureObject::get_Width(std::int32_t* width) {
    return out(width, graphic_ ? graphic_->width() : 0);
}

HRESULT PictureObject::get_Height(std::int32_t* height) {
    return out(height, graphic_ ? graphic_->height() : 0);
}

void OlePictureGraphic::draw(QPainter& painter, const QRect& target) const {
    shared_->draw(painter, target);
}

ComPtr<IPictureDisp> OlePictureSlot::get(const PictureHolder& holder) {
    const GraphicPtr& graphic = holder.graphic();
    if (auto* attached = dynamic_cast<const OlePictureGraphic*>(graphic.get()))
        return attached->picture();
    // The cache is kept until the holder's graphic pointer differs from shown_. After a put of an
    // empty picture, the holder's null graphic equals the null shown_, so the picture that was put
    // comes back.
    if (!picture_ || shown_ != graphic) {
        picture_ = com::MakeObject<PictureObject>(graphic);
        shown_ = graphic;
    }
    return picture_;
}

void OlePictureSlot::put(PictureHolder& holder, IPictureDisp* picture) {
    ComPtr<IPictureDisp> given(picture);
    ComPtr<IOvPictureSource> source = given.query<IOvPictureSource>();
    // The rejection comes before any state is cleared, so a failed put leaves both holder and
    // cache as they were.
    if (picture && !source)
        throw EOvError("The picture was not made by this library and cannot be shown");
    picture_ = nullptr;
    shown_ = nullptr;
    if (!picture) {
        holder.setGraphic(nullptr);
        return;
    }
    GraphicPtr shared = source->graphic();
    if (!shared) {
        // An empty picture: nothing to wrap, but a get still returns the picture put.
        picture_ = given;
        holder.setGraphic(nullptr);
        return;
    }
    holder.setGraphic(std::make_shared<OlePictureGraphic>(given, std::move(shared)));
}

} // namespace ov

using ov::com::ReadOnlyProperty;

template <>
std::span<const ov::com::DispMember<IPictureDisp>> ov::com::DispatchMembers<IPictureDisp>() {
    static constexpr DispMember<IPictureDisp> kMembers[] = {
        ReadOnlyProperty<&IPictureDisp::get_Type>("Type", PictureDispId::Type),
        ReadOnlyProperty<&IPictureDisp::get_Width>("Width", PictureDispId::Width),
        ReadOnlyProperty<&IPictureDisp::get_Height>("Height", PictureDispId::Height),
    };
    return kMembers;
}
