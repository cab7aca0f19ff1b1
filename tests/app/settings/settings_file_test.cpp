/*
 * Checks the settings pair. WriteSettings saves a line-per-setting file named after folder and
 * title, plus a side file holding the welcome message as RTF; both are owner-only and replaced
 * whole. ReadSettings reads them over a given Settings, so values that are missing or refused keep
 * what was passed in. EncodeSettings and DecodeSettings give the same conversion without files.
 * The tests cover line order, first-start values, restore rules for each kind of value, failed and
 * killed saves, and line breaks inside values.
 */
#include "settings/SettingsFile.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "settings/RtfText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using ov::CheckState;
using ov::QualityChoice;
using ov::Settings;
using ov::SettingsFiles;
using ovtest::ReadAll;
using ovtest::WriteAll;

// Settings a user might have after a run: every setting away from its default.
Settings Changed() {
    Settings s;
    // Window positions are written multiplied by 15: 80 and 40 become 1200 and 600 in the expected
    // file.
    s.windowTop = 80;
    s.windowLeft = 40;
    s.broadcastTo = 1;
    s.caption = QStringLiteral("Porch");
    // Markup, braces, a backslash and a euro sign exercise the escaping in the RTF side file.
    s.welcomeMessage = u"<b>Hi</b> {all}\n\\o/ \u20ac"_qs;
    s.source = 2;
    s.broadcastRate_s = 0.5;
    s.timeLapseFrames = 3.5;
    s.quality = QualityChoice::Low;
    s.previewHidden = false;
    s.captionColor = QStringLiteral("FF8000");
    s.captionColorNumber = 33023;
    s.serverUrl = QStringLiteral("http://192.168.1.5:8080");
    s.viewPassword = QStringLiteral("view");
    // An é and an = in the value exercise the single-byte encoding and the split at the first =.
    s.adminPassword = u"s\u00e9cret=x"_qs;
    s.httpServerPort = QStringLiteral("8080");
    s.autoStartServerAtLoad = CheckState::Checked;
    s.dateTimeStamp = CheckState::Checked;
    s.autoStartBroadcast = CheckState::Greyed;
    s.autoStartServerWithBroadcast = CheckState::Unchecked;
    s.communityHost = QStringLiteral("community.example:8081");
    s.idleStop = CheckState::Unchecked;
    s.ftpHost = QStringLiteral("ftp.example");
    s.ftpPort = QStringLiteral("2121");
    s.ftpLogin = QStringLiteral("cam");
    s.ftpPassword = QStringLiteral("pw");
    s.ftpFileName = QStringLiteral("porch");
    s.ftpPassive = CheckState::Unchecked;
    s.ftpEncrypt = CheckState::Checked;
    s.ftpTrustedCertificates = QStringLiteral("ftp.example=0a1b;other.example=ff");
    return s;
}

class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsFiles files{dir.path(), QStringLiteral("Orvanta WebCam")};

    QString SettingsPath() const { return dir.filePath("Orvanta WebCam.ini"); }
    QString WelcomePath() const {
        return dir.filePath("Orvanta WebCam_txtWebCamWelcomeMessage.ini");
    }
};

TEST_F(SettingsFile, FilePathsFollowFolderAndTitle) {
    EXPECT_EQ(ov::SettingsFilePath(files), SettingsPath());
    // A trailing slash on the folder does not give a doubled separator.
    EXPECT_EQ(ov::SettingsFilePath({"/opt/ov/", "T"}), "/opt/ov/T.ini");
    EXPECT_EQ(ov::WelcomeMessageFilePath(files), WelcomePath());
}

TEST_F(SettingsFile, SavesWindowLinesThenEverySettingInKeyOrder) {
    ov::WriteSettings(files, Changed());
    // The window lines use spaces around =, the other lines none; the keys follow the fixed order
    // shown here.
    EXPECT_EQ(ReadAll(SettingsPath()),
              QByteArray("Form1-Form.Top = 1200\r\n"
                         "Form1-Form.Left = 600\r\n"
                         "Form1.cmboBroadcastTo=1\r\n"
                         "Form1.txtVidCaption=Porch\r\n"
                         "Form1.cmboSource=2\r\n"
                         "Form1.txtBroadcastRate=0.5\r\n"
                         "Form1.txtTimeLapseFrames=3.5\r\n"
                         "Form1.txtServerURL=http://192.168.1.5:8080\r\n"
                         "Form1.txtViewPassword=view\r\n"
                         "Form1.txtAdminPassword=s\xe9"
                         "cret=x\r\n"
                         "Form1.txtCaptionColor=FF8000\r\n"
                         "Form1.txtCaptionColor2=33023\r\n"
                         "Form1.txtVidQuality=Hi\r\n"
                         "Form1.txtPreviewOnOff=False\r\n"
                         "Form1.chkAutoStartHTTPServerPrgLoad=1\r\n"
                         "Form1.chkDateTimeStamp=1\r\n"
                         "Form1.chkAutoStartBroadcast=2\r\n"
                         "Form1.chkAutoStartHTTPServer=0\r\n"
                         "Form1.txtHTTPServerPort=8080\r\n"
                         "Form1.txtCommunityHost=community.example:8081\r\n"
                         "Form1.txtRemoteFTPHost=ftp.example\r\n"
                         "Form1.txtRemoteFTPPort=2121\r\n"
                         "Form1.txtFTPLogin=cam\r\n"
                         "Form1.txtFTPPassword=pw\r\n"
                         "Form1.txtFTPFileName=porch\r\n"
                         "Form1.chkIdleStop=0\r\n"
                         "Form1.chkFTPPassive=0\r\n"
                         "Form1.chkFTPEncrypt=1\r\n"
                         "Form1.txtFTPTrustedCertificates=ftp.example=0a1b;other.example=ff\r\n"));
    // The welcome message goes only to the side file, as RTF, and reads back unchanged.
    const QByteArray side = ReadAll(WelcomePath());
    EXPECT_TRUE(side.startsWith("{\\rtf1\\ansi")) << side.toStdString();
    EXPECT_EQ(ov::PlainTextFromRtf(side), Changed().welcomeMessage);
    // Exactly the two files remain, so the save leaves no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Orvanta WebCam.ini", "Orvanta WebCam_txtWebCamWelcomeMessage.ini"}));
}

TEST_F(SettingsFile, FirstStartDefaultsAreWrittenAsEmptyOrZero) {
    const QByteArray text = ov::EncodeSettings(Settings{});
    // First-start values: an unset choice writes -1, unset numbers and texts write nothing after
    // =, and the server port starts at 80.
    for (const char* line : {"\r\nForm1.cmboBroadcastTo=-1\r\n", "\r\nForm1.txtBroadcastRate=\r\n",
                             "\r\nForm1.txtTimeLapseFrames=1\r\n",
                             "\r\nForm1.txtCaptionColor2=\r\n", "\r\nForm1.txtVidQuality=\r\n",
                             "\r\nForm1.txtPreviewOnOff=\r\n", "\r\nForm1.chkDateTimeStamp=0\r\n",
                             "\r\nForm1.txtHTTPServerPort=80\r\n", "\r\nForm1.chkIdleStop=1\r\n"})
        EXPECT_TRUE(text.contains(line)) << line;
}

// Files saved before the idle stop could be switched off lack its line: it stays on.
TEST_F(SettingsFile, IdleStopStaysOnWithoutItsLine) {
    EXPECT_EQ(ov::DecodeSettings("Form1.txtFTPFileName=porch\r\n", Settings{}).idleStop,
              CheckState::Checked);
    EXPECT_EQ(ov::DecodeSettings("Form1.chkIdleStop=0\r\n", Settings{}).idleStop,
              CheckState::Unchecked);
}

TEST_F(SettingsFile, RoundTripRestoresEverySetting) {
    ov::WriteSettings(files, Changed());
    // Every field of Changed must survive the write and the read, side file included.
    EXPECT_EQ(ov::ReadSettings(files, Settings{}), Changed());
}

TEST_F(SettingsFile, SavedFilesAreForTheOwnerOnlyEvenOverOpenOnes) {
    WriteAll(SettingsPath(), "old");
    WriteAll(WelcomePath(), "old");
    // The old files have open modes, and the save must not carry those modes over.
    chmod(QFile::encodeName(SettingsPath()).constData(), 0644);
    chmod(QFile::encodeName(WelcomePath()).constData(), 0666);
    ov::WriteSettings(files, Settings{});
    for (const QString& path : {SettingsPath(), WelcomePath()}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path.toStdString();
    }
}

TEST_F(SettingsFile, FailedSaveKeepsOldFilesWhole) {
    ov::WriteSettings(files, Changed());
    const QByteArray oldSettings = ReadAll(SettingsPath());
    const QByteArray oldWelcome = ReadAll(WelcomePath());
    const QStringList oldEntries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    Settings longer;
    // A 4000-character caption makes the new settings file longer than the old one, so under a
    // limit equal to the old size its write must fail.
    longer.caption = QString(4000, u'x');
    {
        // The new settings file is longer than this: its write fails half-way.
        FileSizeLimit limit(static_cast<rlim_t>(oldSettings.size()));
        EXPECT_THROW(ov::WriteSettings(files, longer), std::runtime_error);
    }
    // Both old files and the folder listing stay exactly as they were, and reading still gives the
    // port from the first save.
    EXPECT_EQ(ReadAll(SettingsPath()), oldSettings);
    EXPECT_EQ(ReadAll(WelcomePath()), oldWelcome);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), oldEntries);
    EXPECT_EQ(ov::ReadSettings(files, Settings{}).httpServerPort, "8080");
}

TEST_F(SettingsFile, LineBreaksInValuesCannotAddLines) {
    Settings s;
    s.caption = QStringLiteral("x\r\nForm1.txtAdminPassword=taken\nForm1.chkDateTimeStamp=1");
    s.adminPassword = QStringLiteral("mine");
    ov::WriteSettings(files, s);
    // Each CR and each LF in a value becomes a space, so the caption stays on one line: \r\n gives
    // two spaces and the lone \n gives one.
    EXPECT_TRUE(ReadAll(SettingsPath())
                    .contains("\r\nForm1.txtVidCaption=x  Form1.txtAdminPassword=taken "
                              "Form1.chkDateTimeStamp=1\r\n"));

    const Settings restored = ov::ReadSettings(files, Settings{});
    // The injected text stayed inside the caption, so the password and the stamp keep their own
    // values.
    EXPECT_EQ(restored.adminPassword, "mine");
    EXPECT_EQ(restored.dateTimeStamp, CheckState::Unchecked);
}

// Restore rules: each case reads one settings file over the first-start settings, with a
// welcome-message side file in the folder.
struct RestoreCase {
    const char* name;
    // An empty optional writes no settings file. An empty QByteArray writes an empty one, which
    // restores nothing either, side file included.
    std::optional<QByteArray> settings; // no settings file when empty
    std::function<void(const Settings&)> check;
};

const QString kSideText = QStringLiteral("from the side file");

// Start-up values differ from Settings{} in the welcome message and the window position, so a
// restore can be told apart from a default.
Settings StartUp() {
    Settings s;
    s.welcomeMessage = QStringLiteral("start-up welcome");
    s.windowTop = 20;
    s.windowLeft = 10;
    return s;
}

class RestoreRules : public SettingsFile, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreRules, Apply) {
    // Each case gets the same RTF side file, so a change in the welcome message shows that the
    // side file was read.
    WriteAll(WelcomePath(), ov::RtfFromPlainText(kSideText));
    if (GetParam().settings)
        WriteAll(SettingsPath(), *GetParam().settings);
    GetParam().check(ov::ReadSettings(files, StartUp()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRules,
    ::testing::Values(
        RestoreCase{"MissingFileChangesNothing", std::nullopt,
                    [](const Settings& s) { EXPECT_EQ(s, StartUp()); }},
        RestoreCase{"EmptyFileRestoresNothingNotEvenRichText", QByteArray(),
                    [](const Settings& s) { EXPECT_EQ(s, StartUp()); }},
        RestoreCase{"NegativePositionBecomesZero",
                    "Form1-Form.Top = -300\r\nForm1-Form.Left = 450\r\n",
                    [](const Settings& s) {
                        // -300 is clamped to 0, and 450 divided by 15 gives 30.
                        EXPECT_EQ(s.windowTop, 0);
                        EXPECT_EQ(s.windowLeft, 30);
                    }},
        RestoreCase{"PositionThatIsNoNumberIsSkipped",
                    "Form1-Form.Top = high\r\nForm1-Form.Left = 150\r\n",
                    [](const Settings& s) {
                        // A Top that is no number leaves the start-up 20.
                        EXPECT_EQ(s.windowTop, 20);
                        EXPECT_EQ(s.windowLeft, 10);
                    }},
        RestoreCase{"IndexMinusOneClearsTheChoice", "Form1.cmboBroadcastTo=-1\r\n",
                    [](const Settings& s) { EXPECT_EQ(s.broadcastTo, -1); }},
        RestoreCase{"IndexRefusesOtherValues",
                    "Form1.cmboBroadcastTo=1\r\nForm1.cmboBroadcastTo=-2\r\n"
                    "Form1.cmboBroadcastTo=one\r\nForm1.cmboBroadcastTo=\r\n",
                    [](const Settings& s) { EXPECT_EQ(s.broadcastTo, 1); }},
        RestoreCase{"ValueWithEqualsIsRestoredWhole", "Form1.txtAdminPassword=a=b==c \r\n",
                    [](const Settings& s) { EXPECT_EQ(s.adminPassword, "a=b==c "); }},
        RestoreCase{"SettingsWithoutAControlAreRestored",
                    "Form1.txtCaptionColor=00FF00\r\nForm1.txtCaptionColor2=65280\r\n"
                    "Form1.txtVidQuality=Low\r\nForm1.txtPreviewOnOff=True\r\n",
                    [](const Settings& s) {
                        EXPECT_EQ(s.captionColor, "00FF00");
                        EXPECT_EQ(s.captionColorNumber, 65280);
                        EXPECT_EQ(s.quality, QualityChoice::High);
                        EXPECT_EQ(s.previewHidden, true);
                    }},
        RestoreCase{"RichTextComesFromSideFileWhateverTheKeys", "Some.other=1\r\n",
                    [](const Settings& s) {
                        // Any non-empty settings file, even one with no known key, lets the side
                        // file set the welcome message; the port keeps the start-up 80.
                        EXPECT_EQ(s.welcomeMessage, kSideText);
                        EXPECT_EQ(s.httpServerPort, "80");
                    }},
        RestoreCase{"UnknownKeysAreIgnored",
                    "Form1.txtUnknown=1\r\nForm2.txtHTTPServerPort=99\r\n"
                    "form1.txtHTTPServerPort=77\r\nForm1.txtHTTPServerPort =66\r\n"
                    "Form1.optionsWindow=1\r\nForm1.lblVersion=x\r\n"
                    "Form1.txtWebCamWelcomeMessage=x\r\n",
                    [](const Settings& s) {
                        // All seven lines are ignored. Keys must match exactly, in case and with
                        // no space before =, and the welcome message is not taken from the main
                        // file.
                        EXPECT_EQ(s.httpServerPort, "80");
                        EXPECT_EQ(s.welcomeMessage, kSideText);
                    }},
        RestoreCase{"LastLineOfDuplicatedKeyWins",
                    "Form1.txtHTTPServerPort=81\r\nForm1.txtHTTPServerPort=82\r\n",
                    [](const Settings& s) { EXPECT_EQ(s.httpServerPort, "82"); }},
        RestoreCase{"LinesWithoutEqualsAreSkipped",
                    "Form1.txtHTTPServerPort\r\n\r\nForm1.txtVidCaption=x\r\n",
                    [](const Settings& s) {
                        // A line without = and a blank line are skipped without stopping the lines
                        // after them.
                        EXPECT_EQ(s.httpServerPort, "80");
                        EXPECT_EQ(s.caption, "x");
                    }},
        RestoreCase{"BareLineFeedsAndMissingLastLineEnd",
                    "Form1.txtHTTPServerPort=81\nForm1.txtVidCaption=caf\xe9",
                    [](const Settings& s) {
                        // A bare LF also ends a line, an unterminated last line is still read, and
                        // the byte 0xE9 reads as é.
                        EXPECT_EQ(s.httpServerPort, "81");
                        EXPECT_EQ(s.caption, u"caf\u00e9"_qs);
                    }},
        RestoreCase{"CheckBoxValues",
                    "Form1.chkDateTimeStamp=1\r\nForm1.chkAutoStartBroadcast=2\r\n"
                    "Form1.chkAutoStartHTTPServer=1\r\nForm1.chkAutoStartHTTPServer=7\r\n"
                    "Form1.chkAutoStartHTTPServer=True\r\n",
                    [](const Settings& s) {
                        // 1 reads as Checked and 2 as Greyed. For the server key, 7 and True are
                        // refused, so the earlier 1 stays.
                        EXPECT_EQ(s.dateTimeStamp, CheckState::Checked);
                        EXPECT_EQ(s.autoStartBroadcast, CheckState::Greyed);
                        EXPECT_EQ(s.autoStartServerWithBroadcast, CheckState::Checked);
                    }},
        RestoreCase{"NumbersThatAreNoNumbersAreSkipped",
                    "Form1.txtBroadcastRate=fast\r\nForm1.txtTimeLapseFrames=nan\r\n"
                    "Form1.txtCaptionColor2=white\r\n",
                    [](const Settings& s) {
                        // Refused numbers leave the start-up values: no rate, one frame and no
                        // colour number; nan is refused too.
                        EXPECT_FALSE(s.broadcastRate_s);
                        EXPECT_EQ(s.timeLapseFrames, 1);
                        EXPECT_FALSE(s.captionColorNumber);
                    }},
        RestoreCase{"NumbersKeepTheirFraction",
                    "Form1.txtBroadcastRate= 2.5\r\nForm1.txtTimeLapseFrames=3.5\r\n",
                    [](const Settings& s) {
                        // A leading space before a number is accepted, and fractions are kept.
                        EXPECT_EQ(s.broadcastRate_s, 2.5);
                        EXPECT_EQ(s.timeLapseFrames, 3.5);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, RichTextKeepsStartUpTextWithoutSideFile) {
    WriteAll(SettingsPath(), "Form1.txtHTTPServerPort=81\r\n");
    const Settings s = ov::ReadSettings(files, StartUp());
    EXPECT_EQ(s.httpServerPort, "81");
    // Without a side file the welcome message keeps its start-up text, while the main file is
    // still read.
    EXPECT_EQ(s.welcomeMessage, "start-up welcome");
}

TEST_F(SettingsFile, PlainTextSideFileIsAccepted) {
    WriteAll(SettingsPath(), "Form1.txtHTTPServerPort=81\r\n");
    WriteAll(WelcomePath(), "<h1>Hello</h1>\r\nfrom a text editor {really}\r\n");
    // A side file that is not RTF is taken as plain text: CR LF becomes LF and the braces stay.
    EXPECT_EQ(ov::ReadSettings(files, StartUp()).welcomeMessage,
              "<h1>Hello</h1>\nfrom a text editor {really}\n");
}

// A save killed at any moment: the next reader finds both files from one save and nothing else
// in the folder.
TEST_F(SettingsFile, SaveKilledAtAnyMomentLeavesOnePairAndNoLeftovers) {
    Settings first;
    first.caption = first.welcomeMessage = QStringLiteral("save 0");
    ov::WriteSettings(files, first);
    const QStringList pair{"Orvanta WebCam.ini", "Orvanta WebCam_txtWebCamWelcomeMessage.ini"};

    // A fixed seed makes the kill moments repeat from run to run.
    std::mt19937 random(20261213);
    int interrupted = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess saver;
        // The program named by OV_SETTINGS_SAVE_LOOP is started on this folder and killed after a
        // random wait of up to 30 ms, counted in microseconds.
        saver.start(QStringLiteral(OV_SETTINGS_SAVE_LOOP), {dir.path()});
        ASSERT_TRUE(saver.waitForStarted(5000));
        QThread::usleep(std::uniform_int_distribution<int>(0, 30000)(random));
        saver.kill();
        ASSERT_TRUE(saver.waitForFinished(5000));
        // A listing other than the pair right after the kill marks a round where the kill hit a
        // save.
        if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name) != pair)
            ++interrupted;

        // Reading must then find a caption and welcome message from the same save, and the listing
        // must be back to the pair. The read is therefore expected to settle whatever the kill
        // left.
        const Settings read = ov::ReadSettings(files, Settings{});
        EXPECT_TRUE(read.caption.startsWith(QStringLiteral("save "))) << round;
        EXPECT_EQ(read.caption, read.welcomeMessage) << "round " << round;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), pair)
            << "round " << round;
    }
    // The kills did land in the middle of saves, where the leftovers come from.
    EXPECT_GT(interrupted, 0);
}

} // namespace
