/*
 * Tests for how window settings are saved and loaded. SaveFormSettings writes one CRLF text file
 * of window-position lines and "Window.control=value" lines, plus one RTF side file per rich-text
 * control. LoadFormSettings reads them back into widgets matched by window and object name.
 * TestForm builds a window with controls of kinds that are kept and kinds that are not, and the
 * ConfigIni fixture supplies a fresh temporary folder with its SettingsFiles. The tests check file
 * naming, line order, file modes, failure handling, line-break flattening, round trips, several
 * windows, and a table of restore rules.
 */
#include "ConfigINI.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "settings/RtfText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using ovshell::LoadFormSettings;
using ovshell::RichTextFilePath;
using ovshell::SaveFormSettings;
using ovshell::SettingsFilePath;
using ovshell::SettingsFiles;
using ovtest::ReadAll;
using ovtest::WriteAll;

// Start-up text of the rich-text control. Finding it unchanged after a load shows that no side
// file was applied.
const QString kWelcomeAtStartUp = QStringLiteral("start-up welcome");

// Settings keys are built from object names, so every kept control needs one. The parent owns the
// widget, so it is deleted along with the window.
template <typename T> T* Named(QWidget* parent, const char* name) {
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A window shaped like the program's: kept kinds at the top level and inside a panel, controls
// that are never kept, and two option buttons of one control array.
struct TestForm {
    // Owns the top-level window. Every pointer below is a child that this window deletes, so they
    // are valid only while it lives.
    std::unique_ptr<QWidget> form;
    QLineEdit* port;
    QLineEdit* captionColor;
    QCheckBox* stamp;
    QCheckBox* autoStart;
    QCheckBox* autoServer;
    QLineEdit* password;
    QLineEdit* caption;
    QRadioButton* camera;
    QRadioButton* pattern;
    QPlainTextEdit* notes;
    QComboBox* broadcastTo;
    QTextEdit* welcome;
    QLineEdit* unnamed;
    QSpinBox* frames;

    // The window name is the prefix of every key, as in "Form1.txtHTTPServerPort". These start-up
    // values are exactly what ExpectStartUpValues checks.
    explicit TestForm(const char* name = "Form1") : form(std::make_unique<QWidget>()) {
        QWidget* window = form.get();
        window->setObjectName(QString::fromLatin1(name));
        window->move(10, 20);
        port = Named<QLineEdit>(window, "txtHTTPServerPort");
        port->setText("80");
        captionColor = Named<QLineEdit>(window, "txtCaptionColor");
        // A hidden control is still saved and restored, as HiddenTextIsRestored shows.
        captionColor->setVisible(false);
        // Controls inside this panel are still keyed by the window name, with no panel part, and
        // the panel itself gets no line.
        auto* panel = Named<QWidget>(window, "pnlOptions");
        stamp = Named<QCheckBox>(panel, "chkDateTimeStamp");
        autoStart = Named<QCheckBox>(panel, "chkAutoStartBroadcast");
        // Tristate lets PartiallyChecked be saved as 2.
        autoStart->setTristate(true);
        autoServer = Named<QCheckBox>(panel, "chkAutoStartHTTPServer");
        password = Named<QLineEdit>(panel, "txtAdminPassword");
        password->setEchoMode(QLineEdit::Password);
        caption = Named<QLineEdit>(window, "txtVidCaption");
        // Both option buttons share one object name. Their keys add the caption, as in
        // "Form1.optSource.Camera". Because they are siblings, checking one clears the other.
        camera = Named<QRadioButton>(window, "optSource");
        camera->setText("Camera");
        camera->setChecked(true);
        pattern = Named<QRadioButton>(window, "optSource");
        pattern->setText("Test pattern");
        // Multi-line plain text is not a kept kind.
        notes = Named<QPlainTextEdit>(window, "txtNotes");
        notes->setPlainText("start-up notes");
        broadcastTo = Named<QComboBox>(window, "cmboBroadcastTo");
        broadcastTo->addItems({"Your WebCam Page", "CommunityCam Page"});
        welcome = Named<QTextEdit>(window, "txtWebCamWelcomeMessage");
        welcome->setPlainText(kWelcomeAtStartUp);
        // Has no object name, so it has no key and is never kept.
        unnamed = new QLineEdit("unnamed", window);
        // A spin box is not a kept kind. Its inner line edit, qt_spinbox_lineedit, is ignored as
        // well.
        frames = Named<QSpinBox>(window, "spnFrames");
        Named<QLabel>(window, "lblVersion")->setText("v1.2.53");
    }

    // What the user might have changed during a run.
    void Change() {
        // Every value here differs from its start-up value, so a round trip can tell restored
        // values from untouched ones. The é and the '=' test the byte encoding and splitting on
        // '=', and the braces, backslash and euro sign test RTF escaping.
        form->move(40, 80);
        port->setText("8080");
        captionColor->setText("FF8000");
        stamp->setChecked(true);
        autoStart->setCheckState(Qt::PartiallyChecked);
        password->setText(u"s\u00e9cret=x"_qs);
        caption->clear();
        pattern->setChecked(true);
        notes->setPlainText("changed notes");
        broadcastTo->setCurrentIndex(1);
        welcome->setPlainText(u"<b>Hi</b> {all}\n\\o/ \u20ac"_qs);
        unnamed->setText("changed");
        frames->setValue(7);
    }

    // Used by restore cases that must leave the window exactly as it was built.
    void ExpectStartUpValues() const {
        EXPECT_EQ(form->pos(), QPoint(10, 20));
        EXPECT_EQ(port->text(), "80");
        EXPECT_EQ(captionColor->text(), "");
        EXPECT_EQ(stamp->checkState(), Qt::Unchecked);
        EXPECT_EQ(autoStart->checkState(), Qt::Unchecked);
        EXPECT_EQ(autoServer->checkState(), Qt::Unchecked);
        EXPECT_EQ(password->text(), "");
        EXPECT_EQ(caption->text(), "");
        EXPECT_TRUE(camera->isChecked());
        EXPECT_FALSE(pattern->isChecked());
        EXPECT_EQ(notes->toPlainText(), "start-up notes");
        EXPECT_EQ(broadcastTo->currentIndex(), 0);
        EXPECT_EQ(welcome->toPlainText(), kWelcomeAtStartUp);
        EXPECT_EQ(unnamed->text(), "unnamed");
        EXPECT_EQ(frames->value(), 0);
    }

    QList<QWidget*> Forms() const { return {form.get()}; }
};

class ConfigIni : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so dir.path() is already valid when this member is initialised.
    SettingsFiles files{dir.path(), QStringLiteral("Orvanta WebCam")};

    QString SettingsPath() const { return dir.filePath("Orvanta WebCam.ini"); }
    // The side file is named from the title, an underscore, the control name and ".ini".
    QString WelcomePath() const {
        return dir.filePath("Orvanta WebCam_txtWebCamWelcomeMessage.ini");
    }
};

TEST_F(ConfigIni, FilePathsFollowFolderAndTitle) {
    EXPECT_EQ(SettingsFilePath(files), SettingsPath());
    // A folder that ends in a slash is joined without adding another one.
    EXPECT_EQ(SettingsFilePath({"/opt/ov/", "T"}), "/opt/ov/T.ini");
    EXPECT_EQ(RichTextFilePath(files, "txtWebCamWelcomeMessage"), WelcomePath());
}

TEST_F(ConfigIni, SavesWindowLinesThenControlLinesInCreationOrder) {
    TestForm form;
    form.Change();
    SaveFormSettings(form.Forms(), files);

    // Window lines have spaces around '=', and their values are 15 times the pixel position: y 80
    // gives Top 1200, x 40 gives Left 600. The é is written as the single byte E9, not as UTF-8.
    // Check states are written as 0, 1 and 2, and each option button writes True or False under
    // its caption.
    EXPECT_EQ(ReadAll(SettingsPath()), QByteArray("Form1-Form.Top = 1200\r\n"
                                                  "Form1-Form.Left = 600\r\n"
                                                  "Form1.txtHTTPServerPort=8080\r\n"
                                                  "Form1.txtCaptionColor=FF8000\r\n"
                                                  "Form1.chkDateTimeStamp=1\r\n"
                                                  "Form1.chkAutoStartBroadcast=2\r\n"
                                                  "Form1.chkAutoStartHTTPServer=0\r\n"
                                                  "Form1.txtAdminPassword=s\xe9"
                                                  "cret=x\r\n"
                                                  "Form1.txtVidCaption=\r\n"
                                                  "Form1.optSource.Camera=False\r\n"
                                                  "Form1.optSource.Test pattern=True\r\n"
                                                  "Form1.cmboBroadcastTo=1\r\n"));
    const QByteArray side = ReadAll(WelcomePath());
    // The side file holds RTF. Converting it back must give the control's plain text exactly.
    EXPECT_TRUE(side.startsWith("{\\rtf1\\ansi")) << side.toStdString();
    EXPECT_EQ(ov::PlainTextFromRtf(side), form.welcome->toPlainText());
    // Exactly two files remain, so no temporary or extra file is left after saving.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Orvanta WebCam.ini", "Orvanta WebCam_txtWebCamWelcomeMessage.ini"}));
}

// Pre-existing files with wider modes must still end up as 0600, so an old file's mode is not
// carried over.
TEST_F(ConfigIni, SavedFilesAreForTheOwnerOnlyEvenOverOpenOnes) {
    WriteAll(SettingsPath(), "old");
    WriteAll(WelcomePath(), "old");
    chmod(QFile::encodeName(SettingsPath()).constData(), 0644);
    chmod(QFile::encodeName(WelcomePath()).constData(), 0666);
    TestForm form;
    SaveFormSettings(form.Forms(), files);
    for (const QString& path : {SettingsPath(), WelcomePath()}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &info), 0);
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << path.toStdString();
    }
}

TEST_F(ConfigIni, FailedSaveKeepsOldFilesWhole) {
    TestForm old;
    old.Change();
    SaveFormSettings(old.Forms(), files);
    const QByteArray oldSettings = ReadAll(SettingsPath());
    const QByteArray oldWelcome = ReadAll(WelcomePath());
    const QStringList oldEntries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    TestForm form;
    // A 4000-character caption makes the new settings file longer than the old one.
    form.caption->setText(QString(4000, u'x'));
    {
        // The new settings file is longer than this: its write fails half-way.
        FileSizeLimit limit(static_cast<rlim_t>(oldSettings.size()));
        // Inside this scope, file size is capped at the old file's length. SaveFormSettings must
        // report the failure by throwing runtime_error.
        EXPECT_THROW(SaveFormSettings(form.Forms(), files), std::runtime_error);
    }
    EXPECT_EQ(ReadAll(SettingsPath()), oldSettings);
    // The welcome text differs between the two forms, so an unchanged side file shows it is not
    // replaced when the settings write fails.
    EXPECT_EQ(ReadAll(WelcomePath()), oldWelcome);
    // No partly written or temporary entry may remain after the failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), oldEntries);

    TestForm restored;
    LoadFormSettings(restored.Forms(), files);
    EXPECT_EQ(restored.port->text(), "8080");
}

TEST_F(ConfigIni, LineBreaksInValuesCannotAddLines) {
    TestForm form;
    // Each CR and each LF becomes one space. So "\r\n" turns into two spaces and "\n" into one,
    // keeping the injected keys inside the caption's own line.
    form.caption->setText("x\r\nForm1.txtAdminPassword=taken\nForm1.chkDateTimeStamp=1");
    form.password->setText("mine");
    SaveFormSettings(form.Forms(), files);
    EXPECT_TRUE(ReadAll(SettingsPath())
                    .contains("\r\nForm1.txtVidCaption=x  Form1.txtAdminPassword=taken "
                              "Form1.chkDateTimeStamp=1\r\n"));

    TestForm restored;
    LoadFormSettings(restored.Forms(), files);
    // The injected text must not override the real password line or set the check box.
    EXPECT_EQ(restored.password->text(), "mine");
    EXPECT_EQ(restored.stamp->checkState(), Qt::Unchecked);
}

TEST_F(ConfigIni, RoundTripRestoresEveryKeptKind) {
    TestForm saved;
    saved.Change();
    SaveFormSettings(saved.Forms(), files);

    TestForm form;
    LoadFormSettings(form.Forms(), files);
    EXPECT_EQ(form.form->pos(), QPoint(40, 80));
    EXPECT_EQ(form.port->text(), "8080");
    EXPECT_EQ(form.captionColor->text(), "FF8000");
    EXPECT_EQ(form.stamp->checkState(), Qt::Checked);
    EXPECT_EQ(form.autoStart->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(form.autoServer->checkState(), Qt::Unchecked);
    EXPECT_EQ(form.password->text(), u"s\u00e9cret=x"_qs);
    EXPECT_EQ(form.caption->text(), "");
    EXPECT_FALSE(form.camera->isChecked());
    EXPECT_TRUE(form.pattern->isChecked());
    EXPECT_EQ(form.broadcastTo->currentIndex(), 1);
    // The welcome text comes back through the RTF side file.
    EXPECT_EQ(form.welcome->toPlainText(), saved.welcome->toPlainText());
    // Not kept: multi-line text, unnamed controls, kinds outside the list.
    EXPECT_EQ(form.notes->toPlainText(), "start-up notes");
    EXPECT_EQ(form.unnamed->text(), "unnamed");
    EXPECT_EQ(form.frames->value(), 0);
}

TEST_F(ConfigIni, EachWindowKeepsItsOwnPositionAndControls) {
    TestForm first("Form1");
    TestForm second("frmOptions");
    first.form->move(100, 200);
    second.form->move(300, 400);
    second.port->setText("8081");
    const QList<QWidget*> forms{first.form.get(), second.form.get()};
    SaveFormSettings(forms, files);
    const QByteArray text = ReadAll(SettingsPath());
    // 100,200 gives Top 3000 and Left 1500; 300,400 gives Top 6000 and Left 4500.
    EXPECT_TRUE(text.startsWith("Form1-Form.Top = 3000\r\nForm1-Form.Left = 1500\r\n"));
    // Windows are written in list order, each with its window lines followed by its own control
    // lines.
    EXPECT_TRUE(text.contains("Form1.cmboBroadcastTo=0\r\n"
                              "frmOptions-Form.Top = 6000\r\nfrmOptions-Form.Left = 4500\r\n"));

    TestForm firstAgain("Form1");
    TestForm secondAgain("frmOptions");
    LoadFormSettings({firstAgain.form.get(), secondAgain.form.get()}, files);
    EXPECT_EQ(firstAgain.form->pos(), QPoint(100, 200));
    EXPECT_EQ(secondAgain.form->pos(), QPoint(300, 400));
    // Each window reads only keys with its own name, so the second window's port does not leak
    // into the first.
    EXPECT_EQ(firstAgain.port->text(), "80");
    EXPECT_EQ(secondAgain.port->text(), "8081");
}

// Restore rules: each case loads one settings file into a window at its start-up values, with a
// welcome-message side file in the folder.
struct RestoreCase {
    const char* name;
    // std::nullopt writes no file at all, while an empty QByteArray writes a zero-length file. The
    // two are tested as separate cases.
    std::optional<QByteArray> settings; // no settings file when empty
    std::function<void(const TestForm&)> check;
};

// Runs every RestoreCase with the ConfigIni folder and file names.
class RestoreRules : public ConfigIni, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreRules, Apply) {
    // The side file is written first in every case, so each case shows whether loading applies it.
    WriteAll(WelcomePath(), ov::RtfFromPlainText(u"from the side file"_qs));
    if (GetParam().settings)
        WriteAll(SettingsPath(), *GetParam().settings);
    TestForm form;
    LoadFormSettings(form.Forms(), files);
    GetParam().check(form);
}

// Must match the text written to the side file in Apply.
const QString kSideText = QStringLiteral("from the side file");

// In NegativePosition, Top -300 / 15 = -20 is raised to 0 and Left 450 / 15 = 30, giving (30, 0).
// A Top that is not a number leaves y at 20. The combo has two items, so only -1, 0 and 1 are
// taken, and refused values leave the earlier valid line's 1 in place. A value is split at the
// first '=' only, and its trailing space is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreRules,
    ::testing::Values(
        RestoreCase{"MissingFileChangesNothing", std::nullopt,
                    [](const TestForm& f) { f.ExpectStartUpValues(); }},
        RestoreCase{"EmptyFileRestoresNothingNotEvenRichText", QByteArray(),
                    [](const TestForm& f) { f.ExpectStartUpValues(); }},
        RestoreCase{"NegativePositionBecomesZero",
                    "Form1-Form.Top = -300\r\nForm1-Form.Left = 450\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.form->pos(), QPoint(30, 0)); }},
        RestoreCase{"PositionThatIsNoNumberIsSkipped",
                    "Form1-Form.Top = high\r\nForm1-Form.Left = 150\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.form->pos(), QPoint(10, 20)); }},
        RestoreCase{"ComboIndexEqualToCountIsRefused", "Form1.cmboBroadcastTo=2\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.broadcastTo->currentIndex(), 0); }},
        RestoreCase{"ComboIndexBelowCountIsApplied", "Form1.cmboBroadcastTo=1\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.broadcastTo->currentIndex(), 1); }},
        RestoreCase{"ComboMinusOneClearsSelection", "Form1.cmboBroadcastTo=-1\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.broadcastTo->currentIndex(), -1); }},
        RestoreCase{"ComboRefusesOtherValues",
                    "Form1.cmboBroadcastTo=1\r\nForm1.cmboBroadcastTo=-2\r\n"
                    "Form1.cmboBroadcastTo=one\r\nForm1.cmboBroadcastTo=\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.broadcastTo->currentIndex(), 1); }},
        RestoreCase{"ValueWithEqualsIsRestoredWhole", "Form1.txtAdminPassword=a=b==c \r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.password->text(), "a=b==c "); }},
        RestoreCase{"HiddenTextIsRestored", "Form1.txtCaptionColor=00FF00\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.captionColor->text(), "00FF00"); }},
        RestoreCase{"MultiLineTextKeepsStartUpText", "Form1.txtNotes=changed\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.notes->toPlainText(), "start-up notes"); }},
        RestoreCase{"RichTextComesFromSideFileWhateverTheKeys", "Some.other=1\r\n",
                    [](const TestForm& f) {
                        // Any non-empty settings file, even one with no matching keys, loads the
                        // side file.
                        EXPECT_EQ(f.welcome->toPlainText(), kSideText);
                        EXPECT_EQ(f.port->text(), "80");
                    }},
        RestoreCase{"UnknownKeysAreIgnored",
                    "Form1.txtUnknown=1\r\nForm2.txtHTTPServerPort=99\r\n"
                    "form1.txtHTTPServerPort=77\r\nForm1.txtHTTPServerPort =66\r\n"
                    "Form1.pnlOptions=1\r\nForm1.lblVersion=x\r\nForm1.spnFrames=5\r\n"
                    "Form1.qt_spinbox_lineedit=9\r\nForm1.optSource=True\r\n"
                    "Form1.optSource.camera=False\r\nForm1.txtWebCamWelcomeMessage=x\r\n",
                    [](const TestForm& f) {
                        // Matching is exact and case-sensitive. A wrong or lower-case window name,
                        // a space before '=', a panel, label or spin box, an option set without a
                        // caption, a caption in the wrong case, and a key for the rich-text
                        // control are all ignored.
                        EXPECT_EQ(f.port->text(), "80");
                        EXPECT_EQ(f.frames->value(), 0);
                        EXPECT_TRUE(f.camera->isChecked());
                        EXPECT_EQ(f.welcome->toPlainText(), kSideText);
                    }},
        RestoreCase{"LastLineOfDuplicatedKeyWins",
                    "Form1.txtHTTPServerPort=81\r\nForm1.txtHTTPServerPort=82\r\n",
                    [](const TestForm& f) { EXPECT_EQ(f.port->text(), "82"); }},
        RestoreCase{"LinesWithoutEqualsAreSkipped",
                    "Form1.txtHTTPServerPort\r\n\r\nForm1.txtVidCaption=x\r\n",
                    [](const TestForm& f) {
                        // The line with no '=' and the blank line are skipped without stopping the
                        // lines after them.
                        EXPECT_EQ(f.port->text(), "80");
                        EXPECT_EQ(f.caption->text(), "x");
                    }},
        RestoreCase{"BareLineFeedsAndMissingLastLineEnd",
                    "Form1.txtHTTPServerPort=81\nForm1.txtVidCaption=caf\xe9",
                    [](const TestForm& f) {
                        // A bare LF ends a line, the last line is read without an ending, and byte
                        // E9 is read as é.
                        EXPECT_EQ(f.port->text(), "81");
                        EXPECT_EQ(f.caption->text(), u"caf\u00e9"_qs);
                    }},
        RestoreCase{"CheckBoxValues",
                    "Form1.chkDateTimeStamp=1\r\nForm1.chkAutoStartBroadcast=2\r\n"
                    "Form1.chkAutoStartHTTPServer=1\r\nForm1.chkAutoStartHTTPServer=7\r\n"
                    "Form1.chkAutoStartHTTPServer=True\r\n",
                    [](const TestForm& f) {
                        EXPECT_EQ(f.stamp->checkState(), Qt::Checked);
                        EXPECT_EQ(f.autoStart->checkState(), Qt::PartiallyChecked);
                        // 1 is applied, while 7 and True are refused, so the state stays Checked.
                        EXPECT_EQ(f.autoServer->checkState(), Qt::Checked);
                    }},
        RestoreCase{"OptionButtonsByCaption", "Form1.optSource.Test pattern=True\r\n",
                    [](const TestForm& f) {
                        EXPECT_FALSE(f.camera->isChecked());
                        // Setting one option to True clears its sibling.
                        EXPECT_TRUE(f.pattern->isChecked());
                    }},
        RestoreCase{"OptionSetWithNoneChosen",
                    "Form1.optSource.Camera=False\r\nForm1.optSource.Test pattern=False\r\n",
                    [](const TestForm& f) {
                        EXPECT_FALSE(f.camera->isChecked());
                        EXPECT_FALSE(f.pattern->isChecked());
                        // Qt refuses to uncheck the checked button of an auto-exclusive set.
                        // Having both off while autoExclusive is still true shows the loader turns
                        // that flag back on afterwards.
                        EXPECT_TRUE(f.camera->autoExclusive());
                    }},
        RestoreCase{"OptionRefusesOtherValues", "Form1.optSource.Test pattern=yes\r\n",
                    [](const TestForm& f) { EXPECT_TRUE(f.camera->isChecked()); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigIni, RichTextKeepsStartUpTextWithoutSideFile) {
    WriteAll(SettingsPath(), "Form1.txtHTTPServerPort=81\r\n");
    TestForm form;
    LoadFormSettings(form.Forms(), files);
    EXPECT_EQ(form.port->text(), "81");
    // Without a side file, the settings lines still apply and the rich text keeps its start-up
    // value.
    EXPECT_EQ(form.welcome->toPlainText(), kWelcomeAtStartUp);
}

TEST_F(ConfigIni, PlainTextSideFileIsAccepted) {
    WriteAll(SettingsPath(), "Form1.txtHTTPServerPort=81\r\n");
    WriteAll(WelcomePath(), "<h1>Hello</h1>\r\nfrom a text editor {really}\r\n");
    TestForm form;
    LoadFormSettings(form.Forms(), files);
    // A side file that is not RTF is taken as plain text: CRLF becomes LF, and markup and braces
    // are kept as literal text.
    EXPECT_EQ(form.welcome->toPlainText(), "<h1>Hello</h1>\nfrom a text editor {really}\n");
}

} // namespace
