// The real program without a display: nobody can be at the computer, so the idle stop is off and
// the broadcast goes on past the idle threshold (shortened to two seconds through the test-only
// variable OV_TEST_IDLE_THRESHOLD_S, which would otherwise stop it after two).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Waits until the picture differs from the one given; false when it never does.
bool PictureChanges(const QString& path, const QByteArray& from, int timeout_ms) {
    for (int waited = 0; waited < timeout_ms; waited += 100) {
        const QByteArray now = Digest(path);
        if (!now.isEmpty() && now != from)
            return true;
        QThread::msleep(100);
    }
    return false;
}

class HeadlessRun : public testing::TestWithParam<bool> {};

TEST_P(HeadlessRun, BroadcastGoesOnPastTheIdleThreshold) {
    const bool headlessFlag = GetParam();
    QTemporaryDir home;
    {
        QFile file(home.filePath(QStringLiteral("Orvanta WebCam.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The test pattern (no cameras here), a picture a second with the time on it, and the
        // community site on a closed port of 127.0.0.1.
        file.write("Form1.cmboSource=0\r\nForm1.txtBroadcastRate=1\r\n"
                   "Form1.chkDateTimeStamp=1\r\nForm1.chkAutoStartBroadcast=1\r\n"
                   "Form1.txtCommunityHost=127.0.0.1:1\r\n");
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OV_WEBCAM_HOME"), home.path());
    env.insert(QStringLiteral("OV_TEST_IDLE_THRESHOLD_S"), QStringLiteral("2"));
    // Headless either way: drawn offscreen, or asked for on the command line with a display
    // named that does not exist (the window would otherwise fail to open).
    QStringList arguments;
    if (headlessFlag) {
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":999999"));
        arguments << QStringLiteral("--headless");
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OV_WEBCAM_EXE), arguments);
    ASSERT_TRUE(program.waitForStarted(10000));

    // Picture 1 is the newest; a stopped broadcast leaves its off-air picture there.
    const QString picture = home.filePath(QStringLiteral("WebRoot/DedAzaZerImage1.jpg"));
    ASSERT_TRUE(PictureChanges(picture, {}, 20000)) << "no picture";
    QThread::msleep(5000); // past the threshold and its checks
    for (int i = 0; i < 3; ++i) {
        const QByteArray before = Digest(picture);
        EXPECT_TRUE(PictureChanges(picture, before, 5000)) << "the pictures stopped";
    }

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("the idle stop is off"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("Inactive Timeout"))) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Offscreen, HeadlessRun, testing::Values(false, true));

} // namespace
