/*
 * Replaces a file's content so that no reader sees a partial write, and renames one file over
 * another durably. WriteFileAtomically creates a uniquely named temporary file beside the target,
 * restricts it to the owner, writes and flushes every byte, closes it, renames it over the target
 * and syncs the folder. FileDescriptor and TemporaryName tie cleanup to scope, so a throw part-way
 * closes the descriptor and removes the temporary file.
 */
#include "settings/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ov {
namespace {

// Each caller passes errno as an argument, so it is captured before the QString work here can
// change it; the message reads like "Cannot flush /data/x.ini: No space left on device".
[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

// Owns an open descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now, so that a failing close (delayed write errors on some file systems) is seen.
    int close() {
        // fd_ becomes -1 whatever close returns, so the destructor never closes the descriptor a
        // second time.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TemporaryName {
public:
    explicit TemporaryName(std::string name) : name_(std::move(name)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    const char* c_str() const { return name_.c_str(); }
    void release() { name_.clear(); }

private:
    std::string name_;
};

void WriteAll(int fd, const QByteArray& bytes, const QString& path) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // write may accept fewer bytes than asked; the loop moves past what was written and retries a
    // call interrupted by a signal.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(QStringLiteral("Cannot write"), path, errno);
        }
        data += n;
        left -= n;
    }
}

// Makes the rename itself durable; a folder that cannot be synced is no reason to fail the save,
// since the new file is already complete.
void SyncFolder(const QByteArray& folder) {
    FileDescriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    // mkostemp replaces the six X's in place, so pattern ends up holding the real name, next to
    // the target so that the rename stays within one folder.
    std::string pattern = target.toStdString() + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        Fail(QStringLiteral("Cannot create a temporary file for"), path, errno);
    // Declared before file, so on a throw the descriptor is closed first and the temporary file
    // unlinked after it.
    TemporaryName temporary(pattern);
    FileDescriptor file(fd);

    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0)
        Fail(QStringLiteral("Cannot restrict the permissions of"), path, errno);
    WriteAll(file.get(), bytes, path);
    if (::fsync(file.get()) != 0)
        Fail(QStringLiteral("Cannot flush"), path, errno);
    if (file.close() != 0)
        Fail(QStringLiteral("Cannot close"), path, errno);
    if (::rename(temporary.c_str(), target.constData()) != 0)
        Fail(QStringLiteral("Cannot replace"), path, errno);
    // After the rename the temporary name no longer exists; release keeps the destructor from
    // unlinking that name.
    temporary.release();
    SyncFolder(QFile::encodeName(QFileInfo(path).absolutePath()));
}

void RenameOver(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        Fail(QStringLiteral("Cannot replace"), to, errno);
    SyncFolder(QFile::encodeName(QFileInfo(to).absolutePath()));
}

} // namespace ov
