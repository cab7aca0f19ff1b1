#include "MessageWindow.h"

#include "LocalUser.h"

#include <QPlainTextEdit>

#include <cstdio>

namespace ovshell {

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

void MessageWindow::Show(const QString& title, const QString& text, bool toStandardError) {
    setSizeTwips(kSize);
    page_->hide();
    centreInParent();
    setCaption(title);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text_->setPlainText(lines);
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
