#pragma once

// One V4L2 camera, opened once and kept streaming. Its buffers are read on the UI thread
// whenever the device has a frame (a socket notifier on its descriptor); the newest frame is
// held back from the driver until a newer one arrives, so that asking for a picture costs one
// copy and no wait. The first frames after the stream starts are dropped: cameras send them
// before exposure and white balance have settled, and they come out dark.

#include "capture/CaptureSource.h"
#include "capture/DeviceIo.h"

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>

namespace ov {

constexpr int kFramesDroppedAfterStart = 5;
constexpr int kCameraBufferCount = 4;
constexpr QSize kDefaultCaptureSize{640, 480};

// The card name of a device that can capture video, or nothing (no device at that path, not a
// capture device, not ours to open).
std::optional<QString> ProbeCaptureDevice(DeviceIo& io, const QString& path);

class V4l2Camera final : public CaptureSource {
public:
    using LostHandler = std::function<void(const DeviceError&)>;

    // Opens the device and starts it streaming in the wanted format (its size and rate; a null
    // size means the default). On failure returns null and fills *error. onLost runs, once, when
    // the device stops working while streaming (unplugged); the camera has let go of the device
    // by then.
    static std::unique_ptr<V4l2Camera> Open(DeviceIo& io, const QString& path,
                                            const VideoFormat& wanted, LostHandler onLost,
                                            DeviceError* error);
    ~V4l2Camera() override;

    bool IsAlive() const override { return fd_.isOpen(); }
    QImage Frame() override;
    std::vector<PixelFormatChoice> Formats() override;
    VideoFormat CurrentFormat() const override { return format_; }
    bool SetFormat(const VideoFormat& format, DeviceError* error) override;
    std::vector<ControlInfo> Controls() override;
    bool SetControl(std::uint32_t id, int value) override;

private:
    V4l2Camera(DeviceIo& io, QString path, DeviceFd fd, bool streamingIo, LostHandler onLost);

    std::optional<DeviceError> startStream(const VideoFormat& wanted);
    void stopStream();
    void readFrames();
    void dequeueFrames();
    void readOneFrame();
    bool requeue(unsigned index);
    void lose(int errnum, const char* what);
    std::size_t frameBytesNeeded() const;

    DeviceIo& io_;
    QString path_;
    DeviceFd fd_;
    bool streamingIo_;
    LostHandler onLost_;
    std::unique_ptr<QSocketNotifier> notifier_;

    VideoFormat format_;
    int bytesPerLine_ = 0;
    std::size_t imageBytes_ = 0;
    bool streaming_ = false;
    int dropRemaining_ = 0;

    std::vector<DeviceMapping> buffers_; // streaming I/O
    int heldIndex_ = -1;
    std::vector<unsigned char> readBuffer_; // read I/O: the newest complete frame
    std::vector<unsigned char> readScratch_;

    quint64 sequence_ = 0;
    quint64 pictureSequence_ = 0;
    QImage picture_;
};

} // namespace ov
