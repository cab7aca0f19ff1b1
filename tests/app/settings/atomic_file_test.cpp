/*
 * Checks WriteFileAtomically, which replaces a file's contents so that the result has mode 0600,
 * even with a zero umask or an open old mode, and leaves no other entry in the folder. On failure
 * it throws std::runtime_error naming the path and the system's cause, and the old file keeps its
 * bytes, its mode and the folder listing. The helpers set and read modes with chmod and stat, so
 * the checks see exact permission bits.
 */
#include "settings/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

using ov::WriteFileAtomically;
using ovtest::ReadAll;

void WriteWithMode(const QString& path, const QByteArray& bytes, mode_t mode) {
    ASSERT_TRUE(ovtest::WriteAll(path, bytes));
    // chmod ignores the umask, so the file gets exactly this mode.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // Keeps the permission and special bits and drops the file-type bits.
    return info.st_mode & 07777;
}

QStringList Entries(const QString& folder) {
    // Hidden entries are listed too, so a leftover temporary file with a leading dot still shows.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(WriteFileAtomically, CreatesFileForItsOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("new.ini");
    // With a zero umask nothing strips group or other bits, so 0600 must come from the function
    // itself; the old mask is restored for later tests.
    const mode_t oldMask = umask(0);
    WriteFileAtomically(path, "secret\r\n");
    umask(oldMask);
    EXPECT_EQ(ReadAll(path), "secret\r\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"new.ini"});
}

TEST(WriteFileAtomically, ReplacesOpenFileWithOwnerOnlyFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.ini");
    // Longer old content and a 0666 mode: the result must show neither a leftover tail nor the old
    // mode.
    WriteWithMode(path, "old content that is longer than the new one", 0666);
    WriteFileAtomically(path, "new");
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"old.ini"});
}

struct FailureCase {
    const char* name;
    // Prepares the folder and runs the write under whatever makes it fail.
    std::function<void(const QString& folder, const QString& path)> write;
};

class WriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFailure, LeavesOldFileAndNoTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    const QByteArray old = "Form1.txtAdminPassword=old\r\n";
    // A mode other than 0600 shows whether the file was replaced.
    WriteWithMode(path, old, 0640);
    const QStringList before = Entries(dir.path());

    EXPECT_THROW(GetParam().write(dir.path(), path), std::runtime_error);

    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Entries(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WriteFailure,
    ::testing::Values(FailureCase{"DiskFullHalfWay",
                                  [](const QString&, const QString& path) {
                                      // 64 KiB against a 1000-byte limit fails part-way through
                                      // the write.
                                      const QByteArray big(64 * 1024, 'x');
                                      FileSizeLimit limit(1000);
                                      WriteFileAtomically(path, big);
                                  }},
                      FailureCase{"DiskFullBeforeFirstByte",
                                  [](const QString&, const QString& path) {
                                      FileSizeLimit limit(0);
                                      WriteFileAtomically(path, "new");
                                  }},
                      FailureCase{"TargetIsFolder",
                                  [](const QString& folder, const QString&) {
                                      // A non-empty folder sits at the target. It is removed
                                      // before the rethrow so the listing matches the one taken
                                      // before.
                                      QDir(folder).mkpath("busy.ini/inside");
                                      try {
                                          WriteFileAtomically(folder + "/busy.ini", "new");
                                      } catch (...) {
                                          QDir(folder + "/busy.ini").removeRecursively();
                                          throw;
                                      }
                                  }},
                      FailureCase{"FolderMissing",
                                  [](const QString& folder, const QString&) {
                                      WriteFileAtomically(folder + "/missing/settings.ini", "new");
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFileAtomically, NamesFileAndCauseInError) {
    QTemporaryDir dir;
    try {
        WriteFileAtomically(dir.filePath("missing/x.ini"), "new");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        const QString message = QString::fromLocal8Bit(e.what());
        EXPECT_TRUE(message.contains("missing/x.ini")) << e.what();
        // The cause is the system's text for a missing folder.
        EXPECT_TRUE(message.contains("No such file or directory")) << e.what();
    }
}

} // namespace
