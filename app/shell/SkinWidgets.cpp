/*
 * Builds the skinned widgets from pictures compiled into the program, and converts between Qt's
 * pixels and the layout rule's twips. SkinPixmap loads every picture, registering the resource on
 * its first call; SkinPicture, CaptionLabel and ImageButton draw one and report mouse presses.
 * DialogFrame makes its edge, corner, title and close pieces as children. Whenever the panel is
 * resized, it reads the pieces' current sizes in twips, runs LayoutDialogFrame, places each piece
 * with Place and then calls layoutContents for subclasses. Each coordinate is rounded to pixels on
 * its own, so a rectangle can shift by up to half a pixel.
 */
#include "SkinWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <stdexcept>

// The skin is compiled into this static library; registering it from here makes every user of
// the pictures pull the resource in, which a static library would otherwise drop.
static void registerSkinResource() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays at file scope.
    Q_INIT_RESOURCE(skin);
}

namespace ovshell {

namespace {

// The caption's fixed height; pieceSizes reads it back as 16 * 15 = 240 twips.
constexpr int kCaptionHeightPx = 16;
const QColor kDialogFace(0x1b, 0x20, 0x27);
const QColor kPlaceholderGrey(0x7d, 0x85, 0x90);

// Copies the picture and lays the tint over its opaque pixels only. The tint's alpha sets the
// strength: black at 70 of 255 for pressed, white at 28 for hover.
QPixmap tinted(const QPixmap& picture, const QColor& tint) {
    QPixmap out = picture;
    QPainter p(&out);
    // Only where the picture is drawn, so its rounded corners stay clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(out.rect(), tint);
    return out;
}

} // namespace

QPixmap SkinPixmap(const QString& pictureName) {
    // The static's initialiser runs once, on the first call; the comma expression registers and
    // then yields true.
    static const bool registered = (registerSkinResource(), true);
    (void)registered;
    // For example "DialogClose" becomes ":/skin/DialogClose.png".
    QPixmap picture(QStringLiteral(":/skin/") + pictureName + QStringLiteral(".png"));
    if (picture.isNull())
        throw std::logic_error("the skin has no picture " + pictureName.toStdString());
    return picture;
}

int TwipsToPixels(int twips) {
    // Rounds to the nearest pixel: 75 twips give 5 px and 8 twips give 1 px.
    return qRound(double(twips) / kTwipsPerPixel);
}

int PixelsToTwips(int pixels) {
    // Exact for whole pixels, so a pixel size survives the round trip; twips that are not a
    // multiple of 15 do not.
    return pixels * kTwipsPerPixel;
}

QRect ToPixels(const TwipRect& r) {
    return QRect(TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
                 TwipsToPixels(r.height));
}

// Reads the widget's present size, which for a skin piece may be the size an earlier layout gave
// it.
TwipSize TwipSizeOf(const QWidget& widget) {
    return {PixelsToTwips(widget.width()), PixelsToTwips(widget.height())};
}

void Place(QWidget& widget, const TwipRect& rect) {
    widget.setGeometry(ToPixels(rect));
}

QFont SkinFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

SkinPicture::SkinPicture(const QString& objectName, const QString& pictureName, QWidget* parent)
    : QWidget(parent), picture_(SkinPixmap(pictureName)) {
    setObjectName(objectName);
    resize(picture_.size());
}

bool SkinPicture::isStretched() const {
    // The frame's edge and title-stretch names end in "Stretch" and are scaled; corners and title
    // ends keep their natural size.
    return objectName().endsWith(QStringLiteral("Stretch"));
}

void SkinPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture is scaled to the whole widget; otherwise it is drawn at natural size and cropped
    // or left short.
    if (isStretched())
        p.drawPixmap(rect(), picture_);
    else
        p.drawPixmap(0, 0, picture_);
}

void SkinPicture::mousePressEvent(QMouseEvent* event) {
    // An accepted press is not passed on to the parent, so only mouseDown reports it.
    event->accept();
    emit mouseDown(event->button());
}

CaptionLabel::CaptionLabel(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setFont(SkinFont(12, true));
    // The transparent background lets the title-stretch picture behind the text show through.
    setStyleSheet(QStringLiteral("color: #ffffff; background: transparent;"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CaptionLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit mouseDown(event->button());
}

ImageButton::ImageButton(const QString& objectName, const QString& pictureName, QWidget* parent)
    : QAbstractButton(parent), picture_(SkinPixmap(pictureName)),
      pressed_(tinted(picture_, QColor(0, 0, 0, 70))),
      hover_(tinted(picture_, QColor(255, 255, 255, 28))) {
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(picture_.size());
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!isEnabled()) {
        // A disabled button is drawn faded, whether or not it is held or hovered.
        p.setOpacity(0.45);
        p.drawPixmap(0, 0, picture_);
    } else if (isDown()) {
        // One pixel lower; the bottom row is cut off because the button has the picture's size.
        p.drawPixmap(0, 1, pressed_);
    } else {
        p.drawPixmap(0, 0, underMouse() ? hover_ : picture_);
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Repaints so that the hover picture appears or goes as the mouse enters or leaves.
    update();
}

void ImageButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void PlaceholderComboBox::paintEvent(QPaintEvent* event) {
    // The normal painting is used unless nothing is chosen and a placeholder exists.
    if (currentIndex() >= 0 || placeholderText().isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // With the text cleared, the style draws the frame and arrow only; the placeholder is then
    // drawn grey in the edit field and cut short with an ellipsis to fit.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(kPlaceholderGrey);
    painter.drawText(field, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(placeholderText(), Qt::ElideRight, field.width()));
}

DialogFrame::DialogFrame(const QString& panelName, const QString& prefix,
                         const QString& closeButtonName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(panelName);
    // A prefix P gives names such as imgPBorberLeftStretch.
    const QString img = QStringLiteral("img") + prefix;
    // Edges first, so that the corners drawn over their ends stay on top.
    borderLeft_ = new SkinPicture(img + "BorberLeftStretch", "DialogBorderLeftStretch", this);
    borderBottom_ = new SkinPicture(img + "BorberBottomStretch", "DialogBorderBottomStretch", this);
    borderRight_ = new SkinPicture(img + "BorberRightStretch", "DialogBorderRightStretch", this);
    cornerTopLeft_ = new SkinPicture(img + "BorberTopLeft", "DialogBorderTopLeft", this);
    cornerBottomLeft_ = new SkinPicture(img + "BorberBottomLeft", "DialogBorderBottomLeft", this);
    cornerBottomRight_ =
        new SkinPicture(img + "BorberBottomRight", "DialogBorderBottomRight", this);

    titleStrip_ = new QWidget(this);
    titleStrip_->setObjectName(QStringLiteral("pnl") + prefix + "TitleBar");
    titleLeft_ = new SkinPicture(img + "TitleBarLeft", "DialogTitleBarLeft", titleStrip_);
    titleStretch_ = new SkinPicture(img + "TitleBarStretch", "DialogTitleBarStretch", titleStrip_);
    titleRight_ = new SkinPicture(img + "TitleBarRight", "DialogTitleBarRight", titleStrip_);
    caption_ = new CaptionLabel(QStringLiteral("pnl") + prefix + "Caption", titleStrip_);
    // Only the height matters here: pieceSizes reads the caption height from the label, and the
    // layout sets the width.
    caption_->resize(caption_->width(), kCaptionHeightPx);

    close_ = new ImageButton(closeButtonName, "DialogClose", this);
    close_->setToolTip(QStringLiteral("Close"));
    // Closing only hides the panel; it stays built and can be shown again.
    connect(close_, &QAbstractButton::clicked, this, &QWidget::hide);

    // The dialogs' own controls: light text, dark fields, the accent on focus.
    setStyleSheet(QStringLiteral(
        "QLabel, QCheckBox { color: #e7ebf0; }"
        "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #5d6878;"
        "  background: #0f1216; }"
        "QCheckBox::indicator:hover { border-color: #f0922b; }"
        "QCheckBox::indicator:checked { background: #f0922b; }"
        "QScrollBar:vertical { background: #15191e; width: 12px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #3c4552; min-height: 20px;"
        "  border-radius: 3px; margin: 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
        "QLineEdit { background: #0f1216; color: #ffffff; border: 1px solid #3b4450;"
        "  padding: 1px 3px; selection-background-color: #f0922b; }"
        "QLineEdit:focus { border-color: #f0922b; }"
        "QGroupBox { color: #f0922b; font-weight: bold; border: 1px solid #3b4450;"
        "  border-radius: 3px; margin-top: 8px; padding-top: 6px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        "QPushButton { color: #e7ebf0; border: 1px solid #0c0f13; border-radius: 4px;"
        "  padding: 3px 10px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 #3c4552, stop:1 #20262e); }"
        "QPushButton:hover { border-color: #f0922b; }"
        "QPushButton:pressed { background: #20262e; }"));
}

void DialogFrame::setCaption(const QString& caption) {
    caption_->setText(caption);
}

QString DialogFrame::caption() const {
    return caption_->text();
}

void DialogFrame::setSizeTwips(TwipSize size) {
    resize(TwipsToPixels(size.width), TwipsToPixels(size.height));
    // Laid out here because a resize to the size the panel already has sends no resize event.
    layoutFrame();
}

DialogPieceSizes DialogFrame::pieceSizes() const {
    DialogPieceSizes s;
    s.closeButton = TwipSizeOf(*close_);
    s.titleLeft = TwipSizeOf(*titleLeft_);
    s.titleStretch = TwipSizeOf(*titleStretch_);
    s.titleRight = TwipSizeOf(*titleRight_);
    s.captionHeight = PixelsToTwips(caption_->height());
    s.cornerTopLeft = TwipSizeOf(*cornerTopLeft_);
    s.cornerBottomLeft = TwipSizeOf(*cornerBottomLeft_);
    s.cornerBottomRight = TwipSizeOf(*cornerBottomRight_);
    s.bottomBorderHeight = PixelsToTwips(borderBottom_->height());
    // After the first layout this is the border width the rule itself set.
    s.rightBorderWidth = PixelsToTwips(borderRight_->width());
    return s;
}

void DialogFrame::layoutFrame() {
    // For example, a 400-pixel-wide panel counts as 6000 twips.
    const TwipSize size = TwipSizeOf(*this);
    const DialogFrameLayout l = LayoutDialogFrame(pieceSizes(), size);
    Place(*close_, l.closeButton);
    Place(*titleStrip_, l.titleStrip);
    Place(*titleLeft_, l.titleLeft);
    Place(*titleStretch_, l.titleStretch);
    Place(*titleRight_, l.titleRight);
    Place(*caption_, l.caption);
    Place(*cornerTopLeft_, l.cornerTopLeft);
    Place(*cornerBottomLeft_, l.cornerBottomLeft);
    Place(*cornerBottomRight_, l.cornerBottomRight);
    Place(*borderLeft_, l.borderLeft);
    Place(*borderBottom_, l.borderBottom);
    Place(*borderRight_, l.borderRight);
    layoutContents(l, size);
}

// Frames without contents need not override this.
void DialogFrame::layoutContents(const DialogFrameLayout&, TwipSize) {}

void DialogFrame::centreInParent() {
    // A panel without a parent stays where it is.
    if (!parentWidget())
        return;
    // For example, a 300 x 200 panel in an 800 x 600 parent: 4500 x 3000 twips in 12000 x 9000
    // gives (3750, 3000), which is (250, 200) pixels.
    const TwipRect r = CentreIn(TwipSizeOf(*this), TwipSizeOf(*parentWidget()));
    move(TwipsToPixels(r.left), TwipsToPixels(r.top));
}

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Runs on every size change, including those from setSizeTwips.
    layoutFrame();
}

void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The face colour shows through any transparent pixels of the pieces.
    p.fillRect(rect(), kDialogFace);
}

} // namespace ovshell
