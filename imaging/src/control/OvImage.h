#pragma once

// The image control's property setters: each change that can move or uncover the picture
// re-evaluates the picture state (size, opaque style, repaint).

#include "control/OvCustomImage.h"

#include "OvAPI/OvAPI.h"

#include <cstdint>
#include <string>

namespace ov {

class ImageWidget : public CustomImageWidget {
public:
    // 105 × 105, FixedAspect on, the window colour as background; every change of the
    // picture runs RefreshPictureState.
    explicit ImageWidget(QWidget* parent = nullptr);

    // The placement flags: a put of the value already set does nothing, a change runs
    // RefreshPictureState.
    void setCenter(bool on);
    void setStretchExpand(bool on);
    void setStretchShrink(bool on);
    void setTransparent(bool on);
    void setFixedAspect(bool on);

    void setIncrementalDisplay(bool on) { incrementalDisplay_ = on; }
    void setDoubleBuffered(bool on) { doubleBuffered_ = on; }
    // Repaints with the new colour.
    void setColor(Color color);
    // Turning it on sizes the control to its picture at once (an empty picture keeps the size).
    void setAutoSize(bool on);
    // Shows or hides the control with its parent; a change repaints it. A control without a
    // parent stays hidden: it has no window of its own.
    void setControlVisible(bool on);
    // Called after the widget got a parent, to show it there unless Visible is off.
    void showInParent();

    // The control's own Enabled, whatever its parent's.
    bool controlEnabled() const { return isEnabledTo(parentWidget()); }

    std::int16_t cursorId() const { return cursorId_; }
    // Cursor ids are the toolkit's: 0 default, -2 arrow, -3 cross, -4 I-beam, ..., -21 hand.
    void setCursorId(std::int16_t id);

    // Values kept for the container; nothing here depends on them.
    std::int16_t dragCursor = -12;
    TxDragMode dragMode = dmManual;
    TxHelpType helpType = htContext;
    std::string helpKeyword;

    // After every change of the picture's graphic and of a placement flag: sizes the control
    // to the picture when AutoSize is on, sets the graphic's transparency and the opaque style,
    // and invalidates the control unless it is painting.
    void RefreshPictureState();

    // The picture holder's load-progress notification (of its stage, percentage, changed part
    // and message only redrawNow matters here): with redrawNow and IncrementalDisplay both on,
    // the control is painted at once. Progress is not passed on as an event.
    void HandlePictureProgress(bool redrawNow);

    // While the control's properties are set from a component stream, the picture state is
    // refreshed once at the end instead of after every property.
    void beginLoading() { loading_ = true; }
    void endLoading();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPlacementFlag(bool& flag, bool on);
    // Keeps the position and takes the picture's size.
    void fitToPicture();
    // Sets the opaque style from the graphic and the control's size.
    void updateOpaqueStyle();
    // Marks the graphic's palette as seen. Every graphic here is drawn in 24-bit colour and
    // carries no palette to realise, so nothing more is ever asked of the window.
    void CheckPaletteChange();

    std::int16_t cursorId_ = 0;
    bool loading_ = false;
};

} // namespace ov
