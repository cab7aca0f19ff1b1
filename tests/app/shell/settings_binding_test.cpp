/*
 * Tests that SettingsBinding keeps an ov::Settings value and the controls of the main window and
 * its options window in step. The fixture builds the window's controls, fills both lists with two
 * entries each, and only then makes the binding over the settings. The tests expect four things.
 * After construction the settings hold what the untouched controls show. Show copies every setting
 * into its control and leaves the settings as they were. Each edit of a control updates its
 * setting at once. A list position that the list does not hold is refused.
 */
#include "SettingsBinding.h"

#include "MainWindowUi.h"
#include "OptionsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ov::CheckState;
using ov::Settings;
using ovshell::SettingsBinding;

class SettingsBindingTest : public ::testing::Test {
protected:
    // The lists are filled before the binding exists, so it sees two entries in each: position 1
    // is valid and position 2 is not, which the refusal test relies on.
    SettingsBindingTest() : ui(ovshell::BuildMainWindowUi(window)) {
        ui.cmboBroadcastTo->addItems({"Your WebCam Page", "CommunityCam Page"});
        ui.cmboSource->addItems({"Camera", "Test Pattern"});
        binding = std::make_unique<SettingsBinding>(settings, ui);
    }

    // The options checkboxes and text boxes live in the options window held by ui, not in the main
    // window.
    const ovshell::OptionsControls& options() const { return ui.optionsWindow->controls(); }

    // Members are initialised in declaration order, so window must come before ui, whose
    // initialiser builds the controls into it; binding comes last and refers to settings and ui.
    QWidget window;
    ovshell::MainWindowUi ui;
    Settings settings;
    std::unique_ptr<SettingsBinding> binding;
};

// No Show call here: the expected port "80", one frame, the list's current index and an unchecked
// date stamp can only come from the settings at construction and the controls as built.
TEST_F(SettingsBindingTest, StartsFromWhatTheControlsShow) {
    EXPECT_EQ(settings.httpServerPort, "80");
    EXPECT_EQ(settings.timeLapseFrames, 1);
    EXPECT_EQ(settings.broadcastTo, ui.cmboBroadcastTo->currentIndex());
    EXPECT_EQ(settings.dateTimeStamp, CheckState::Unchecked);
}

// Every field gets a value that differs from the start, so a control left unfilled by Show would
// fail its check; Greyed must appear as Qt::PartiallyChecked, and chkAutoStartHTTPServer, never
// set, stays Unchecked.
TEST_F(SettingsBindingTest, ShowPutsEverySettingIntoItsControl) {
    settings.broadcastTo = 1;
    settings.caption = "Porch";
    settings.source = 1;
    settings.timeLapseFrames = 3.5;
    settings.serverUrl = "http://192.168.1.5:8080";
    settings.viewPassword = "view";
    settings.adminPassword = "admin";
    settings.welcomeMessage = "<b>Hi</b>\nthere";
    settings.autoStartServerAtLoad = CheckState::Checked;
    settings.dateTimeStamp = CheckState::Checked;
    settings.autoStartBroadcast = CheckState::Greyed;
    settings.httpServerPort = "8080";
    settings.communityHost = "community.example";
    settings.ftpHost = "ftp.example";
    settings.ftpPort = "2121";
    settings.ftpLogin = "cam";
    settings.ftpPassword = "pw";
    settings.ftpFileName = "porch";
    // The copy is taken before Show, so the final comparison catches any change-signal of a
    // freshly filled control that writes a different value back into the settings.
    const Settings shown = settings;
    binding->Show();

    EXPECT_EQ(ui.cmboBroadcastTo->currentIndex(), 1);
    EXPECT_EQ(ui.txtVidCaption->text(), "Porch");
    EXPECT_EQ(ui.cmboSource->currentIndex(), 1);
    EXPECT_EQ(ui.txtTimeLapseFrames->text(), "3.5");
    EXPECT_EQ(ui.txtServerURL->text(), "http://192.168.1.5:8080");
    EXPECT_EQ(ui.txtViewPassword->text(), "view");
    EXPECT_EQ(ui.txtAdminPassword->text(), "admin");
    EXPECT_EQ(ui.txtWebCamWelcomeMessage->toPlainText(), "<b>Hi</b>\nthere");
    EXPECT_EQ(options().chkAutoStartHTTPServerPrgLoad->checkState(), Qt::Checked);
    EXPECT_EQ(options().chkDateTimeStamp->checkState(), Qt::Checked);
    EXPECT_EQ(options().chkAutoStartBroadcast->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(options().chkAutoStartHTTPServer->checkState(), Qt::Unchecked);
    EXPECT_EQ(options().txtHTTPServerPort->text(), "8080");
    EXPECT_EQ(options().txtCommunityHost->text(), "community.example");
    EXPECT_EQ(options().txtRemoteFTPHost->text(), "ftp.example");
    EXPECT_EQ(options().txtRemoteFTPPort->text(), "2121");
    EXPECT_EQ(options().txtFTPLogin->text(), "cam");
    EXPECT_EQ(options().txtFTPPassword->text(), "pw");
    EXPECT_EQ(options().txtFTPFileName->text(), "porch");
    // Showing them changed none of them.
    EXPECT_EQ(settings, shown);
}

// The settings are read right after the setters, with no event loop run in between, so the binding
// has to react synchronously to each control's change signal; position -1 (no selection) is stored
// as it stands.
TEST_F(SettingsBindingTest, EveryEditUpdatesTheSettingsAtOnce) {
    ui.txtVidCaption->setText("Garden");
    ui.txtAdminPassword->setText("s3cret");
    ui.txtWebCamWelcomeMessage->setPlainText("Welcome");
    options().chkDateTimeStamp->setChecked(true);
    options().txtRemoteFTPHost->setText("ftp.example");
    ui.cmboBroadcastTo->setCurrentIndex(1);
    ui.cmboSource->setCurrentIndex(-1);
    EXPECT_EQ(settings.caption, "Garden");
    EXPECT_EQ(settings.adminPassword, "s3cret");
    EXPECT_EQ(settings.welcomeMessage, "Welcome");
    EXPECT_EQ(settings.dateTimeStamp, CheckState::Checked);
    EXPECT_EQ(settings.ftpHost, "ftp.example");
    EXPECT_EQ(settings.broadcastTo, 1);
    EXPECT_EQ(settings.source, -1);
}

// Text that does not parse, empty or letters, gives 1; " 7 " shows that surrounding spaces are
// accepted, and "3.5" that fractions are kept.
TEST_F(SettingsBindingTest, TimeLapseTextThatIsNoNumberCountsAsOne) {
    struct Case {
        const char* typed;
        double count;
    };
    // Consecutive cases hold different text, so each setText is a real change that reaches the
    // binding.
    for (const Case& c : {Case{"4", 4}, Case{"3.5", 3.5}, Case{"", 1}, Case{"abc", 1},
                          Case{" 7 ", 7}, Case{"12", 12}}) {
        ui.txtTimeLapseFrames->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(settings.timeLapseFrames, c.count) << c.typed;
    }
}

// A stored position that the list does not hold (a camera unplugged since) is refused: the
// list keeps its choice and the setting follows it, so that it is saved as shown.
TEST_F(SettingsBindingTest, AListPositionTheListDoesNotHoldIsRefused) {
    ui.cmboSource->setCurrentIndex(1);
    settings.source = 2;
    // -1 is not refused: the list clears its selection and the setting stays -1, unlike position
    // 2, which a two-entry list cannot hold.
    settings.broadcastTo = -1;
    binding->Show();
    EXPECT_EQ(ui.cmboSource->currentIndex(), 1);
    EXPECT_EQ(settings.source, 1);
    EXPECT_EQ(ui.cmboBroadcastTo->currentIndex(), -1);
    EXPECT_EQ(settings.broadcastTo, -1);
}

} // namespace
