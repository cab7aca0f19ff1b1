#include "control/OvImage.h"

#include <QCursor>

#include <array>

namespace ov {

namespace {

// The toolkit's cursor ids -1 .. -22 (none, arrow, cross, I-beam, size, size NE-SW, size N-S,
// size NW-SE, size W-E, up arrow, hourglass, drag, no drop, horizontal split, vertical split,
// multi-drag, database wait, no, application start, help, hand point, size all) as Qt shapes.
constexpr std::array<Qt::CursorShape, 22> kCursorShapes = {
    Qt::BlankCursor,        Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,
    Qt::SizeAllCursor,      Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor,
    Qt::SizeHorCursor,      Qt::UpArrowCursor,   Qt::WaitCursor,    Qt::DragMoveCursor,
    Qt::ForbiddenCursor,    Qt::SplitHCursor,    Qt::SplitVCursor,  Qt::DragCopyCursor,
    Qt::WaitCursor,         Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
    Qt::PointingHandCursor, Qt::SizeAllCursor,
};

} // namespace

ImageWidget::ImageWidget(QWidget* parent) : CustomImageWidget(parent) {
    resize(105, 105);
    picture_.onChange = [this] { RefreshPictureState(); };
}

void ImageWidget::setPlacementFlag(bool& flag, bool on) {
    if (flag == on)
        return;
    flag = on;
    RefreshPictureState();
}

void ImageWidget::setCenter(bool on) {
    setPlacementFlag(center_, on);
}
void ImageWidget::setStretchExpand(bool on) {
    setPlacementFlag(stretchExpand_, on);
}
void ImageWidget::setStretchShrink(bool on) {
    setPlacementFlag(stretchShrink_, on);
}
void ImageWidget::setTransparent(bool on) {
    setPlacementFlag(transparent_, on);
}
void ImageWidget::setFixedAspect(bool on) {
    setPlacementFlag(fixedAspect_, on);
}

void ImageWidget::setColor(Color color) {
    color_ = color;
    update();
}

void ImageWidget::setAutoSize(bool on) {
    autoSize_ = on;
    if (on && !loading_)
        fitToPicture();
}

void ImageWidget::fitToPicture() {
    // An empty picture keeps the size: a control of no size could not be found again.
    if (picture_.width() > 0 && picture_.height() > 0)
        resize(picture_.width(), picture_.height());
}

void ImageWidget::setControlVisible(bool on) {
    if (visible_ == on)
        return;
    visible_ = on;
    if (parentWidget())
        setVisible(on);
    update();
}

void ImageWidget::showInParent() {
    if (parentWidget())
        setVisible(visible_);
}

void ImageWidget::setCursorId(std::int16_t id) {
    cursorId_ = id;
    if (id < 0 && -id <= static_cast<int>(kCursorShapes.size()))
        setCursor(kCursorShapes[static_cast<std::size_t>(-id - 1)]);
    else
        unsetCursor();
}

void ImageWidget::updateOpaqueStyle() {
    const Graphic* graphic = picture_.graphic().get();
    // Without a graphic, or where the graphic leaves part of the area uncovered, the area
    // must be erased before painting.
    const bool opaque =
        graphic && !graphic->transparent() &&
        (stretchExpand_ || (graphic->width() >= width() && graphic->height() >= height()));
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void ImageWidget::RefreshPictureState() {
    if (loading_)
        return;
    if (autoSize_)
        fitToPicture();
    if (Graphic* graphic = picture_.graphic().get()) {
        // Metafiles and icons bring their own transparency.
        if (graphic->kind() != GraphicKind::Metafile && graphic->kind() != GraphicKind::Icon)
            graphic->setTransparent(transparent_);
    }
    updateOpaqueStyle();
    CheckPaletteChange();
    if (!drawing_)
        update();
}

void ImageWidget::CheckPaletteChange() {
    Graphic* graphic = picture_.graphic().get();
    if (!isVisible() || loading_ || !graphic || !graphic->paletteChanged())
        return;
    graphic->markPaletteSeen();
}

void ImageWidget::HandlePictureProgress(bool redrawNow) {
    if (!redrawNow || !incrementalDisplay_)
        return;
    CheckPaletteChange();
    repaint();
}

void ImageWidget::endLoading() {
    loading_ = false;
    RefreshPictureState();
}

void ImageWidget::resizeEvent(QResizeEvent*) {
    // A new size can uncover what the picture covered before.
    updateOpaqueStyle();
}

} // namespace ov
