// The message window and the options window inside a window of the program's size.
#include "MessageWindow.h"
#include "OptionsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

using ovshell::MessageWindow;
using ovshell::OptionsWindow;

// Delivers one synthetic left-button event at the widget's centre, with the local point and its
// global mapping. On press the left button is held; on release no button is held, as after a real
// release. sendEvent runs the handler before it returns, so a test can check the result right
// after the call without an event loop.
void sendMouse(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A full click as a press followed by a release. It needs only a QWidget, which is all the close
// controls are looked up as.
void clickWithMouse(QWidget* w) {
    sendMouse(w, QEvent::MouseButtonPress);
    sendMouse(w, QEvent::MouseButtonRelease);
}

// Each test gets a 600 x 430 parent, the program window's size, and every centring number below
// follows from it. The parent is shown because a child counts as visible only while its parents
// are.
class DialogWindows : public testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 430);
        window.show();
    }
    QWidget window;
};

// Builds the names of the eleven frame pieces both dialogs share: nine pictures named img + prefix
// + piece, and two panels, the title bar and the caption. With prefix "MsgWindow" the first name
// is "imgMsgWindowBorberTopLeft".
QStringList frameNames(const QString& prefix) {
    QStringList names;
    for (const char* piece : {"BorberTopLeft", "BorberBottomLeft", "BorberBottomRight",
                              "BorberLeftStretch", "BorberBottomStretch", "BorberRightStretch",
                              "TitleBarLeft", "TitleBarStretch", "TitleBarRight"})
        names << "img" + prefix + piece;
    names << "pnl" + prefix + "TitleBar"
          << "pnl" + prefix + "Caption";
    return names;
}

// The window must start hidden, and every piece must be found under its exact name with some
// parent widget.
TEST_F(DialogWindows, MessageWindowHasItsPiecesUnderTheirNames) {
    MessageWindow msg(&window);
    EXPECT_EQ(msg.objectName(), "pnlMsgWindow");
    QStringList names = frameNames("MsgWindow");
    names << "btnCloseMsgWindow"
          << "txtMsgWindow"
          << "HTTPMsgWindow";
    for (const QString& name : names) {
        const auto* w = msg.findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_NE(w->parentWidget(), nullptr);
    }
    EXPECT_TRUE(msg.txtMsgWindow()->isReadOnly());
    EXPECT_EQ(msg.txtMsgWindow()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(msg.txtMsgWindow()->font().families().contains("DejaVu Sans"));
    EXPECT_FALSE(msg.isVisible());
}

TEST_F(DialogWindows, ShowMsgWindowCentresSetsTitleAndTextAndLaysOutTheFrame) {
    MessageWindow msg(&window);
    // The page view is shown first, so the test can see ShowMsgWindow hide it.
    msg.HTTPMsgWindow()->show();
    // Each CRLF pair ends exactly one line: the three lines make three blocks with no empty block
    // between them.
    msg.ShowMsgWindow("TCP/IP Port Error", "first line\r\nsecond line\r\nthird");

    // Both figures work out to 15 twips per pixel: the window is 300 x 200, so x = (600 - 300) / 2
    // = 150 and y = (430 - 200) / 2 = 115.
    EXPECT_TRUE(msg.isVisible());
    // 4500 x 3000 twips in a 9000 x 6450 twip window.
    EXPECT_EQ(msg.geometry(), QRect(150, 115, 300, 200));
    EXPECT_EQ(msg.caption(), "TCP/IP Port Error");
    EXPECT_FALSE(msg.HTTPMsgWindow()->isVisible());

    const QTextDocument* doc = msg.txtMsgWindow()->document();
    ASSERT_EQ(doc->blockCount(), 3);
    EXPECT_EQ(doc->findBlockByNumber(0).text(), "first line");
    EXPECT_EQ(doc->findBlockByNumber(2).text(), "third");

    // The text field sits 10 pixels in from either side, 35 from the top, and the page view
    // keeps the same rectangle.
    EXPECT_EQ(msg.txtMsgWindow()->geometry(), QRect(10, 35, 280, 155));
    EXPECT_EQ(msg.HTTPMsgWindow()->geometry(), msg.txtMsgWindow()->geometry());
    // Frame pieces in the 300 x 200 window: the close button sits at 300 - 30 = 270. The right
    // border runs at x 295 from below the 30-pixel title bar to the 5-pixel bottom border, 200 -
    // 30 - 5 = 165 high. The bottom border is at y 195 and 300 - 5 - 5 = 290 wide. The text field
    // is 300 - 2 * 10 = 280 wide and 200 - 35 - 10 = 155 high.
    EXPECT_EQ(msg.findChild<QWidget*>("btnCloseMsgWindow")->geometry(), QRect(270, 0, 30, 30));
    EXPECT_EQ(msg.findChild<QWidget*>("imgMsgWindowBorberRightStretch")->geometry(),
              QRect(295, 30, 5, 165));
    EXPECT_EQ(msg.findChild<QWidget*>("imgMsgWindowBorberBottomStretch")->geometry(),
              QRect(5, 195, 290, 5));
}

TEST_F(DialogWindows, LaterMessageReplacesTheFirstAndCentresAgain) {
    MessageWindow msg(&window);
    msg.ShowMsgWindow("Cannot Send Video Because:", "one");
    // After the window is moved away, a second message puts it back at the centre and replaces
    // both the caption and the text.
    msg.move(0, 0);
    msg.ShowMsgWindow("Inactive Timeout", "two");
    EXPECT_EQ(msg.pos(), QPoint(150, 115));
    EXPECT_EQ(msg.caption(), "Inactive Timeout");
    EXPECT_EQ(msg.txtMsgWindow()->toPlainText(), "two");
}

TEST_F(DialogWindows, MessageComesUpOverTheOptionsWindow) {
    OptionsWindow options(&window);
    MessageWindow msg(&window); // created later, so behind nothing yet
    options.ShowOptionsWindow();
    msg.ShowMsgWindow("title", "text");
    // Showing the options window raises it to the end of the parent's children list. The message
    // must then be raised again, so the last child, the one drawn on top, is the message.
    EXPECT_EQ(window.children().last(), &msg);
}

TEST_F(DialogWindows, CloseButtonHidesOnRelease) {
    MessageWindow msg(&window);
    msg.ShowMsgWindow("title", "text");
    auto* close = msg.findChild<QWidget*>("btnCloseMsgWindow");
    sendMouse(close, QEvent::MouseButtonPress);
    EXPECT_TRUE(msg.isVisible()) << "acts on release, not on press";
    sendMouse(close, QEvent::MouseButtonRelease);
    EXPECT_FALSE(msg.isVisible());
}

TEST_F(DialogWindows, MessageTextIsWhiteOnBlack) {
    MessageWindow msg(&window);
    msg.ShowMsgWindow("title", "WWWWWWWWWW MMMMMMMMMM");
    const QImage shot = msg.txtMsgWindow()->grab().toImage();
    // Scan the first text line and the empty area well below it.
    int white = 0, black = 0, other = 0;
    // The grab is the field as drawn. Only its left half is scanned, 2 pixels in from the edges.
    // Lightness above 200 counts as text and below 20 as background; the rest, such as antialiased
    // edges, is not checked. Over 30 white pixels shows that text was drawn, and black
    // outnumbering white twenty to one shows a black background.
    for (int y = 2; y < shot.height() - 2; ++y)
        for (int x = 2; x < shot.width() / 2; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.lightness() > 200)
                ++white;
            else if (c.lightness() < 20)
                ++black;
            else
                ++other;
        }
    EXPECT_GT(white, 30);
    EXPECT_GT(black, 20 * white);
}

TEST_F(DialogWindows, OptionsWindowControlsAndCaptions) {
    OptionsWindow options(&window);
    EXPECT_EQ(options.objectName(), "pnlOptions");
    EXPECT_EQ(options.caption(), "Additional Options");
    const struct {
        const char* name;
        const char* caption;
    } boxes[] = {
        {"chkAutoStartHTTPServerPrgLoad", "Auto start web server when program loads."},
        {"chkDateTimeStamp", "Date/Time Stamp Video"},
        {"chkAutoStartBroadcast", "Auto start video broadcast when program loads."},
        {"chkAutoStartHTTPServer", "Auto start web server when video starts broadcasting."},
    };
    for (const auto& b : boxes) {
        const auto* box = options.findChild<QCheckBox*>(b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(), b.caption);
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_EQ(options.findChild<QLabel*>("lblHTTPServerPort")->text(), "Server HTTP Port:");
    EXPECT_EQ(options.findChild<QLineEdit*>("txtHTTPServerPort")->text(), "80");

    QStringList names = frameNames("Options");
    names << "btnCloseOptionsWindow"
          << "frmFTP"
          << "txtRemoteFTPHost"
          << "txtRemoteFTPPort"
          << "txtFTPLogin"
          << "txtFTPPassword"
          << "txtFTPFileName"
          << "btnFTPConnect"
          << "lblFTPUpload";
    for (const QString& name : names)
        EXPECT_NE(options.findChild<QWidget*>(name), nullptr) << name.toStdString();
    // controls() gives typed pointers, so the echo mode, the group title and the button text can
    // be read without casts.
    EXPECT_EQ(options.controls().txtFTPPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(options.controls().frmFTP->title(), "FTP Config");
    EXPECT_EQ(options.controls().btnFTPConnect->text(), "Connect");
}

TEST_F(DialogWindows, OptionsWindowStartsHiddenAndComesUpCentredInFront) {
    OptionsWindow options(&window);
    MessageWindow msg(&window);
    EXPECT_FALSE(options.isVisible());
    // isHidden is used because the window itself is not shown yet. It means the group stays hidden
    // when the window appears, which the check after showing confirms.
    EXPECT_TRUE(options.controls().frmFTP->isHidden());

    options.ShowOptionsWindow();
    EXPECT_TRUE(options.isVisible());
    EXPECT_FALSE(options.controls().frmFTP->isVisible());
    // Centred by integer halving: (600 - 456) / 2 = 72 and (430 - 189) / 2 = 120, dropping the
    // half pixel.
    EXPECT_EQ(options.geometry(), QRect(72, 120, 456, 189)); // 6840 x 2835 twips, centred
    EXPECT_EQ(window.children().last(), &options);

    clickWithMouse(options.findChild<QWidget*>("btnCloseOptionsWindow"));
    EXPECT_FALSE(options.isVisible());
}

TEST_F(DialogWindows, FTPGroupGrowsThePanelAndHidesAgain) {
    OptionsWindow options(&window);
    options.ShowOptionsWindow();
    QPushButton* toggle = options.controls().btnFTPConfig;
    QGroupBox* group = options.controls().frmFTP;

    toggle->click();
    ASSERT_TRUE(group->isVisible());
    // Opening the group makes the panel taller than its 189-pixel base. The width is unchanged, so
    // x stays 72.
    EXPECT_GT(options.height(), 189);
    // The group lies inside the frame, above the bottom border, and the panel is centred.
    const QWidget* bottom = options.findChild<QWidget*>("imgOptionsBorberBottomStretch");
    // The group ends at or above the top of the bottom border, and that border's last row is the
    // panel's last row, so the frame was laid out again for the new height.
    EXPECT_LE(group->geometry().bottom(), bottom->y());
    EXPECT_EQ(bottom->geometry().bottom(), options.height() - 1);
    EXPECT_EQ(options.x(), 72);
    // y is recentred with the same integer halving, and the bottom must stay within the window's
    // last row, 429.
    EXPECT_EQ(options.y(), (430 - options.height()) / 2);
    EXPECT_LE(options.geometry().bottom(), 429);

    // Closing the group restores the exact first geometry, position and width included, not just
    // the height.
    toggle->click();
    EXPECT_FALSE(group->isVisible());
    EXPECT_EQ(options.geometry(), QRect(72, 120, 456, 189));
}

} // namespace
