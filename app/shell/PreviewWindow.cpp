/*
 * Places, refreshes and paints the preview window. While previewing, the timer calls showNewest at
 * each interval; showNewest copies the capture service's newest frame into picture_ and asks for a
 * repaint. paintEvent then draws the hint, the stretched picture or the picture at its own size.
 * Park and PlaceForPreview act only while the capture service reports a connection.
 */
#include "PreviewWindow.h"

#include "capture/CaptureService.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace ov {

// Example: a main frame at (100, 50), 640 wide, with margins 4, 24, 4, 4 gives a rectangle at
// (740, 50) of 168 x 148.
QRect PreviewFrameRect(const QRect& mainFrame, const QMargins& frameMargins) {
    return {mainFrame.x() + mainFrame.width(), mainFrame.y(),
            kPreviewClientSize.width() + frameMargins.left() + frameMargins.right(),
            kPreviewClientSize.height() + frameMargins.top() + frameMargins.bottom()};
}

QPoint ParkedPosition(int screenWidth_px) {
    // Example: a 1920 px screen gives (28850, 5400).
    return {screenWidth_px * 15 + 50, 5400};
}

PreviewWindow::PreviewWindow(CaptureService& capture, QWidget* mainWindow)
    // A caption and a frame but no window buttons: the preview goes away only through the
    // program's own preview button.
    : QWidget(mainWindow, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      capture_(capture), main_(mainWindow) {
    setObjectName(QStringLiteral("CaptureWindow"));
    setWindowTitle(QStringLiteral("Orvanta Preview"));
    // Showing the preview leaves the focus with the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // paintEvent covers every pixel itself in each of its three cases, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kPreviewClientSize);
    MoveBesideMainWindow();
    timer_.setInterval(kPreviewRate_ms);
    connect(&timer_, &QTimer::timeout, this, &PreviewWindow::showNewest);
}

void PreviewWindow::SetPreview(bool on) {
    if (on) {
        show();
        // Taken at once so the first picture does not wait a whole interval.
        showNewest();
        timer_.start();
    } else {
        timer_.stop();
        hide();
    }
}

void PreviewWindow::SetScale(bool on) {
    scale_ = on;
    update();
}

void PreviewWindow::SetHint(const QString& hint) {
    hint_ = hint;
    update();
}

void PreviewWindow::SetPreviewRate(int interval_ms) {
    timer_.setInterval(interval_ms);
}

void PreviewWindow::PlaceForPreview() {
    if (capture_.IsConnected())
        MoveBesideMainWindow();
}

void PreviewWindow::Park() {
    if (!capture_.IsConnected())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the width counts as 0, which gives x = 50.
    move(ParkedPosition(screen ? screen->geometry().width() : 0));
    resize(kPreviewClientSize);
}

void PreviewWindow::MoveBesideMainWindow() {
    // For a window, move places the outer frame, so the frame rectangle's corner is the one to
    // pass.
    move(PreviewFrameRect(main_->frameGeometry(), FrameMargins()).topLeft());
    resize(kPreviewClientSize);
}

QMargins PreviewWindow::FrameMargins() const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // QRect's right and bottom are inclusive on both rectangles, so the differences are the exact
    // thickness: outer 100..267 against inner 104..263 gives 4 on each side.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void PreviewWindow::showNewest() {
    picture_ = capture_.Frame();
    update();
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(0x9f, 0xb3, 0xc8));
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        // Inset by 6 px and word-wrapped; an empty hint leaves the window plain black.
        painter.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, hint_);
        return;
    }
    if (scale_) {
        painter.drawImage(rect(), picture_);
        return;
    }
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, picture_);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // The window system's close is refused, so only SetPreview(false) hides the window.
    event->ignore();
}

} // namespace ov
