// The real program, started as a user (or a service manager) would start it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class ProgramTest : public ::testing::TestWithParam<int> {};

// SIGTERM and SIGINT close the window like the quit button: the settings are saved, the
// pictures deleted, and the program ends normally.
TEST_P(ProgramTest, SignalRunsTheShutdownSequence) {
    QTemporaryDir home;
    const QString settings = home.filePath(QStringLiteral("Orvanta WebCam.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The community site on a closed port of 127.0.0.1: no name server is asked for it.
        file.write("Form1.txtHTTPServerPort=8081\r\nForm1.txtBroadcastRate=3\r\n"
                   "Form1.txtCommunityHost=127.0.0.1:1\r\n");
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OV_WEBCAM_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(OV_WEBCAM_EXE), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    // The window creates the web root folder while loading; give activation a moment after.
    const QString webRoot = home.filePath(QStringLiteral("WebRoot"));
    for (int i = 0; i < 200 && !QDir(webRoot).exists(); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QDir(webRoot).exists());
    QThread::msleep(500);
    QFile picture(webRoot + QStringLiteral("/DedAzaZerImage2.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();

    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("Form1-Form.Top = ")) << text.constData();
    EXPECT_TRUE(text.contains("\r\nForm1.txtHTTPServerPort=8081\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("\r\nForm1.txtBroadcastRate=3\r\n")) << text.constData();
    EXPECT_FALSE(picture.exists());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT));

} // namespace
