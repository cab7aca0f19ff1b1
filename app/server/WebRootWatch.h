#pragma once

// Tells what has changed in the web root folder since it was last asked, without waiting: the
// names of its files that were written, renamed, removed, created or had their attributes
// changed, and single files watched on their own (so that a write through another link to them
// is seen too). The kernel queues the changes as they happen, so a change made before a request
// arrives is known when the request is answered. When changes may have been missed (the queue
// overflowed) or the folder the watch was on is no longer the web root (moved, removed, replaced
// by another folder or link of the same name), the watch says it is lost; nothing learnt before
// can then be trusted until it is started again.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace ov {

class WebRootWatch {
public:
    // `root` is the web root's path as the file system spells it.
    explicit WebRootWatch(QByteArray root);
    ~WebRootWatch();
    WebRootWatch(const WebRootWatch&) = delete;
    WebRootWatch& operator=(const WebRootWatch&) = delete;

    bool Watching() const { return fd_ >= 0; }
    // Starts watching the folder (again, after a loss); false when it cannot be watched.
    bool Start();

    // Watches the open file `fd` itself; its changes are reported with the returned id (-1 when
    // it cannot be watched). Forget stops watching it.
    int WatchFile(int fd);
    void Forget(int id);

    // Reads the changes queued so far. `changed` receives, for each, the id of a file watched on
    // its own and an empty name, or the root's id (RootId()) and the name of the file in the
    // web root. Returns false when the watch is lost (then it no longer watches).
    using Changed = std::function<void(int id, QByteArrayView name)>;
    bool Drain(const Changed& changed);
    int RootId() const { return rootId_; }

private:
    void Stop();

    QByteArray root_;   // without a trailing "/"
    QByteArray parent_; // the folder holding the web root
    QByteArray base_;   // the web root's name in it
    int fd_ = -1;
    int rootId_ = -1;
    int parentId_ = -1;
};

} // namespace ov
