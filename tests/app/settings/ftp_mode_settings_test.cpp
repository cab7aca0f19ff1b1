// The FTP push's mode in the settings file: passive for a new settings file, active for a file
// from before the choice existed, and whatever a file says once it says it.

#include "settings/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ov::CheckState;

TEST(FtpModeSettings, NewFilePassiveOlderFileActive) {
    QTemporaryDir dir;
    const ov::SettingsFiles files{dir.path(), QStringLiteral("Orvanta WebCam")};
    const ov::Settings defaults;

    // No file at all, or an empty one (nothing was ever saved): passive.
    EXPECT_EQ(ov::ReadSettings(files, defaults).ftpPassive, CheckState::Checked);
    QFile file(ov::SettingsFilePath(files));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ov::ReadSettings(files, defaults).ftpPassive, CheckState::Checked);

    // A file saved before the choice existed: active, as its uploads always were.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Form1-Form.Top = 1200\r\nForm1.txtRemoteFTPHost=ftp.example\r\n");
    file.close();
    const ov::Settings older = ov::ReadSettings(files, defaults);
    EXPECT_EQ(older.ftpPassive, CheckState::Unchecked);
    EXPECT_EQ(older.ftpHost, "ftp.example");

    // Saved again, the choice is kept either way.
    for (const CheckState passive : {CheckState::Checked, CheckState::Unchecked}) {
        ov::Settings settings = older;
        settings.ftpPassive = passive;
        ov::WriteSettings(files, settings);
        EXPECT_EQ(ov::ReadSettings(files, defaults).ftpPassive, passive);
    }
}

} // namespace
