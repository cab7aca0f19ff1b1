#include "MessageWindow.h"

#include "LocalUser.h"

#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace ovshell {

namespace {

// Kept free between a grown message window and the edges of the window it is shown in.
constexpr int kRoomAroundPx = 16;

} // namespace

MessageWindow::MessageWindow(QWidget* parent)
    : DialogFrame(QStringLiteral("pnlMsgWindow"), QStringLiteral("MsgWindow"),
                  QStringLiteral("btnCloseMsgWindow"), parent) {
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtMsgWindow"));
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setFont(SkinFont(12));
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #000000; color: #ffffff;"
                                        " border: 1px solid #3b4450; }"));

    page_ = new QWidget(this);
    page_->setObjectName(QStringLiteral("HTTPMsgWindow"));
    page_->hide();

    hide();
    setSizeTwips(kSize);
}

void MessageWindow::layoutContents(const DialogFrameLayout& frame, TwipSize size) {
    const TwipRect r = LayoutMsgWindowText(frame, size);
    Place(*text_, r);
    Place(*page_, r);
}

void MessageWindow::ShowMsgWindow(const QString& title, const QString& text) {
    // With nobody at the screen the message would go unread: it goes to the log as well.
    Show(title, text, !HasLocalUser());
}

void MessageWindow::ShowFailure(const QString& title, const QString& text) {
    Show(title, text, true);
}

void MessageWindow::FitTo(const QString& title, const QString& text) {
    // The usual size, grown (up to the parent's size) until the whole title and the whole text
    // can be read without scrolling.
    QSize most(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (parentWidget())
        most = parentWidget()->size() - QSize(2 * kRoomAroundPx, 2 * kRoomAroundPx);
    setSizeTwips(kSize);
    CaptionLabel* caption = captionLabel();
    const int captionWidth = caption->fontMetrics().horizontalAdvance(title);
    const int wider = std::max(0, captionWidth - caption->contentsRect().width());
    setSizeTwips(
        {PixelsToTwips(std::min(width() + wider, std::max(width(), most.width()))), kSize.height});

    text_->ensurePolished();
    text_->verticalScrollBar()->ensurePolished();
    const int margin = qCeil(text_->document()->documentMargin());
    const QRect room = text_->contentsRect().adjusted(
        margin, margin, -margin - text_->verticalScrollBar()->sizeHint().width(), -margin);
    const int textHeight = text_->fontMetrics()
                               .boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                             Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
                               .height();
    const int taller = std::max(0, textHeight - room.height());
    setSizeTwips({PixelsToTwips(width()),
                  PixelsToTwips(std::min(height() + taller, std::max(height(), most.height())))});

    // A title longer than even the widest window is cut, and whole in the tooltip.
    const bool cut = captionWidth > caption->contentsRect().width();
    setCaption(cut ? caption->fontMetrics().elidedText(title, Qt::ElideRight,
                                                       caption->contentsRect().width())
                   : title);
    caption->setToolTip(cut ? title : QString());
}

void MessageWindow::Show(const QString& title, const QString& text, bool toStandardError) {
    page_->hide();
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text_->setPlainText(lines);
    FitTo(title, lines);
    centreInParent();
    if (toStandardError) {
        const QByteArray line = (title + QStringLiteral(": ") + lines).simplified().toLocal8Bit();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    // Above the other panels, the options window included, or the message could go unseen.
    raise();
    show();
}

} // namespace ovshell
