// The user's say over the idle stop, and messages without anyone at the screen.
#include "MainWindow.h"
#include "MessageWindow.h"
#include "OptionsWindow.h"

#include "CommunityOnLoopback.h"
#include "FakeDevices.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A settings file without the idle-stop line leaves the box checked. Unchecking updates the
// settings at once, and Unload writes them. A new window on the same folder, once activated, reads
// the box back unchecked.
TEST(IdleStopOption, CheckBoxOnByDefaultAndSaved) {
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("Orvanta WebCam.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kCommunityOnLoopback); // a file from before the idle stop's line
    }
    {
        ovshell::MainWindow form(dir.path(), QStringLiteral(OV_API_LIBRARY),
                            std::make_unique<FakeDevices>());
        const auto* box = form.ui().optionsWindow->findChild<QCheckBox*>("chkIdleStop");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box, form.ui().optionsWindow->controls().chkIdleStop);
        EXPECT_EQ(box->text(), "Stop broadcasting after 10 minutes without keyboard or mouse use");
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(form.settings().idleStop, ov::CheckState::Checked);
        form.ui().optionsWindow->controls().chkIdleStop->setChecked(false);
        EXPECT_EQ(form.settings().idleStop, ov::CheckState::Unchecked);
        form.Unload();
    }
    ovshell::MainWindow again(dir.path(), QStringLiteral(OV_API_LIBRARY),
                         std::make_unique<FakeDevices>());
    again.Activate();
    EXPECT_FALSE(again.ui().optionsWindow->controls().chkIdleStop->isChecked());
}

// The parent is never shown, as when nobody is at the screen. Each message still writes one stderr
// line: the title, a colon, then the text. Line breaks, whether single or several in a row, become
// one space, so "stopped.\r\n\r\nClick X." comes out as "stopped. Click X.".
TEST(HeadlessMessages, EveryMessageAlsoGoesToStandardErrorOnOneLine) {
    QWidget window;
    ovshell::MessageWindow msg(&window);
    testing::internal::CaptureStderr();
    msg.ShowMsgWindow(QStringLiteral("Inactive Timeout"),
                      QStringLiteral("Your WebCam broadcast has been stopped.\r\n\r\nClick X."));
    msg.ShowMsgWindow(QStringLiteral("Community site"), QStringLiteral("one\rtwo\nthree"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Inactive Timeout: Your WebCam broadcast has been stopped. Click X.\n"
              "Community site: one two three\n");
}

} // namespace
