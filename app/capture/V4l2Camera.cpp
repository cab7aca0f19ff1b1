/*
 * Drives one V4L2 capture node through DeviceIo. Open() checks that the node can capture, then
 * startStream() asks for RGB24 at the wanted size and rate. Frames then arrive either through
 * memory-mapped buffers or through read(). A QSocketNotifier on the descriptor calls readFrames()
 * whenever the device is readable, and each complete frame kept bumps sequence_. Frame() turns the
 * newest frame into a QImage only when sequence_ has moved past pictureSequence_. Any
 * unrecoverable device error goes through lose(), which tears the stream down, closes the device
 * and calls the lost handler last. Formats() and Controls() walk the driver's VIDIOC_ENUM_* and
 * VIDIOC_QUERYCTRL lists for the dialogs.
 */
#include "capture/V4l2Camera.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>

namespace ov {

namespace {

// Non-blocking, so DQBUF and read return EAGAIN instead of stalling the event loop when nothing is
// ready. Close-on-exec keeps the descriptor out of child processes.
constexpr int kOpenFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC;

QString FixedText(const unsigned char* text, std::size_t size) {
    // V4L2's fixed arrays need not end in a NUL when they are full, so the search stops at the
    // array size. trimmed() drops padding spaces.
    const auto* end = std::find(text, text + size, '\0');
    return QString::fromUtf8(reinterpret_cast<const char*>(text), end - text).trimmed();
}

std::uint32_t CaptureCaps(const v4l2_capability& cap) {
    // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone rather than the
    // whole device.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

bool CanCaptureVideo(std::uint32_t caps) {
    // Video capture must be paired with streaming or read/write, the only two ways this class
    // fetches frames.
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & (V4L2_CAP_STREAMING | V4L2_CAP_READWRITE));
}

// Sizes offered for a device that takes any size within a range: the usual ones that fit,
// and the largest.
std::vector<QSize> SizesInRange(const v4l2_frmsize_stepwise& range) {
    static constexpr std::array<QSize, 7> kUsual{
        {{160, 120}, {320, 240}, {640, 480}, {800, 600}, {1280, 720}, {1280, 960}, {1920, 1080}}};
    auto fits = [&](int value, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
        const auto v = std::uint32_t(value);
        // A step of 0 or 1 means any value in range. For example, widths 160..1280 in steps of 16
        // with heights 120..720 in steps of 8 give 160x120, 320x240, 640x480, 800x600 and
        // 1280x720.
        return v >= min && v <= max && (step <= 1 || (v - min) % step == 0);
    };
    std::vector<QSize> sizes;
    for (const QSize& size : kUsual)
        if (fits(size.width(), range.min_width, range.max_width, range.step_width) &&
            fits(size.height(), range.min_height, range.max_height, range.step_height))
            sizes.push_back(size);
    const QSize largest(int(range.max_width), int(range.max_height));
    // The largest size is appended unless it is already last; in the example above it is 1280x720,
    // so it is not repeated.
    if (sizes.empty() || sizes.back() != largest)
        sizes.push_back(largest);
    return sizes;
}

// Rates offered for a device that takes any interval within a range: the usual ones that fit,
// fastest first.
std::vector<FrameInterval> IntervalsInRange(const v4l2_frmival_stepwise& range) {
    std::vector<FrameInterval> intervals;
    const double fastest = double(range.min.numerator) / range.min.denominator;
    const double slowest = double(range.max.numerator) / range.max.denominator;
    // The minimum interval is the fastest rate and always comes first: a range from 1/60 to 1/5
    // yields 1/60, then 1/30, 1/25, 1/20, 1/15, 1/10 and 1/5.
    intervals.push_back({range.min.numerator, range.min.denominator});
    for (std::uint32_t fps : {30u, 25u, 20u, 15u, 10u, 5u}) {
        const double seconds = 1.0 / fps;
        // The 1.0001 factor skips a usual rate equal to the fastest, which is already listed, and
        // keeps one equal to the slowest despite rounding.
        if (seconds > fastest * 1.0001 && seconds <= slowest * 1.0001)
            intervals.push_back({1, fps});
    }
    return intervals;
}

} // namespace

std::optional<QString> ProbeCaptureDevice(DeviceIo& io, const QString& path) {
    const int fd = io.Open(path.toLocal8Bit().constData(), kOpenFlags);
    if (fd < 0)
        return std::nullopt;
    // Holding the descriptor in DeviceFd closes it on every return path.
    DeviceFd device(io, fd);
    v4l2_capability cap{};
    if (DeviceIoctl(io, device.get(), VIDIOC_QUERYCAP, &cap) != 0 ||
        !CanCaptureVideo(CaptureCaps(cap)))
        return std::nullopt;
    return FixedText(cap.card, sizeof cap.card);
}

std::unique_ptr<V4l2Camera> V4l2Camera::Open(DeviceIo& io, const QString& path,
                                             const VideoFormat& wanted, LostHandler onLost,
                                             DeviceError* error) {
    const int fd = io.Open(path.toLocal8Bit().constData(), kOpenFlags);
    if (fd < 0) {
        *error = {errno, path + QStringLiteral(": open")};
        return nullptr;
    }
    DeviceFd device(io, fd);
    v4l2_capability cap{};
    if (const int err = DeviceIoctl(io, device.get(), VIDIOC_QUERYCAP, &cap)) {
        *error = {err, path + QStringLiteral(": VIDIOC_QUERYCAP")};
        return nullptr;
    }
    const std::uint32_t caps = CaptureCaps(cap);
    if (!CanCaptureVideo(caps)) {
        // The node is there but is no camera (any more): as good as missing.
        *error = {ENODEV, path + QStringLiteral(": not a video capture device")};
        return nullptr;
    }
    std::unique_ptr<V4l2Camera> camera(new V4l2Camera(
        io, path, std::move(device), (caps & V4L2_CAP_STREAMING) != 0, std::move(onLost)));
    // On failure the camera is destroyed here, and its destructor's stopStream() frees whatever
    // buffers startStream had already set up.
    if (auto failed = camera->startStream(wanted)) {
        *error = {failed->errnum, path + QStringLiteral(": ") + failed->what};
        return nullptr;
    }
    return camera;
}

V4l2Camera::V4l2Camera(DeviceIo& io, QString path, DeviceFd fd, bool streamingIo,
                       LostHandler onLost)
    : io_(io), path_(std::move(path)), fd_(std::move(fd)), streamingIo_(streamingIo),
      onLost_(std::move(onLost)),
      notifier_(std::make_unique<QSocketNotifier>(fd_.get(), QSocketNotifier::Read)) {
    notifier_->setEnabled(false);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readFrames(); });
}

V4l2Camera::~V4l2Camera() {
    // Stops streaming and releases the buffers while the descriptor is still held.
    stopStream();
}

std::optional<DeviceError> V4l2Camera::startStream(const VideoFormat& wanted) {
    // Without a valid wanted size the default is asked for. The driver may still adjust whatever
    // size is sent.
    const QSize size = wanted.size.isValid() ? wanted.size : kDefaultCaptureSize;
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = std::uint32_t(size.width());
    fmt.fmt.pix.height = std::uint32_t(size.height());
    // RGB24 is always requested, whatever camera format was chosen; libv4l2 converts to it.
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_S_FMT, &fmt))
        return DeviceError{err, QStringLiteral("VIDIOC_S_FMT")};
    // The reply is checked because the driver returns the format it actually set, which may differ
    // from the request.
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 || fmt.fmt.pix.width == 0 ||
        fmt.fmt.pix.height == 0)
        return DeviceError{EINVAL, QStringLiteral("the device's format cannot be read as RGB24")};

    // The stored fourcc is the camera format the caller chose, not RGB24, so the dialogs can show
    // the choice. The interval stays unset unless the device reports one.
    format_ = {wanted.fourcc, QSize(int(fmt.fmt.pix.width), int(fmt.fmt.pix.height)), {}};
    // Rows are at least width*3 bytes: 1920 for 640 wide, so at 480 high the image is at least
    // 921600 bytes.
    bytesPerLine_ = int(std::max<std::uint32_t>(fmt.fmt.pix.bytesperline, fmt.fmt.pix.width * 3));
    imageBytes_ = std::max<std::size_t>(fmt.fmt.pix.sizeimage,
                                        std::size_t(bytesPerLine_) * fmt.fmt.pix.height);

    // The rate is a wish: many devices have no say in it.
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (wanted.interval.IsSet()) {
        parm.parm.capture.timeperframe = {wanted.interval.numerator, wanted.interval.denominator};
        DeviceIoctl(io_, fd_.get(), VIDIOC_S_PARM, &parm);
    }
    // Whether or not S_PARM took effect, the actual interval is read back. It is recorded only
    // when the device supports time per frame.
    if (DeviceIoctl(io_, fd_.get(), VIDIOC_G_PARM, &parm) == 0 &&
        (parm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME))
        format_.interval = {parm.parm.capture.timeperframe.numerator,
                            parm.parm.capture.timeperframe.denominator};

    if (streamingIo_) {
        v4l2_requestbuffers req{};
        // The driver may grant a different number of buffers, so req.count is used from here on.
        req.count = kCameraBufferCount;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_REQBUFS, &req))
            return DeviceError{err, QStringLiteral("VIDIOC_REQBUFS")};
        streaming_ = true; // from here on stopStream() has buffers to give back
        // One buffer is held by the camera for Frame() while the rest are queued, so a single
        // buffer would leave the device nothing to fill.
        if (req.count < 2)
            return DeviceError{ENOMEM, QStringLiteral("too few capture buffers")};
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_QUERYBUF, &buf))
                return DeviceError{err, QStringLiteral("VIDIOC_QUERYBUF")};
            void* address =
                io_.Mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(), buf.m.offset);
            if (address == MAP_FAILED)
                return DeviceError{errno, QStringLiteral("mmap")};
            // The mapping is stored before QBUF, so a failure after this point still unmaps it.
            buffers_.emplace_back(io_, address, buf.length);
            if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_QBUF, &buf))
                return DeviceError{err, QStringLiteral("VIDIOC_QBUF")};
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_STREAMON, &type))
            return DeviceError{err, QStringLiteral("VIDIOC_STREAMON")};
    } else {
        streaming_ = true;
        // The read path needs room for one full image per read.
        readScratch_.assign(imageBytes_, 0);
        readBuffer_.clear();
    }
    // The first kFramesDroppedAfterStart whole frames after each start are discarded.
    dropRemaining_ = kFramesDroppedAfterStart;
    // Enabled only once everything has succeeded, so readFrames never runs on a half-built stream.
    notifier_->setEnabled(true);
    return std::nullopt;
}

void V4l2Camera::stopStream() {
    // Disabled first, so no notification can run readFrames during the teardown.
    notifier_->setEnabled(false);
    // Returns early when nothing is streaming, which makes repeated calls harmless; lose() and the
    // destructor both come through here.
    if (!streaming_)
        return;
    // Keep the last picture: while the stream restarts it is the best there is.
    if (sequence_ != pictureSequence_)
        Frame();
    streaming_ = false;
    // The held index is cleared before the buffers it points into are unmapped.
    heldIndex_ = -1;
    if (streamingIo_ && fd_.isOpen()) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // STREAMOFF comes before unmapping and before REQBUFS with a count of 0, which gives the
        // buffers back. Both ioctls are skipped once lose() has closed the device.
        DeviceIoctl(io_, fd_.get(), VIDIOC_STREAMOFF, &type);
    }
    buffers_.clear();
    if (streamingIo_ && fd_.isOpen()) {
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        DeviceIoctl(io_, fd_.get(), VIDIOC_REQBUFS, &req);
    }
    readBuffer_.clear();
    readScratch_.clear();
}

std::size_t V4l2Camera::frameBytesNeeded() const {
    const int height = format_.size.height();
    // The last row needs only width*3 bytes, not a full stride: at 640x480 with 2048-byte rows
    // this is 2048*479 + 1920 = 982912.
    return std::size_t(bytesPerLine_) * std::size_t(height - 1) +
           std::size_t(format_.size.width()) * 3;
}

void V4l2Camera::readFrames() {
    if (streamingIo_)
        dequeueFrames();
    else
        readOneFrame();
}

void V4l2Camera::dequeueFrames() {
    // Take every finished buffer; keep the newest, give the others straight back.
    for (;;) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_DQBUF, &buf);
        if (err == EAGAIN || err == EIO) // nothing yet, or one damaged frame
            return;
        if (err != 0) {
            lose(err, "VIDIOC_DQBUF");
            return;
        }
        // An index beyond the mapped buffers cannot be used, so the device is treated as lost.
        if (buf.index >= buffers_.size()) {
            lose(EINVAL, "VIDIOC_DQBUF");
            return;
        }
        // A frame counts only if it has no error flag and both the data used and the mapping cover
        // frameBytesNeeded().
        const bool whole = !(buf.flags & V4L2_BUF_FLAG_ERROR) &&
                           buf.bytesused >= frameBytesNeeded() &&
                           buffers_[buf.index].length() >= frameBytesNeeded();
        // Incomplete frames, and whole frames still to be dropped after a start, go straight back
        // to the device.
        if (!whole || dropRemaining_ > 0) {
            if (whole)
                --dropRemaining_;
            // After lose() nothing more is done with the device, so a failed requeue returns at
            // once.
            if (!requeue(buf.index))
                return;
            continue;
        }
        // The previously held buffer is given back before the new one is kept, so at most one
        // buffer is ever out of the device's queue.
        if (heldIndex_ >= 0 && !requeue(unsigned(heldIndex_)))
            return;
        heldIndex_ = int(buf.index);
        // Frame() sees the new sequence number and converts this buffer the next time it is
        // called.
        ++sequence_;
    }
}

void V4l2Camera::readOneFrame() {
    const ssize_t got = io_.Read(fd_.get(), readScratch_.data(), readScratch_.size());
    if (got < 0) {
        // EAGAIN, EINTR and EIO only skip this read; any other error loses the device.
        if (errno != EAGAIN && errno != EINTR && errno != EIO)
            lose(errno, "read");
        return;
    }
    // A short read is not a whole frame and is discarded.
    if (std::size_t(got) < frameBytesNeeded())
        return;
    if (dropRemaining_ > 0) {
        --dropRemaining_;
        return;
    }
    // The finished frame moves into readBuffer_ without a copy. On the first frame, scratch is
    // left empty by the swap and is resized back to the full image size.
    readBuffer_.swap(readScratch_);
    readScratch_.resize(readBuffer_.size());
    ++sequence_;
}

bool V4l2Camera::requeue(unsigned index) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = index;
    // If the buffer cannot be queued again, the device is lost.
    if (const int err = DeviceIoctl(io_, fd_.get(), VIDIOC_QBUF, &buf)) {
        lose(err, "VIDIOC_QBUF");
        return false;
    }
    return true;
}

void V4l2Camera::lose(int errnum, const char* what) {
    // Setting this first makes stopStream() skip converting the held buffer.
    pictureSequence_ = sequence_; // nothing of this device is worth keeping now
    stopStream();
    fd_.reset();
    picture_ = QImage();
    // The handler is copied first because the handler may destroy this camera, and onLost_ with
    // it, while it runs.
    const LostHandler onLost = onLost_;
    // Last: the handler may replace this camera.
    if (onLost)
        onLost({errnum, path_ + QStringLiteral(": ") + QString::fromLatin1(what)});
}

QImage V4l2Camera::Frame() {
    if (!fd_.isOpen())
        return {};
    // While no new frame has arrived, the cached picture is returned without another conversion.
    if (sequence_ == pictureSequence_)
        return picture_;
    const unsigned char* data = nullptr;
    if (streamingIo_ && heldIndex_ >= 0)
        data = buffers_[std::size_t(heldIndex_)].data();
    else if (!streamingIo_ && !readBuffer_.empty())
        data = readBuffer_.data();
    // Before any frame arrives this returns picture_: null at first, or the last picture kept from
    // the previous stream.
    if (!data)
        return picture_;
    const QSize size = format_.size;
    QImage picture(size, QImage::Format_RGB888);
    // Rows are copied one by one so that stride padding is dropped. Format_RGB888 uses the same
    // byte order as V4L2 RGB24.
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(picture.scanLine(y), data + std::size_t(y) * bytesPerLine_,
                    std::size_t(size.width()) * 3);
    picture_ = picture;
    pictureSequence_ = sequence_;
    return picture_;
}

std::vector<PixelFormatChoice> V4l2Camera::Formats() {
    std::vector<PixelFormatChoice> formats;
    if (!fd_.isOpen())
        return formats;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Enumeration ends at the first index the driver rejects.
        if (DeviceIoctl(io_, fd_.get(), VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        // Formats that libv4l2 makes up by converting are not the camera's own.
        if (desc.flags & V4L2_FMT_FLAG_EMULATED)
            continue;
        PixelFormatChoice choice{
            desc.pixelformat, FixedText(desc.description, sizeof desc.description), {}};
        std::vector<QSize> sizes;
        for (std::uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum fs{};
            fs.index = j;
            fs.pixel_format = desc.pixelformat;
            if (DeviceIoctl(io_, fd_.get(), VIDIOC_ENUM_FRAMESIZES, &fs) != 0)
                break;
            // Discrete sizes come one per index. A stepwise or continuous range comes only at
            // index 0 and is replaced by the usual sizes that fit it.
            if (fs.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.emplace_back(int(fs.discrete.width), int(fs.discrete.height));
            } else {
                sizes = SizesInRange(fs.stepwise);
                break;
            }
        }
        for (const QSize& size : sizes) {
            FrameSizeChoice sizeChoice{size, {}};
            for (std::uint32_t k = 0;; ++k) {
                v4l2_frmivalenum fi{};
                fi.index = k;
                fi.pixel_format = desc.pixelformat;
                fi.width = std::uint32_t(size.width());
                fi.height = std::uint32_t(size.height());
                if (DeviceIoctl(io_, fd_.get(), VIDIOC_ENUM_FRAMEINTERVALS, &fi) != 0)
                    break;
                // Intervals follow the same rule as sizes. A size with no interval entries keeps
                // an empty list, so no rate is offered for it.
                if (fi.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                    sizeChoice.intervals.push_back(
                        {fi.discrete.numerator, fi.discrete.denominator});
                } else {
                    sizeChoice.intervals = IntervalsInRange(fi.stepwise);
                    break;
                }
            }
            choice.sizes.push_back(std::move(sizeChoice));
        }
        formats.push_back(std::move(choice));
    }
    return formats;
}

bool V4l2Camera::SetFormat(const VideoFormat& format, DeviceError* error) {
    if (!fd_.isOpen()) {
        *error = {ENODEV, QStringLiteral("the device is gone")};
        return false;
    }
    // The old format is remembered so the stream can be restarted in it if the new one fails.
    const VideoFormat previous = format_;
    stopStream();
    auto failed = startStream(format);
    if (!failed)
        return true;
    *error = *failed;
    stopStream();
    if (auto again = startStream(previous)) {
        stopStream();
        // If even the previous format cannot be restarted, the device is given up, and the lost
        // handler runs.
        lose(again->errnum, "restarting the stream");
    }
    return false;
}

std::vector<ControlInfo> V4l2Camera::Controls() {
    std::vector<ControlInfo> controls;
    if (!fd_.isOpen())
        return controls;
    std::set<std::uint32_t> seen;
    v4l2_queryctrl query{};
    // The NEXT_CTRL flag asks the driver for the first control whose id is above the one given.
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (DeviceIoctl(io_, fd_.get(), VIDIOC_QUERYCTRL, &query) == 0) {
        const std::uint32_t id = query.id;
        if (!seen.insert(id).second) // a driver that does not move on
            break;
        ControlInfo info;
        // Types outside these four stay Invalid and are left out of the list, but the walk still
        // moves past them.
        switch (query.type) {
        case V4L2_CTRL_TYPE_INTEGER:
            info.kind = ControlInfo::Kind::Integer;
            break;
        case V4L2_CTRL_TYPE_BOOLEAN:
            info.kind = ControlInfo::Kind::Boolean;
            break;
        case V4L2_CTRL_TYPE_MENU:
        case V4L2_CTRL_TYPE_INTEGER_MENU:
            info.kind = ControlInfo::Kind::Menu;
            break;
        default:
            break;
        }
        if (info.kind != ControlInfo::Kind::Invalid && !(query.flags & V4L2_CTRL_FLAG_DISABLED)) {
            info.id = id;
            info.name = FixedText(query.name, sizeof query.name);
            info.minimum = query.minimum;
            info.maximum = query.maximum;
            // The step is at least 1 so the dialog always moves by a positive amount.
            info.step = std::max(1, query.step);
            info.defaultValue = query.default_value;
            info.readOnly = (query.flags & V4L2_CTRL_FLAG_READ_ONLY) != 0;
            v4l2_control control{id, 0};
            // If the current value cannot be read, the default value is shown instead.
            info.value = DeviceIoctl(io_, fd_.get(), VIDIOC_G_CTRL, &control) == 0
                             ? control.value
                             : query.default_value;
            if (info.kind == ControlInfo::Kind::Menu) {
                // Menus are short; a driver reporting a huge range gets its first entries.
                const int last = std::min(query.maximum, query.minimum + 255);
                for (int index = query.minimum; index <= last; ++index) {
                    v4l2_querymenu item{};
                    item.id = id;
                    item.index = std::uint32_t(index);
                    if (DeviceIoctl(io_, fd_.get(), VIDIOC_QUERYMENU, &item) != 0)
                        continue;
                    info.menu.emplace_back(index, query.type == V4L2_CTRL_TYPE_MENU
                                                      ? FixedText(item.name, sizeof item.name)
                                                      : QString::number(item.value));
                }
            }
            controls.push_back(std::move(info));
        }
        query = {};
        // The query is cleared before asking for the control after this id. The seen set above
        // stops a driver that keeps returning the same one.
        query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

bool V4l2Camera::SetControl(std::uint32_t id, int value) {
    if (!fd_.isOpen())
        return false;
    v4l2_control control{id, value};
    // Returns false when the device is gone or the driver rejects the value.
    return DeviceIoctl(io_, fd_.get(), VIDIOC_S_CTRL, &control) == 0;
}

} // namespace ov
