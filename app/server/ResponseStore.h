#pragma once

// The files of the web root kept in memory, so that a request for one is answered without
// opening, checking and reading it again: a picture (or any file that is no page) as its content
// and its response header without cookies, sent together with one gathered write; a page as its
// text, to be filled per request. The program's own new picture is kept from the bytes it wrote
// (Replace), without reading the file. Only a file the web root's watch can vouch for is kept: one named directly in the
// web root (no folder, no link to another name), with no second link. Each file passes the link
// and containment checks of WebRoot when it is read, as on every request that finds nothing
// kept.
//
// Refresh() applies the web root's changes before a request is answered: whatever a change
// touches is dropped, and the next request reads it afresh. While the watch is lost (changes
// were missed, the folder was replaced), nothing is kept and every request reads its file, until
// the watch has been started again. Memory is bounded: past the capacity, the files least
// recently asked for go first.
//
// Who may see a file is no concern of the store: the request handler decides per request which
// file is served, and only then asks for it.

#include "server/WebRootFile.h"
#include "server/WebRootWatch.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>

namespace ov {

// A file of the web root as the server sends it.
struct StoredFile {
    QString name;          // resolved, relative to the web root; empty when it may not be served
    bool readable = false; // its bytes were read
    QByteArray content;    // its bytes
    QByteArray header;     // for a kept file that is no page: its response header without cookies
};

class ResponseStore {
public:
    static constexpr qsizetype kDefaultCapacity = 32 * 1024 * 1024;

    explicit ResponseStore(WebRoot& root, qsizetype capacity = kDefaultCapacity);

    // Applies the web root's changes so far; starts (again) a watch that is not running.
    void Refresh();
    // The file at `path` (relative to the web root, as requested): kept, or opened and read now,
    // and then kept when it may be.
    StoredFile Open(const QString& path);
    // The program has just written `bytes` into the file at `path` (relative to the web root):
    // after applying the changes so far (those of that very write among them), the file is kept
    // as Open would keep it after reading it, with the same checks on the file as it is now, but
    // `bytes` stand for its content and it is not read. Nothing is kept when the file's size is
    // not theirs or it may not be kept; then the next request reads it.
    void Replace(const QString& path, QByteArray bytes);

    // What is kept: the files, and the bytes they take counted against the capacity.
    qsizetype KeptFiles() const { return static_cast<qsizetype>(entries_.size()); }
    qsizetype KeptBytes() const { return bytes_; }

private:
    struct Entry {
        QString path;
        StoredFile file;
        int watchId;
        qsizetype bytes;
    };
    using Entries = std::list<Entry>;

    // Keeps `file`, the content of `opened` asked for as `path`, when the watch can vouch for it.
    void KeepWatched(const QString& path, const WebRootFile& opened, StoredFile& file);
    void Keep(const QString& path, const StoredFile& file, int watchId);
    void Drop(Entries::iterator entry);
    void DropAll();

    WebRoot& root_;
    WebRootWatch watch_;
    qsizetype capacity_;
    Entries entries_; // most recently asked for first
    QHash<QString, Entries::iterator> byPath_;
    QHash<int, Entries::iterator> byWatch_;
    qsizetype bytes_ = 0;
};

} // namespace ov
