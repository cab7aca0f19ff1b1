// The "FTP Config" group wired in the window, against vsftpd with FTPS on 127.0.0.1: a refused
// certificate is reported in full and offered for trust; trusted, it is kept in the settings
// and the next press uploads; the outcome stays in the label.

#include "MainWindow.h"

#include "FakeDevices.h"
#include "FtpServers.h"
#include "OptionsWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Setup runs in order: certificates first, then vsftpd serving a fresh temporary folder over TLS.
// A port of 0 means the server did not start. The window is then shown and activated, and its FTP
// group is opened, so the label and the trust button can become visible.
TEST(FtpGroup, RefusedCertificateIsReadableAndCanBeTrusted) {
    ovtest::TestCertificates certificates;
    ASSERT_TRUE(certificates.Make());
    QTemporaryDir served;
    ovtest::Vsftpd vsftpd(served.path());
    const quint16 port = vsftpd.StartWithTls(certificates);
    ASSERT_NE(port, 0);

    QTemporaryDir home;
    ovshell::MainWindow form(home.path(), QStringLiteral(OV_API_LIBRARY),
                        std::make_unique<FakeDevices>());
    form.show();
    form.Activate();
    const ovshell::OptionsControls& o = form.ui().optionsWindow->controls();
    form.ui().optionsWindow->ShowOptionsWindow();
    form.ui().optionsWindow->setFTPConfigShown(true);
    o.txtRemoteFTPHost->setText("127.0.0.1");
    o.txtRemoteFTPPort->setText(QString::number(port));
    o.txtFTPLogin->setText(ovtest::Vsftpd::kUser);
    o.txtFTPPassword->setText("cam@example.invalid");
    o.txtFTPFileName->setText("porch");
    // With encryption on, the first press must be refused over the server's certificate.
    o.chkFTPEncrypt->setChecked(true);
    // No settings file at start: passive mode.
    EXPECT_TRUE(o.chkFTPPassive->isChecked());

    // The upload sends the picture at PicturePath(1). Its folder is made first, then 4000 bytes of
    // 'j' are written, so both the byte count in the label and the stored copy can be checked.
    const QString picturePath = form.pictureFiles().PicturePath(1);
    QDir().mkpath(QFileInfo(picturePath).path());
    QFile picture(picturePath);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(4000, 'j'));
    picture.close();

    // Clicks, then waits for a final outcome: the failure prefix or the success phrase. It returns
    // false if neither appears, and the ASSERTs turn that into a stop.
    auto press = [&] {
        o.btnFTPConnect->click();
        return ovtest::WaitUntil([&] {
            const QString text = o.lblFTPUpload->text();
            return text.startsWith("FTP upload failed") || text.contains(" sent as ");
        });
    };

    ASSERT_TRUE(press());
    const QString refusal = o.lblFTPUpload->text();
    EXPECT_TRUE(refusal.startsWith("FTP upload failed: the certificate of 127.0.0.1 cannot be "
                                   "trusted: "))
        << refusal.toStdString();
    EXPECT_EQ(o.lblFTPUpload->toolTip(), refusal);
    // The whole reason fits in the label as laid out, and the panel in the window.
    EXPECT_EQ(o.lblFTPUpload->text(), refusal);
    // heightForWidth at the laid-out width is the height the wrapped text needs, so a label at
    // least that tall shows every line.
    EXPECT_TRUE(o.lblFTPUpload->wordWrap());
    EXPECT_GE(o.lblFTPUpload->height(), o.lblFTPUpload->heightForWidth(o.lblFTPUpload->width()))
        << o.lblFTPUpload->width();
    EXPECT_LE(form.ui().optionsWindow->geometry().bottom(), form.height() - 1);
    ASSERT_TRUE(o.btnFTPTrust->isVisible());
    EXPECT_TRUE(form.settings().ftpTrustedCertificates.isEmpty());

    // Trusting hides the button and stores host=fingerprint, where the fingerprint is 64 lowercase
    // hex digits, that is 32 bytes.
    o.btnFTPTrust->click();
    EXPECT_FALSE(o.btnFTPTrust->isVisible());
    EXPECT_TRUE(QRegularExpression("^127\\.0\\.0\\.1=[0-9a-f]{64}$")
                    .match(form.settings().ftpTrustedCertificates)
                    .hasMatch())
        << form.settings().ftpTrustedCertificates.toStdString();

    ASSERT_TRUE(press());
    // The stored name is the typed name with .jpg appended, and the time is written as hh:mm:ss.
    EXPECT_TRUE(QRegularExpression("^4000/4000 bytes sent as porch\\.jpg at \\d\\d:\\d\\d:\\d\\d$")
                    .match(o.lblFTPUpload->text())
                    .hasMatch())
        << o.lblFTPUpload->text().toStdString();
    QFile stored(served.filePath("porch.jpg"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray(4000, 'j'));
}

// The long text is a 19-character prefix plus 60 words of "reason", 419 characters after trimming.
// The label shows it cut to end in a space and an ellipsis, while the tooltip keeps all of it. The
// cut text must still fit the label's height, and the panel must still fit the window.
TEST(FtpGroup, LongOutcomeIsCutToItsRoomAndWholeInTheTooltip) {
    QWidget window;
    window.resize(600, 430);
    ovshell::OptionsWindow options(&window);
    window.show();
    options.ShowOptionsWindow();
    options.setFTPConfigShown(true);
    const QLabel* label = options.controls().lblFTPUpload;
    const QString text = "FTP upload failed: " + QString("reason ").repeated(60).trimmed();
    options.ShowFTPOutcome(text);
    EXPECT_EQ(label->toolTip(), text);
    EXPECT_TRUE(label->text().startsWith("FTP upload failed: reason reason")) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(" \u2026")) << label->text().toStdString();
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    EXPECT_LE(options.geometry().bottom(), 429);
    // A short one is shown whole.
    options.ShowFTPOutcome("5000/5000 bytes sent as porch.jpg at 14:02:31");
    EXPECT_EQ(label->text(), "5000/5000 bytes sent as porch.jpg at 14:02:31");
}

} // namespace
