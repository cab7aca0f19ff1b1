#include "control/OvCustomImage.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace ov {

namespace {

// Sets a flag for a scope and puts back its earlier value however the scope ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), saved_(std::exchange(flag, true)) {}
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { flag_ = saved_; }

private:
    bool& flag_;
    bool saved_;
};

class DepthScope {
public:
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    ~DepthScope() { --depth_; }

private:
    int& depth_;
};

} // namespace

CustomImageWidget::CustomImageWidget(QWidget* parent) : QWidget(parent) {}

Rect CustomImageWidget::placementRect() const {
    const Graphic* graphic = picture_.graphic().get();
    if (!graphic)
        return Rect{};
    return PlacementRect(graphic->width(), graphic->height(), width(), height(),
                         PlacementFlags{center_, stretchExpand_, stretchShrink_, fixedAspect_});
}

void CustomImageWidget::paintContent(QPainter& painter) const {
    if (!visible_)
        return;
    if (!transparent_)
        painter.fillRect(rect(), ResolveColor(color_));
    if (const Graphic* graphic = picture_.graphic().get()) {
        const Rect place = placementRect();
        // Parts outside the client area are cut off by the widget's clip.
        graphic->draw(painter,
                      QRect(QPoint(place.Left, place.Top), QSize(place.width(), place.height())));
    }
}

void CustomImageWidget::paintEvent(QPaintEvent*) {
    FlagScope drawing(drawing_);
    try {
        const QColor background = ResolveColor(color_);
        if (doubleBuffered_) {
            // The buffer is erased with the colour and then copied over the whole client
            // area, so the window itself needs no erase.
            const qreal ratio = devicePixelRatioF();
            QImage buffer(size() * ratio, QImage::Format_RGB32);
            buffer.setDevicePixelRatio(ratio);
            buffer.fill(background);
            {
                QPainter bufferPainter(&buffer);
                paintContent(bufferPainter);
            }
            QPainter(this).drawImage(0, 0, buffer);
            return;
        }
        QPainter painter(this);
        // A control that does not cover its whole area has it erased first.
        if (!opaque())
            painter.fillRect(rect(), background);
        paintContent(painter);
    } catch (...) {
        // A graphic that cannot draw itself (damaged JPEG data) leaves what was painted so
        // far; the next paint request tries again. Nothing may leave a Qt event handler.
    }
}

void CustomImageWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        clickPending_ = true;
}

void CustomImageWidget::mouseReleaseEvent(QMouseEvent* event) {
    DepthScope input(inputDepth_);
    if (event->button() != Qt::LeftButton || !std::exchange(clickPending_, false))
        return;
    if (!rect().contains(event->position().toPoint()))
        return;
    // Called through a copy: the handler may replace or clear onClick (its owner going away).
    if (const auto handler = onClick)
        handler();
}

void CustomImageWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    DepthScope input(inputDepth_);
    if (event->button() != Qt::LeftButton)
        return;
    // The second press of a double click is the double click, not the start of a click.
    clickPending_ = false;
    if (const auto handler = onDblClick)
        handler();
}

} // namespace ov
