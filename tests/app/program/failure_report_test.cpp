// The real program in a folder it may not write: each failure (the web root's pages, the
// pictures, the settings at shutdown) reaches standard error as one line naming the path and the
// cause, and the settings file is left as it was.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

TEST(ReadOnlyProgramFolder, EachFailureIsReportedAndNothingIsLost) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settingsPath = folder + QStringLiteral("/Orvanta WebCam.ini");
    // The test pattern broadcast from the start; the community site on a closed port of
    // 127.0.0.1.
    const QByteArray settings = "Form1.cmboSource=0\r\nForm1.chkAutoStartBroadcast=1\r\n"
                                "Form1.txtBroadcastRate=1\r\n"
                                "Form1.txtCommunityHost=127.0.0.1:1\r\n";
    {
        QFile file(settingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // Read-only for the program: as root the program runs as nobody, for whom root's folders
    // are; otherwise the folder and file lose their write permission.
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    const bool asRoot = geteuid() == 0;
    if (!asRoot) {
        ::chmod(QFile::encodeName(settingsPath).constData(), 0444);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OV_WEBCAM_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    if (asRoot) {
        env.insert(QStringLiteral("HOME"), root.path());
        program.setProcessEnvironment(env);
        program.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                       QStringLiteral(OV_WEBCAM_EXE)});
    } else {
        program.start(QStringLiteral(OV_WEBCAM_EXE), {});
    }
    ASSERT_TRUE(program.waitForStarted(10000));
    QString err;
    const QString picture =
        QStringLiteral("Picture Not Saved: Cannot write the picture %1/WebRoot/").arg(folder);
    for (int waited = 0; waited < 20000 && !err.contains(picture); waited += 100) {
        program.waitForReadyRead(100);
        err += QString::fromLocal8Bit(program.readAllStandardError());
    }
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    err += QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0);
    if (!asRoot) {
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(settingsPath).constData(), 0644);
    }

    const QStringList lines = err.split(QLatin1Char('\n'));
    const auto line = [&lines](const QString& start) {
        for (const QString& l : lines)
            if (l.startsWith(start))
                return l;
        return QString();
    };
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    const QString pages = line(QStringLiteral("Web Root: Cannot write "));
    EXPECT_TRUE(pages.contains(folder + QStringLiteral("/WebRoot: ") + denied))
        << err.toStdString();
    const QString pictureLine = line(picture);
    EXPECT_TRUE(pictureLine.endsWith(QStringLiteral(".jpg: ") + denied)) << err.toStdString();
    EXPECT_EQ(err.count(QStringLiteral("Picture Not Saved")), 1) << err.toStdString();
    const QString saved = line(QStringLiteral("Settings Not Saved: The settings were not saved: "));
    EXPECT_TRUE(saved.contains(folder)) << err.toStdString();
    EXPECT_TRUE(saved.endsWith(denied)) << err.toStdString();

    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), settings);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Orvanta WebCam.ini")});
}

} // namespace
