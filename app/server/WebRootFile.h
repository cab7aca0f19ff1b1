#pragma once

// A file of the web root, opened for serving only when it is a regular file that lies inside the
// web root once every symbolic link has been resolved. The check is made on the opened file
// itself, so a link swapped between the check and the read cannot lead outside. The file's name
// is taken from the opened file as well: it is the one name of the file however a request
// spelled it ("./", empty segments, "sub/..", links inside the web root), and the access rules
// are applied to it.

#include <QByteArray>
#include <QString>

#include <utility>

namespace ov {

class WebRootFile {
public:
    WebRootFile() = default;
    ~WebRootFile();
    WebRootFile(WebRootFile&& other) noexcept;
    WebRootFile& operator=(WebRootFile&& other) noexcept;
    WebRootFile(const WebRootFile&) = delete;
    WebRootFile& operator=(const WebRootFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The file's path relative to the web root, every link resolved; empty when not open.
    const QString& Name() const { return name_; }
    // The whole file; false when it cannot be read. `roomBefore` bytes are left free in front
    // of the content, so that something can be put before it without moving it.
    bool ReadAll(QByteArray& content);
    // Whether the web root's name is the file's only name (when it was opened): no other link,
    // inside the web root or outside it, can change its bytes.
    bool SingleLink() const { return links_ == 1; }
    // The file's size in bytes when it was opened.
    qint64 Size() const { return size_; }
    // The open descriptor, for watching the file; -1 when not open.
    int Descriptor() const { return fd_; }

private:
    friend class WebRoot;
    WebRootFile(int fd, qint64 size, qint64 links, QString name)
        : fd_(fd), size_(size), links_(links), name_(std::move(name)) {}
    int fd_ = -1;
    qint64 size_ = 0;  // when it was opened
    qint64 links_ = 0; // when it was opened
    QString name_;
};

// The web root folder. Where it really lies (every link resolved) is remembered between
// requests and looked up again only when a file seems to lie outside it.
class WebRoot {
public:
    explicit WebRoot(const QString& path);
    const QString& Path() const { return path_; }

    // `path` is relative to the web root; the result is not open when the file may not be
    // served, and otherwise knows its resolved name.
    WebRootFile Open(const QString& path);

private:
    bool Inside(const QByteArray& realFile, bool lookAgain);

    QString path_;
    QByteArray name_; // path_ as the file system spells it
    QByteArray real_; // empty until known
};

} // namespace ov
