// Which folder the real program keeps its settings and web root in: --home, OV_WEBCAM_HOME, its
// own folder when it can write there (a build tree, a portable copy), else the user's data
// folder, created readable by the user alone. The program is copied to a folder of its own and
// run as an ordinary user (nobody), for whom a folder of root's is read-only, in a network
// namespace of its own: a fresh settings file names the community site, which must not be asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr char kSettingsFile[] = "Orvanta WebCam.ini";

struct FolderCase {
    const char* name;
    bool writableProgramFolder;
    const char* environmentHome; // OV_WEBCAM_HOME, relative to the test's root; null: unset
    const char* homeOption;      // --home, relative to the test's root; null: not given
    const char* dataHome;        // XDG_DATA_HOME, relative to the test's root; null: unset
    const char* expected;        // relative to the test's root
    bool createdPrivate;         // the folder is made by the program with mode 0700
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgramFolderChoice : public testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderChoice, KeepsTheSettingsThere) {
    if (geteuid() != 0)
        GTEST_SKIP() << "runs the program as another user: needs root";
    const FolderCase& c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ::chmod(QFile::encodeName(root.path()).constData(), 0755);
    const auto path = [&root](const char* relative) {
        return root.filePath(QLatin1String(relative));
    };
    for (const char* folder : {"bin", "user", "env", "option"}) {
        ASSERT_TRUE(QDir().mkpath(path(folder)));
        if (std::strcmp(folder, "bin") != 0 || c.writableProgramFolder) {
            ASSERT_EQ(::chown(QFile::encodeName(path(folder)).constData(), kNobody, kNobody), 0);
        }
    }
    const QString exe = QStringLiteral(OV_WEBCAM_EXE);
    const QString library = QFileInfo(exe).absolutePath() + QStringLiteral("/libOvAPI.so");
    ASSERT_TRUE(QFile::copy(exe, path("bin/Ov-WebCam")));
    ASSERT_TRUE(QFile::copy(library, path("bin/libOvAPI.so")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("OV_WEBCAM_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("HOME"), path("user"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    if (c.environmentHome)
        env.insert(QStringLiteral("OV_WEBCAM_HOME"), path(c.environmentHome));
    if (c.dataHome)
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(c.dataHome));
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("setpriv"),
                          QStringLiteral("--reuid=%1").arg(kNobody),
                          QStringLiteral("--regid=%1").arg(kNobody),
                          QStringLiteral("--clear-groups"),
                          path("bin/Ov-WebCam")};
    if (c.homeOption)
        arguments << QStringLiteral("--home") << path(c.homeOption);

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral("unshare"), arguments);
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString expected = path(c.expected);
    for (int i = 0; i < 200 && !QDir(expected + QStringLiteral("/WebRoot")).exists(); ++i)
        QThread::msleep(50);
    QThread::msleep(500);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();

    EXPECT_TRUE(QFile::exists(expected + QLatin1Char('/') + QLatin1String(kSettingsFile)))
        << expected.toStdString();
    // Nothing anywhere else.
    for (const char* other : {"bin", "env", "option", "user"})
        if (!expected.startsWith(path(other))) {
            EXPECT_FALSE(
                QFile::exists(path(other) + QLatin1Char('/') + QLatin1String(kSettingsFile)))
                << other;
        }
    if (c.createdPrivate) {
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        EXPECT_EQ(folder.st_uid, kNobody);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderChoice,
    testing::Values(
        FolderCase{"Environment", false, "env", nullptr, nullptr, "env", false},
        FolderCase{"HomeOptionBeforeEnvironment", false, "env", "option", nullptr, "option", false},
        FolderCase{"WritableProgramFolder", true, nullptr, nullptr, nullptr, "bin", false},
        FolderCase{"ReadOnlyProgramFolderDataHome", false, nullptr, nullptr, "user/data",
                   "user/data/Ov-WebCam", true},
        FolderCase{"ReadOnlyProgramFolderDefault", false, nullptr, nullptr, nullptr,
                   "user/.local/share/Ov-WebCam", true}),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

} // namespace
