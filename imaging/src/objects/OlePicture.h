#pragma once

// OLE pictures: how a picture leaves an object (Picture get) and comes into one (Picture put)
// without its pixels being copied. An OLE picture made by the library holds the picture's
// graphic by shared pointer; graphics are never changed once shared (operations that change
// pixels make a new graphic), so the sharing is safe.

#include "core/Dispatch.h"

#include "graphics/Graphic.h"

#include "OvAPI/OvAPI.h"

namespace ov {

// Library-internal: lets the library's own objects reach the graphic behind one of its OLE
// pictures. Not published; other OLE pictures do not answer it.
struct IOvPictureSource : IUnknown {
    static constexpr IID iid{
        0xCC52919E, 0x0DEC, 0x467F, {0x91, 0x88, 0xCF, 0xA8, 0xEF, 0xC7, 0xB9, 0x89}};

    virtual GraphicPtr graphic() const = 0; // null for an empty picture
};
} // namespace ov

template <>
std::span<const ov::com::DispMember<IPictureDisp>> ov::com::DispatchMembers<IPictureDisp>();

namespace ov {

class PictureObject final
    : public com::AutomationObject<PictureObject, IPictureDisp, IOvPictureSource> {
public:
    static constexpr com::ClassInfo kClassInfo{nullptr, "OvAPI.Picture", "OLE picture",
                                               &IPictureDisp::iid};

    explicit PictureObject(GraphicPtr graphic) : graphic_(std::move(graphic)) {}

    // Device bitmaps and icons keep their kind; every other graphic counts as an enhanced
    // metafile, the form in which such pictures are handed over.
    HRESULT get_Type(PICTYPE* type) override;
    HRESULT get_Width(std::int32_t* width) override;
    HRESULT get_Height(std::int32_t* height) override;

    GraphicPtr graphic() const override { return graphic_; }

private:
    GraphicPtr graphic_;
};

// What a picture holder shows after a put of one of the library's OLE pictures: the shared
// graphic, drawn as it is, plus the OLE picture itself so that a get hands the same object
// back. Its transparency flag is its own, so a control that switches transparency on for
// the picture it shows does not change the graphic of the object the picture came from.
class OlePictureGraphic final : public Graphic {
public:
    OlePictureGraphic(ComPtr<IPictureDisp> picture, GraphicPtr shared)
        : picture_(std::move(picture)), shared_(std::move(shared)) {}

    GraphicKind kind() const override { return GraphicKind::OlePicture; }
    int width() const override { return shared_->width(); }
    int height() const override { return shared_->height(); }
    void draw(QPainter& painter, const QRect& target) const override;

    // Streams as the shared graphic's own kind and data, so it reads back as that kind.
    QString className() const override { return shared_->className(); }
    QByteArray fileData() const override { return shared_->fileData(); }

    const ComPtr<IPictureDisp>& picture() const { return picture_; }
    const GraphicPtr& shared() const { return shared_; }

private:
    ComPtr<IPictureDisp> picture_;
    GraphicPtr shared_;
};

// The Picture property of an object over its picture holder (OvGraphicX.Picture, and the
// control's Picture the same way).
class OlePictureSlot {
public:
    // The picture that was put while the holder still shows it; else the OLE picture made by
    // an earlier get while the holder's graphic is still the same; else a new one.
    ComPtr<IPictureDisp> get(const PictureHolder& holder);

    // The holder shows the given picture, sharing its graphic; null or an empty picture
    // empties the holder. Throws EOvError for an OLE picture that the library did not make
    // (it has no graphic the library could draw).
    void put(PictureHolder& holder, IPictureDisp* picture);

private:
    ComPtr<IPictureDisp> picture_; // handed out last, while the holder shows shown_
    GraphicPtr shown_;
};

} // namespace ov
