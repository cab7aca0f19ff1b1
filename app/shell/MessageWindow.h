#pragma once

#include "SkinWidgets.h"

class QPlainTextEdit;

namespace ovshell {

// The message window messageWindow, through which every part of the program tells the user of a
// problem: a framed panel with the title in its caption and the text in txtMsgWindow, white on
// black. HTTPMsgWindow keeps the same rectangle for a page view and is hidden by every message.
// It never blocks: the program goes on while it is shown, a later message replaces the title
// and text, and its close button hides it. Created hidden. With no local user (headless) each
// message also goes to standard error, on one line.
class MessageWindow : public DialogFrame {
    Q_OBJECT
public:
    static constexpr TwipSize kSize{4500, 3000};

    explicit MessageWindow(QWidget* parent);

    // Sizes and lays out the panel, centres it in the window, sets the caption and the text
    // (CR LF pairs, and lone CRs or LFs, start new lines), and shows it above its siblings.
    // The panel grows from its usual size (up to its parent's) until the caption and the whole
    // text fit; a caption still too long is cut, and kept whole in its tooltip.
    void ShowMsgWindow(const QString& title, const QString& text);
    // The same for a failure the user must know of (a file not written, a port not opened): on
    // standard error too, with or without a local user.
    void ShowFailure(const QString& title, const QString& text);

    QPlainTextEdit* txtMsgWindow() const { return text_; }
    QWidget* HTTPMsgWindow() const { return page_; }

protected:
    void layoutContents(const DialogFrameLayout& frame, TwipSize size) override;

private:
    void FitTo(const QString& title, const QString& text);
    void Show(const QString& title, const QString& text, bool toStandardError);

    QPlainTextEdit* text_;
    QWidget* page_;
};

} // namespace ovshell
