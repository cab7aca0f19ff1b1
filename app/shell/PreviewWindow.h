#pragma once

// The live preview: a small window of its own titled "Orvanta Preview" beside the main window,
// showing the connected source's newest picture every 66 ms. Switched off, it is parked far off
// the screen and hidden; the source stays connected, so pictures can still be grabbed.

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace ov {

class CaptureService;

constexpr QSize kPreviewClientSize{160, 120};
constexpr int kPreviewRate_ms = 66;

// The preview window's outer rectangle: against the right edge of the main window's frame,
// level with its top, big enough for a 160 x 120 picture inside the window frame.
QRect PreviewFrameRect(const QRect& mainFrame, const QMargins& frameMargins);
// Out of sight: the screen's width counted in twips (15 to the pixel) plus 50, taken as a pixel
// position, and 5400 down.
QPoint ParkedPosition(int screenWidth_px);

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(CaptureService& capture, QWidget* mainWindow);

    // Shows the window and starts the pictures, or stops them and hides it.
    void SetPreview(bool on);
    bool IsPreviewing() const { return timer_.isActive(); }
    // Stretches the picture to the window instead of showing it at its own size.
    void SetScale(bool on);
    void SetPreviewRate(int interval_ms);

    // Beside the main window for the preview; only while a source is connected.
    void PlaceForPreview();
    // Out of sight; only while a source is connected.
    void Park();
    // Beside the main window whatever is connected: after the main window has been dragged.
    void MoveBesideMainWindow();

    // The window frame's thickness on each side, as the window system draws it.
    QMargins FrameMargins() const;
    const QImage& ShownPicture() const { return picture_; }
    // Said in the window while there is no picture (why, or what to do); empty for none.
    void SetHint(const QString& hint);
    QString Hint() const { return hint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showNewest();

    CaptureService& capture_;
    QWidget* main_;
    QTimer timer_;
    bool scale_ = false;
    QImage picture_;
    QString hint_;
};

} // namespace ov
