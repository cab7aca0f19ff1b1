#include "server/WebRootFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace ov {

namespace {

// Owns a descriptor for the length of one check.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Where an open descriptor really leads, every link resolved: the kernel knows it, so one
// system call answers what a walk over the path's components would.
QByteArray RealPathOf(int fd, const QByteArray& openedAs) {
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length > 0 && length < static_cast<ssize_t>(sizeof target))
        return QByteArray(target, length);
    // Without /proc the path itself is resolved.
    return QFile::encodeName(QFileInfo(QFile::decodeName(openedAs)).canonicalFilePath());
}

} // namespace

WebRootFile::~WebRootFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

WebRootFile::WebRootFile(WebRootFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), links_(other.links_),
      name_(std::move(other.name_)) {}

WebRootFile& WebRootFile::operator=(WebRootFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        links_ = other.links_;
        name_ = std::move(other.name_);
    }
    return *this;
}

WebRoot::WebRoot(const QString& path) : path_(path), name_(QFile::encodeName(path)) {}

bool WebRoot::Inside(const QByteArray& realFile, bool lookAgain) {
    if (real_.isEmpty() || lookAgain) {
        const Descriptor root(::open(name_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        real_ = root.get() >= 0 ? RealPathOf(root.get(), name_) : QByteArray();
    }
    return !real_.isEmpty() && realFile.size() > real_.size() && realFile.startsWith(real_) &&
           realFile[real_.size()] == '/';
}

WebRootFile WebRoot::Open(const QString& path) {
    // Joined by hand: an absolute request path stays below the web root.
    const QByteArray name = name_ + '/' + QFile::encodeName(path);
    // Non-blocking, so that a named pipe cannot stall the server.
    Descriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const QByteArray realFile = RealPathOf(file.get(), name);
    // The folder may have been replaced since it was last looked up: look once more.
    if (!Inside(realFile, false) && !Inside(realFile, true))
        return {};
    return WebRootFile(file.release(), static_cast<qint64>(info.st_size),
                       static_cast<qint64>(info.st_nlink),
                       QFile::decodeName(realFile.sliced(real_.size() + 1)));
}

bool WebRootFile::ReadAll(QByteArray& content) {
    if (fd_ < 0)
        return false;
    // The file may change while it is read (the newest picture is replaced many times a second,
    // by renaming, so an open file stays whole); read until its end, however long it is now. A
    // read that fills less than it was offered has met the end of a regular file, which saves
    // asking once more only to be told so.
    content.resize(static_cast<qsizetype>(size_) + 1);
    qsizetype length = 0;
    for (;;) {
        const std::size_t wanted = static_cast<std::size_t>(content.size() - length);
        const ssize_t got = ::read(fd_, content.data() + length, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        length += got;
        if (static_cast<std::size_t>(got) < wanted)
            break;
        content.resize(content.size() * 2 + 4096);
    }
    content.truncate(length);
    // Removing from the front only moves the start of the data.
    return true;
}

} // namespace ov
