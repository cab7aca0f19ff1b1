#include "graphics/FileIO.h"

#include "core/OvErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ov {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now so that a failure to flush is seen; returns errno or 0.
    int close() {
        const int rc = ::close(std::exchange(fd_, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw EPictureFile(std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// Creates a file that did not exist, beside path, with the default permissions (umask applies).
FileDescriptor CreateTemporaryBeside(const std::string& path, std::string& tempPath) {
    const std::string stem = path + ".tmp" + std::to_string(::getpid()) + ".";
    for (int attempt = 0;; ++attempt) {
        tempPath = stem + std::to_string(attempt);
        FileDescriptor fd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.valid())
            return fd;
        // A leftover of an earlier process with the same id: try the next name.
        if (errno != EEXIST || attempt == 99)
            Fail("Cannot create file", path, errno);
    }
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QByteArray ReadWholeFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        Fail("Cannot open file", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        Fail("Cannot read file", path, errno);
    if (S_ISDIR(info.st_mode))
        Fail("Cannot read file", path, EISDIR);

    // One spare byte so that the end of a file of the size it had at the stat is seen without
    // growing the buffer; a file that grows meanwhile is still read to its end.
    QByteArray data;
    data.resize(info.st_size > 0 ? static_cast<qsizetype>(info.st_size) + 1 : 4096);
    qsizetype used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(used * 2);
        const ssize_t n =
            ::read(fd.get(), data.data() + used, static_cast<size_t>(data.size() - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail("Cannot read file", path, errno);
        }
        if (n == 0)
            break;
        used += n;
    }
    data.resize(used);
    return data;
}

void WriteFileReplacing(const std::string& path, const QByteArray& data) {
    std::string tempPath;
    FileDescriptor fd = CreateTemporaryBeside(path, tempPath);
    int error = WriteAll(fd.get(), data.constData(), data.size()) ? 0 : errno;
    const int closeError = fd.close();
    if (error == 0)
        error = closeError;
    if (error == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempPath.c_str());
        Fail("Cannot write file", path, error);
    }
}

} // namespace ov
