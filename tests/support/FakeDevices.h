#pragma once

// Video devices replayed in memory, behind the same seam the camera driver uses for libv4l2.
// A camera offers YUYV and MJPEG at two sizes each and, as libv4l2 does, delivers RGB24 once
// that is asked for. Its descriptor is the read end of a pipe, so that the driver's socket
// notifier wakes when the test delivers a frame, and hangs up when the test unplugs it.

#include "capture/CaptureSource.h"
#include "capture/DeviceIo.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class FakeDevices final : public ov::DeviceIo {
public:
    struct Format {
        std::uint32_t fourcc;
        QString description;
        std::vector<QSize> sizes;
    };
    struct Node {
        QString card = QStringLiteral("Fake Camera");
        bool capture = true;     // a video capture device (else e.g. a metadata node)
        bool streamingIo = true; // mmap streaming; without it only read()
        int openErrno = 0;       // open fails with this
        int formatErrno = 0;     // VIDIOC_S_FMT fails with this (EBUSY: in use elsewhere)
        std::vector<Format> formats = DefaultFormats();
    };
    static std::vector<Format> DefaultFormats();
    static constexpr int kRowPadding = 8; // bytes after each row, as some drivers leave
    static const std::vector<ov::FrameInterval> kIntervals;

    // The colour the fake draws at (x, y) of frame number `sequence` (1 = the first delivered).
    static QColor PixelOf(int sequence, int x, int y, QSize size);

    FakeDevices();
    ~FakeDevices() override;

    void AddNode(const QString& path, Node node);
    void AddCamera(const QString& path, const QString& card) {
        Node node;
        node.card = card;
        AddNode(path, node);
    }
    Node& NodeAt(const QString& path);

    // Completes the next queued buffer of the streaming descriptor of that device; false when
    // none is streaming or no buffer is queued.
    bool DeliverFrame(const QString& path);
    void Unplug(const QString& path);
    void Replug(const QString& path);
    // From now on every ioctl is first interrupted by a signal, then succeeds.
    void InterruptEveryIoctlOnce() { interruptEvery_ = true; }

    // Frames drawn so far by that device (the number of the newest).
    int FramesDrawn(const QString& path);
    // Frames delivered to that device's descriptors and not yet taken by the reader.
    int Waiting(const QString& path);
    int OpenDescriptors() const { return int(handles_.size()); }
    int Mappings() const { return int(mappings_.size()); }
    int Interruptions() const { return interruptions_; }
    QSize CurrentSize(const QString& path);
    ov::FrameInterval CurrentInterval(const QString& path);
    int ControlValue(const QString& path, std::uint32_t id);

    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    ssize_t Read(int fd, void* buffer, std::size_t length) override;

private:
    struct Device;
    struct Handle;
    int ioctl(Handle& handle, unsigned long request, void* arg);
    Handle* handleOf(int fd);
    void fill(Device& device, unsigned char* data);

    std::map<QString, std::unique_ptr<Device>> devices_;
    std::map<int, std::unique_ptr<Handle>> handles_;
    std::map<void*, std::size_t> mappings_;
    bool interruptEvery_ = false;
    bool interruptedLast_ = false;
    int interruptions_ = 0;
};
