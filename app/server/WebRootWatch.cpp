#include "server/WebRootWatch.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

#include <utility>

namespace ov {

namespace {

// Every way a file's name can come to lead to other bytes, or its bytes to change.
constexpr std::uint32_t kRootEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR;
// The web root's own name: moved away, replaced, removed.
constexpr std::uint32_t kParentEvents = IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// A file's bytes, its permissions or its links.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF;

} // namespace

WebRootWatch::WebRootWatch(QByteArray root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.endsWith('/'))
        root_.chop(1);
    const qsizetype slash = root_.lastIndexOf('/');
    parent_ = slash > 0 ? root_.first(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    base_ = root_.sliced(slash + 1);
}

WebRootWatch::~WebRootWatch() {
    Stop();
}

void WebRootWatch::Stop() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = rootId_ = parentId_ = -1;
}

bool WebRootWatch::Start() {
    Stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    // The parent first: a replacement of the web root after its own watch was set is then
    // always seen, on one or the other.
    parentId_ = ::inotify_add_watch(fd_, parent_.constData(), kParentEvents);
    rootId_ = ::inotify_add_watch(fd_, root_.constData(), kRootEvents);
    // A web root that is its own parent ("/") could not tell its files' changes from its own.
    if (parentId_ < 0 || rootId_ < 0 || rootId_ == parentId_) {
        Stop();
        return false;
    }
    return true;
}

int WebRootWatch::WatchFile(int fd) {
    if (fd_ < 0 || fd < 0)
        return -1;
    // The descriptor's link leads to the very file that was opened, whatever its name is now.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const int id = ::inotify_add_watch(fd_, link.constData(), kFileEvents);
    // The folder itself (a file is never one) would mix the file's changes with the root's.
    return id == rootId_ || id == parentId_ ? -1 : id;
}

void WebRootWatch::Forget(int id) {
    if (fd_ >= 0 && id >= 0)
        ::inotify_rm_watch(fd_, id);
}

bool WebRootWatch::Drain(const Changed& changed) {
    if (fd_ < 0)
        return false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length < 0 && errno == EAGAIN)
            return true;
        if (length <= 0) {
            Stop();
            return false;
        }
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            const QByteArrayView named(name, event.len > 0 ? qstrnlen(name, event.len) : 0);
            const bool lost = (event.mask & (IN_Q_OVERFLOW | IN_UNMOUNT)) != 0 ||
                              (event.wd == rootId_ && named.isEmpty()) ||
                              (event.wd == parentId_ && (named.isEmpty() || named == base_));
            if (lost) {
                Stop();
                return false;
            }
            if (event.wd != parentId_)
                changed(event.wd, named);
        }
    }
}

} // namespace ov
