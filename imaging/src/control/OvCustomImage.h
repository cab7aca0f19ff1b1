#pragma once

// The image control's widget: one picture, placed and scaled by the placement flags over a
// background of the control's own colour.

#include "graphics/ColorString.h"
#include "graphics/Graphic.h"
#include "graphics/PictureOps.h"

#include <QWidget>

#include <functional>

namespace ov {

// A custom-painted child widget that owns its picture and the placement flags and paints
// them. It keeps the state; the property setters that re-evaluate the picture state after a
// change are ImageWidget's.
class CustomImageWidget : public QWidget {
public:
    explicit CustomImageWidget(QWidget* parent = nullptr);

    PictureHolder& picture() { return picture_; }
    const PictureHolder& picture() const { return picture_; }

    bool center() const { return center_; }
    bool incrementalDisplay() const { return incrementalDisplay_; }
    bool stretchExpand() const { return stretchExpand_; }
    bool stretchShrink() const { return stretchShrink_; }
    bool transparent() const { return transparent_; }
    bool fixedAspect() const { return fixedAspect_; }
    bool autoSize() const { return autoSize_; }
    Color color() const { return color_; }
    bool doubleBuffered() const { return doubleBuffered_; }
    // The control's own Visible: whether it shows when its parent shows.
    bool controlVisible() const { return visible_; }
    // True while the control paints itself.
    bool drawing() const { return drawing_; }
    // The opaque style: the control covers its whole client area, so nothing is erased
    // under it before it paints.
    bool opaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }

    // Where the graphic goes in the client area at the control's current size.
    Rect placementRect() const;

    // Fired by a left-button click (press and release inside the control) and by a double
    // click.
    std::function<void()> onClick;
    std::function<void()> onDblClick;

    // True while a mouse event of this widget is being handled. A click handler may release
    // the control; its owner then defers deleting the widget.
    bool handlingInput() const { return inputDepth_ > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    PictureHolder picture_;
    bool center_ = false;
    bool incrementalDisplay_ = false;
    bool stretchExpand_ = false;
    bool stretchShrink_ = false;
    bool transparent_ = false;
    bool fixedAspect_ = true;
    bool autoSize_ = false;
    Color color_ = kWindowColor;
    bool doubleBuffered_ = false;
    bool visible_ = true;
    bool drawing_ = false;

private:
    // The background fill and the picture, onto a painter whose surface was already erased.
    void paintContent(QPainter& painter) const;

    bool clickPending_ = false;
    int inputDepth_ = 0;
};

} // namespace ov
