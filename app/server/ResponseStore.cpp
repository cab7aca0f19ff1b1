/*
 * Keeps web-root files in memory in a list ordered by last request, indexed by requested path and
 * by watch id, with a byte total held under the capacity. Refresh drops the entries named by the
 * watch's events; Open serves a kept entry or reads the file and offers it to KeepWatched; Replace
 * keeps bytes just written. Each entry holds one file watch.
 */
#include "server/ResponseStore.h"

#include "server/HttpResponse.h"

#include <QFile>

namespace ov {

namespace {

// What an entry costs besides its bytes: the list node, the two index entries, the watch.
constexpr qsizetype kEntryOverhead = 256;
// A file larger than this share of the capacity is read for every request, so that one large
// file cannot push out all the others.
constexpr qsizetype kLargestShare = 4;

} // namespace

ResponseStore::ResponseStore(WebRoot& root, qsizetype capacity)
    : root_(root), watch_(QFile::encodeName(root.Path())), capacity_(capacity) {}

void ResponseStore::Refresh() {
    // A watch that is not running has missed changes, so everything kept goes and the watch is
    // started for later calls.
    if (!watch_.Watching()) {
        DropAll();
        watch_.Start();
        return;
    }
    const bool kept = watch_.Drain([this](int id, QByteArrayView name) {
        // Events on the root name a file directly in it; events on a file's own watch are found by
        // their id.
        if (id == watch_.RootId()) {
            if (const auto found = byPath_.constFind(QFile::decodeName(name.toByteArray()));
                found != byPath_.cend())
                Drop(*found);
        } else if (const auto found = byWatch_.constFind(id); found != byWatch_.cend()) {
            Drop(*found);
        }
    });
    if (!kept)
        DropAll();
}

StoredFile ResponseStore::Open(const QString& path) {
    if (const auto found = byPath_.constFind(path); found != byPath_.cend()) {
        // Moving the hit to the front lets eviction from the back drop the file least recently
        // asked for.
        entries_.splice(entries_.begin(), entries_, *found);
        return (*found)->file;
    }
    WebRootFile opened = root_.Open(path);
    StoredFile file;
    if (!opened.IsOpen())
        return file;
    file.name = opened.Name();
    file.readable = opened.ReadAll(file.content);
    if (file.readable)
        KeepWatched(path, opened, file);
    return file;
}

void ResponseStore::Replace(const QString& path, QByteArray bytes) {
    // Draining first consumes the events of this very write, which would otherwise drop the new
    // entry at a later Refresh.
    Refresh();
    if (const auto found = byPath_.constFind(path); found != byPath_.cend())
        Drop(*found);
    WebRootFile opened = root_.Open(path);
    if (!opened.IsOpen() || opened.Size() != bytes.size())
        return;
    StoredFile file;
    file.name = opened.Name();
    file.readable = true;
    file.content = std::move(bytes);
    KeepWatched(path, opened, file);
}

void ResponseStore::KeepWatched(const QString& path, const WebRootFile& opened, StoredFile& file) {
    // At the default 32 MiB capacity, any file above 8 MiB stays unkept.
    if (!watch_.Watching() || file.name != path || path.contains(u'/') || !opened.SingleLink() ||
        file.content.size() > capacity_ / kLargestShare)
        return;
    const int watchId = watch_.WatchFile(opened.Descriptor());
    if (watchId < 0)
        return;
    if (!IsPage(file.name))
        file.header = BuildResponseHeader(ContentTypeFor(file.name), file.content.size(), {});
    Keep(path, file, watchId);
}

void ResponseStore::Keep(const QString& path, const StoredFile& file, int watchId) {
    // Path and name cost two bytes per character: a 1000-byte picture with a 100-byte header kept
    // as "a.jpg" costs 1000 + 100 + 20 + 256 = 1376.
    const qsizetype bytes = file.content.size() + file.header.size() +
                            (path.size() + file.name.size()) * 2 + kEntryOverhead;
    entries_.push_front({path, file, watchId, bytes});
    byPath_.insert(path, entries_.begin());
    byWatch_.insert(watchId, entries_.begin());
    bytes_ += bytes;
    while (bytes_ > capacity_ && !entries_.empty())
        Drop(std::prev(entries_.end()));
}

void ResponseStore::Drop(Entries::iterator entry) {
    watch_.Forget(entry->watchId);
    byPath_.remove(entry->path);
    byWatch_.remove(entry->watchId);
    bytes_ -= entry->bytes;
    entries_.erase(entry);
}

void ResponseStore::DropAll() {
    // The watch is gone with its file watches, or is started anew without them.
    entries_.clear();
    byPath_.clear();
    byWatch_.clear();
    bytes_ = 0;
}

} // namespace ov
