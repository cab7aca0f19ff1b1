#pragma once

#include "SkinLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace ovshell {

// A skin picture by its file name without ".png", from the program's compiled-in skin.
// Throws std::logic_error when the skin has no such picture: the pictures are built into the
// program, so a missing one is a mistake in the build, not a condition to run on with.
QPixmap SkinPixmap(const QString& pictureName);

int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);
QRect ToPixels(const TwipRect& rect);
TwipSize TwipSizeOf(const QWidget& widget);
void Place(QWidget& widget, const TwipRect& rect);

// The font the window's texts ask for, with the font every machine here has behind it.
QFont SkinFont(int pixelSize, bool bold = false);

// A piece of the skin: shows its picture at its own size, or scaled to fill its box when its
// object name ends in "Stretch". Mouse presses are reported, since the title-bar pieces are
// where the window is dragged.
class SkinPicture : public QWidget {
    Q_OBJECT
public:
    SkinPicture(const QString& objectName, const QString& pictureName, QWidget* parent);
    const QPixmap& picture() const { return picture_; }
    bool isStretched() const;
    QSize sizeHint() const override { return picture_.size(); }

signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPixmap picture_;
};

// A caption over a skin: transparent text that also reports mouse presses (the window's
// caption is a drag handle like the title-bar pictures around it).
class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    CaptionLabel(const QString& objectName, QWidget* parent);

signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A button drawn entirely by its skin picture. It acts when the mouse is released over it
// (clicked()), takes no keyboard focus, is drawn darker and shifted while held down, lighter
// under the mouse, and faded when disabled.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    ImageButton(const QString& objectName, const QString& pictureName, QWidget* parent);
    QSize sizeHint() const override { return picture_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap picture_;
    QPixmap pressed_;
    QPixmap hover_;
};

// A list box whose placeholder (shown while nothing is chosen) is drawn grey, as a hint and
// not as a choice, whatever colour the style sheet gives its text.
class PlaceholderComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An in-window dialog: a panel framed by skin pieces, with a title strip, a caption and a
// close button that hides it. The pieces carry the names the window knows them by:
// pnl<prefix>TitleBar, img<prefix>TitleBarLeft/Stretch/Right, pnl<prefix>Caption, the close
// button's own name, img<prefix>BorberTopLeft/BottomLeft/BottomRight and
// img<prefix>BorberLeftStretch/BottomStretch/RightStretch. Whenever the panel's size changes,
// the frame rule places them again.
class DialogFrame : public QWidget {
    Q_OBJECT
public:
    DialogFrame(const QString& panelName, const QString& prefix, const QString& closeButtonName,
                QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const;
    CaptionLabel* captionLabel() const { return caption_; }
    ImageButton* closeButton() const { return close_; }

    // Sizes the panel in twips and lays out its frame (and contents) for that size.
    void setSizeTwips(TwipSize size);
    // Runs the frame rule for the panel's current size.
    void layoutFrame();
    // Moves the panel to the middle of its parent.
    void centreInParent();

protected:
    // The frame rule has placed the pieces; subclasses place their contents here.
    virtual void layoutContents(const DialogFrameLayout& frame, TwipSize size);
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DialogPieceSizes pieceSizes() const;

    SkinPicture* borderLeft_;
    SkinPicture* borderBottom_;
    SkinPicture* borderRight_;
    SkinPicture* cornerTopLeft_;
    SkinPicture* cornerBottomLeft_;
    SkinPicture* cornerBottomRight_;
    QWidget* titleStrip_;
    SkinPicture* titleLeft_;
    SkinPicture* titleStretch_;
    SkinPicture* titleRight_;
    CaptionLabel* caption_;
    ImageButton* close_;
};

} // namespace ovshell
