/*
 * Replays V4L2 cameras in memory for the driver's device-I/O seam: each path added by the test
 * becomes a Device, and each Open creates a Handle keyed by the read end of a non-blocking pipe. A
 * frame reaches a descriptor as one byte written into its pipe. In streaming mode DeliverFrame
 * first fills the oldest queued mmap buffer and DQBUF later takes that byte back; in read mode
 * Read draws the frame only when it consumes the byte. Handles of one Device share its size,
 * interval and controls, and `streamer` names the one handle whose buffers lock out format and
 * buffer changes from others. Mmap hands out pointers into handle buffers and records them in
 * `mappings_`, so freeing buffers is refused while any of them are mapped.
 */
#include "FakeDevices.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

// Spacing of the mmap offsets: QUERYBUF reports buffer index times this step, and Mmap divides it
// back, so buffer 2 gets offset 2097152 and maps back to index 2; the 32-bit offset holds indexes
// below 4096.
constexpr std::size_t kOffsetStep = 1 << 20;

struct FakeControl {
    std::uint32_t id;
    std::uint32_t type;
    const char* name;
    int minimum, maximum, defaultValue;
    std::uint32_t flags;
};

// Kept in ascending id order, which QUERYCTRL's next-control walk depends on; Contrast is listed
// by QUERYCTRL but refused by G_CTRL and S_CTRL because of its disabled flag.
const FakeControl kControls[] = {
    {V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0,
     V4L2_CTRL_FLAG_READ_ONLY},
    {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", 0, 255, 128, 0},
    {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 255, 32, V4L2_CTRL_FLAG_DISABLED},
    {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 0},
    {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 3, 1, 0},
};
// Entry 3 of the menu is missing, as drivers leave gaps.
const char* const kPowerLineMenu[] = {"Disabled", "50 Hz", "60 Hz"};

// Linear lookup by exact id; null for any id not in the table.
const FakeControl* FindControl(std::uint32_t id) {
    for (const FakeControl& control : kControls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// Zero-fills the whole field and copies at most size - 1 bytes, so the text always ends in a NUL;
// `size` must be at least 1.
void CopyText(unsigned char* target, std::size_t size, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::memset(target, 0, size);
    std::memcpy(target, bytes.constData(), std::min<std::size_t>(size - 1, bytes.size()));
}

// Follows the system-call convention of errno plus -1, so callers can write `return Fail(...)`
// from functions returning int or ssize_t.
int Fail(int errnum) {
    errno = errnum;
    return -1;
}

} // namespace

// The only intervals any device lists or accepts, 1/30 s and 1/15 s, whatever the format or size.
const std::vector<ov::FrameInterval> FakeDevices::kIntervals{{1, 30}, {1, 15}};

std::vector<FakeDevices::Format> FakeDevices::DefaultFormats() {
    return {{V4L2_PIX_FMT_YUYV, QStringLiteral("YUYV 4:2:2"), {{640, 480}, {320, 240}}},
            {V4L2_PIX_FMT_MJPEG, QStringLiteral("Motion-JPEG"), {{1280, 720}, {640, 480}}}};
}

// Red counts frames and green and blue ramp across and down the frame, so a test can recompute any
// pixel; frame 1 at (639, 0) of 640x480 is red 37, green 255, blue 0. The max(1, ...) keeps a
// one-pixel-wide or one-pixel-high size from dividing by zero.
QColor FakeDevices::PixelOf(int sequence, int x, int y, QSize size) {
    return QColor((sequence * 37) & 0xFF, x * 255 / std::max(1, size.width() - 1),
                  y * 255 / std::max(1, size.height() - 1));
}

// State of one path, shared by every descriptor opened on it, so size, interval and control values
// persist across Close and Open.
struct FakeDevices::Device {
    Node node;
    bool unplugged = false;
    QSize size{640, 480};
    ov::FrameInterval interval{1, 30};
    std::map<std::uint32_t, int> controls;
    int sequence = 0;
    Handle* streamer = nullptr; // the descriptor that owns the buffers

    // RGB24 takes three bytes per pixel plus the padding: 640 wide gives 1928 bytes per line and
    // 925440 bytes per image.
    int bytesPerLine() const { return size.width() * 3 + kRowPadding; }
    std::size_t sizeImage() const { return std::size_t(bytesPerLine()) * size.height(); }
};

// One open descriptor. `queued` holds buffers handed back by QBUF and waiting for a frame, `done`
// holds filled buffers waiting for DQBUF, and the pipe carries one byte per completed frame, so it
// is readable exactly while a frame is pending.
struct FakeDevices::Handle {
    Device* device = nullptr;
    int readEnd = -1;
    int writeEnd = -1;
    std::vector<std::vector<unsigned char>> buffers;
    std::deque<unsigned> queued;
    std::deque<unsigned> done;
    std::vector<std::uint32_t> bytesUsed;
    bool streaming = false;

    // Writes one byte per frame; once Unplug has closed the write end (-1), nothing is written.
    void wake() const {
        const char byte = 1;
        if (writeEnd >= 0)
            (void)::write(writeEnd, &byte, 1);
    }
    // The read end is non-blocking, so this is false both when no byte is waiting and after a
    // hang-up, when read returns 0.
    bool takeWakeUp() const {
        char byte;
        return ::read(readEnd, &byte, 1) == 1;
    }
};

FakeDevices::FakeDevices() = default;

// Closes the pipe ends of descriptors the driver left open; each write end is closed only if
// Unplug has not already closed it.
FakeDevices::~FakeDevices() {
    for (auto& [fd, handle] : handles_) {
        ::close(handle->readEnd);
        if (handle->writeEnd >= 0)
            ::close(handle->writeEnd);
    }
}

// Controls start at the table's defaults; adding an existing path replaces its Device.
void FakeDevices::AddNode(const QString& path, Node node) {
    auto device = std::make_unique<Device>();
    device->node = std::move(node);
    for (const FakeControl& control : kControls)
        device->controls[control.id] = control.defaultValue;
    devices_[path] = std::move(device);
}

// Lets a test change a node after adding it, such as setting openErrno; like the other per-path
// queries, an unknown path throws std::out_of_range from map::at.
FakeDevices::Node& FakeDevices::NodeAt(const QString& path) {
    return devices_.at(path)->node;
}

QSize FakeDevices::CurrentSize(const QString& path) {
    return devices_.at(path)->size;
}

ov::FrameInterval FakeDevices::CurrentInterval(const QString& path) {
    return devices_.at(path)->interval;
}

// Also throws for an id that is not in kControls, since every Device holds exactly the table's
// ids.
int FakeDevices::ControlValue(const QString& path, std::uint32_t id) {
    return devices_.at(path)->controls.at(id);
}

int FakeDevices::FramesDrawn(const QString& path) {
    return devices_.at(path)->sequence;
}

// Counts unread bytes in the pipes of that device's descriptors with FIONREAD, one byte per
// delivered frame not yet taken.
int FakeDevices::Waiting(const QString& path) {
    const Device* device = devices_.at(path).get();
    int waiting = 0;
    for (const auto& [fd, handle] : handles_) {
        int bytes = 0;
        if (handle->device == device && ::ioctl(handle->readEnd, FIONREAD, &bytes) == 0)
            waiting += bytes;
    }
    return waiting;
}

// The sequence is raised before drawing, so the first frame drawn is number 1, matching PixelOf;
// the padding bytes at the end of each row are left as they are.
void FakeDevices::fill(Device& device, unsigned char* data) {
    ++device.sequence;
    const QSize size = device.size;
    for (int y = 0; y < size.height(); ++y) {
        unsigned char* row = data + std::size_t(y) * device.bytesPerLine();
        for (int x = 0; x < size.width(); ++x) {
            const QColor c = PixelOf(device.sequence, x, y, size);
            row[3 * x] = uchar(c.red());
            row[3 * x + 1] = uchar(c.green());
            row[3 * x + 2] = uchar(c.blue());
        }
    }
}

// Serves only the first matching descriptor in fd order and returns false when the device is
// unplugged or no descriptor can take a frame.
bool FakeDevices::DeliverFrame(const QString& path) {
    Device& device = *devices_.at(path);
    if (device.unplugged)
        return false;
    for (auto& [fd, handle] : handles_) {
        if (handle->device != &device)
            continue;
        // In read mode the first descriptor of the device is woken whether or not it is reading.
        if (!device.node.streamingIo) { // read(): the frame is drawn when it is read
            handle->wake();
            return true;
        }
        // A streaming descriptor needs STREAMON and at least one queued buffer; otherwise the
        // search moves to the next descriptor.
        if (!handle->streaming || handle->queued.empty())
            continue;
        const unsigned index = handle->queued.front();
        handle->queued.pop_front();
        fill(device, handle->buffers[index].data());
        handle->bytesUsed[index] = std::uint32_t(device.sizeImage());
        handle->done.push_back(index);
        handle->wake();
        return true;
    }
    return false;
}

// Closing the write end makes the read end report a hang-up, which wakes the driver's notifier;
// bytes already written stay readable, while later Open calls fail with ENOENT and later ioctls
// and reads with ENODEV.
void FakeDevices::Unplug(const QString& path) {
    Device& device = *devices_.at(path);
    device.unplugged = true;
    for (auto& [fd, handle] : handles_)
        if (handle->device == &device && handle->writeEnd >= 0) {
            ::close(handle->writeEnd); // the reader sees the line hang up
            handle->writeEnd = -1;
        }
}

// Only clears the flag: descriptors opened before the unplug keep their closed write ends and get
// no more frames, so the driver has to open the device again.
void FakeDevices::Replug(const QString& path) {
    devices_.at(path)->unplugged = false;
}

FakeDevices::Handle* FakeDevices::handleOf(int fd) {
    const auto it = handles_.find(fd);
    return it == handles_.end() ? nullptr : it->second.get();
}

// Flags are ignored; returning a real pipe descriptor gives unique numbers the driver can poll. If
// pipe2 fails, its own errno is left.
int FakeDevices::Open(const char* path, int /*flags*/) {
    const auto it = devices_.find(QString::fromLocal8Bit(path));
    if (it == devices_.end() || it->second->unplugged)
        return Fail(ENOENT);
    if (it->second->node.openErrno)
        return Fail(it->second->node.openErrno);
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    auto handle = std::make_unique<Handle>();
    handle->device = it->second.get();
    handle->readEnd = ends[0];
    handle->writeEnd = ends[1];
    handles_[ends[0]] = std::move(handle);
    return ends[0];
}

// Giving up stream ownership here lets another descriptor set the format and request buffers
// afterwards.
int FakeDevices::Close(int fd) {
    const auto it = handles_.find(fd);
    if (it == handles_.end())
        return Fail(EBADF);
    Handle& handle = *it->second;
    if (handle.device->streamer == &handle)
        handle.device->streamer = nullptr;
    ::close(handle.readEnd);
    if (handle.writeEnd >= 0)
        ::close(handle.writeEnd);
    handles_.erase(it);
    return 0;
}

int FakeDevices::Ioctl(int fd, unsigned long request, void* arg) {
    Handle* handle = handleOf(fd);
    if (!handle)
        return Fail(EBADF);
    // The interruption alternates across all descriptors: one call fails with EINTR, the next goes
    // through, and so on; it comes after the descriptor check but before the unplug check.
    if (interruptEvery_) {
        interruptedLast_ = !interruptedLast_;
        if (interruptedLast_) {
            ++interruptions_;
            return Fail(EINTR);
        }
    }
    if (handle->device->unplugged)
        return Fail(ENODEV);
    return ioctl(*handle, request, arg);
}

int FakeDevices::ioctl(Handle& handle, unsigned long request, void* arg) {
    Device& device = *handle.device;
    const Node& node = device.node;
    // True when a different descriptor owns the buffers, which locks this one out of S_FMT and
    // REQBUFS.
    auto othersStream = [&] { return device.streamer && device.streamer != &handle; };
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = {};
        CopyText(cap->driver, sizeof cap->driver, QStringLiteral("fake"));
        CopyText(cap->card, sizeof cap->card, node.card);
        // The node chooses video versus metadata capture and streaming versus read/write;
        // DEVICE_CAPS is set in `capabilities` so the caller reads `device_caps`.
        std::uint32_t caps = node.capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE;
        caps |= node.streamingIo ? V4L2_CAP_STREAMING : V4L2_CAP_READWRITE;
        cap->device_caps = caps;
        cap->capabilities = caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        if (desc->index < node.formats.size()) {
            const Format& format = node.formats[desc->index];
            desc->pixelformat = format.fourcc;
            desc->flags = format.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
            CopyText(desc->description, sizeof desc->description, format.description);
            return 0;
        }
        // With the two default formats, indexes 0 and 1 are native, 2 is the emulated RGB24 and 3
        // fails with EINVAL.
        if (desc->index == node.formats.size()) { // what libv4l2 adds by converting
            desc->pixelformat = V4L2_PIX_FMT_RGB24;
            desc->flags = V4L2_FMT_FLAG_EMULATED;
            CopyText(desc->description, sizeof desc->description, QStringLiteral("RGB3"));
            return 0;
        }
        return Fail(EINVAL);
    }
    // Only native formats have sizes, so asking for sizes of the emulated RGB24 fails with EINVAL.
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* fs = static_cast<v4l2_frmsizeenum*>(arg);
        for (const Format& format : node.formats)
            if (format.fourcc == fs->pixel_format && fs->index < format.sizes.size()) {
                fs->type = V4L2_FRMSIZE_TYPE_DISCRETE;
                fs->discrete.width = std::uint32_t(format.sizes[fs->index].width());
                fs->discrete.height = std::uint32_t(format.sizes[fs->index].height());
                return 0;
            }
        return Fail(EINVAL);
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* fi = static_cast<v4l2_frmivalenum*>(arg);
        if (fi->index >= kIntervals.size())
            return Fail(EINVAL);
        fi->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        fi->discrete = {kIntervals[fi->index].numerator, kIntervals[fi->index].denominator};
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (request == VIDIOC_S_FMT) {
            if (node.formatErrno)
                return Fail(node.formatErrno);
            // The format is frozen while this descriptor streams or holds buffers, or while
            // another descriptor owns them.
            if (othersStream() || handle.streaming || !handle.buffers.empty())
                return Fail(EBUSY);
            // As libv4l2 does: the nearest size any of the camera's formats offers.
            const QSize wanted(int(fmt->fmt.pix.width), int(fmt->fmt.pix.height));
            // Nearest by the sum of width and height differences, with ties going to the one found
            // first; 800x600 picks 640x480 at distance 280 over 1280x720 at 600. It needs at least
            // one format whose first size list is not empty.
            QSize best = node.formats.front().sizes.front();
            auto distance = [&](QSize s) {
                return std::abs(s.width() - wanted.width()) +
                       std::abs(s.height() - wanted.height());
            };
            for (const Format& format : node.formats)
                for (const QSize& size : format.sizes)
                    if (distance(size) < distance(best))
                        best = size;
            device.size = best;
        }
        // Both requests answer with RGB24 and the padded line length, whatever pixel format was
        // asked for.
        fmt->fmt.pix = {};
        fmt->fmt.pix.width = std::uint32_t(device.size.width());
        fmt->fmt.pix.height = std::uint32_t(device.size.height());
        fmt->fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
        fmt->fmt.pix.field = V4L2_FIELD_NONE;
        fmt->fmt.pix.bytesperline = std::uint32_t(device.bytesPerLine());
        fmt->fmt.pix.sizeimage = std::uint32_t(device.sizeImage());
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parm = static_cast<v4l2_streamparm*>(arg);
        // An interval not in kIntervals is ignored without an error; the reply carries the
        // interval in force, so the caller can see whether its request was taken.
        if (request == VIDIOC_S_PARM) {
            const ov::FrameInterval wanted{parm->parm.capture.timeperframe.numerator,
                                           parm->parm.capture.timeperframe.denominator};
            if (std::find(kIntervals.begin(), kIntervals.end(), wanted) != kIntervals.end())
                device.interval = wanted;
        }
        parm->parm.capture = {};
        parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        parm->parm.capture.timeperframe = {device.interval.numerator, device.interval.denominator};
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        // Only mmap buffers on streaming nodes.
        if (!node.streamingIo || req->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        if (othersStream())
            return Fail(EBUSY);
        if (handle.streaming)
            return Fail(EBUSY);
        // Freeing buffers is refused while any buffer's start address is still in `mappings_`;
        // otherwise all queues are emptied and ownership is released.
        if (req->count == 0) {
            for (const auto& buffer : handle.buffers)
                if (mappings_.count(const_cast<unsigned char*>(buffer.data())))
                    return Fail(EBUSY); // still mapped
            handle.buffers.clear();
            handle.bytesUsed.clear();
            handle.queued.clear();
            handle.done.clear();
            device.streamer = nullptr;
            return 0;
        }
        // Grants exactly the count asked for, each buffer one image in size, and makes this
        // descriptor the owner.
        handle.buffers.assign(req->count, std::vector<unsigned char>(device.sizeImage()));
        handle.bytesUsed.assign(req->count, 0);
        device.streamer = &handle;
        return 0;
    }
    // Both report the buffer's length and mmap offset; QBUF also appends the index to the queue.
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (buf->index >= handle.buffers.size())
            return Fail(EINVAL);
        buf->length = std::uint32_t(handle.buffers[buf->index].size());
        buf->m.offset = std::uint32_t(buf->index * kOffsetStep);
        if (request == VIDIOC_QBUF)
            handle.queued.push_back(buf->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        // A done buffer alone is not enough: its wake byte is consumed too, so the pipe stays
        // readable just while done buffers remain. The reported sequence is the device's newest
        // frame number.
        if (!handle.streaming || handle.done.empty() || !handle.takeWakeUp())
            return Fail(EAGAIN);
        const unsigned index = handle.done.front();
        handle.done.pop_front();
        buf->index = index;
        buf->bytesused = handle.bytesUsed[index];
        buf->flags = V4L2_BUF_FLAG_DONE;
        buf->sequence = std::uint32_t(device.sequence);
        return 0;
    }
    case VIDIOC_STREAMON:
        if (handle.buffers.empty())
            return Fail(EINVAL);
        handle.streaming = true;
        return 0;
    // Drops queued and done buffers and drains the pipe so the notifier stops firing; the buffers
    // stay allocated.
    case VIDIOC_STREAMOFF:
        handle.streaming = false;
        handle.queued.clear();
        handle.done.clear();
        while (handle.takeWakeUp()) {
        }
        return 0;
    case VIDIOC_QUERYCTRL: {
        auto* query = static_cast<v4l2_queryctrl*>(arg);
        // With the next-control flag this returns the first table entry above the given id, so
        // starting from 0 walks the five entries in order and then fails with EINVAL.
        const bool next = query->id & V4L2_CTRL_FLAG_NEXT_CTRL;
        const std::uint32_t id =
            query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        const FakeControl* found = nullptr;
        for (const FakeControl& control : kControls)
            if (next ? control.id > id : control.id == id) {
                found = &control;
                break;
            }
        if (!found)
            return Fail(EINVAL);
        *query = {};
        query->id = found->id;
        query->type = found->type;
        CopyText(query->name, sizeof query->name, QString::fromLatin1(found->name));
        query->minimum = found->minimum;
        query->maximum = found->maximum;
        query->step = 1;
        query->default_value = found->defaultValue;
        query->flags = found->flags;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* item = static_cast<v4l2_querymenu*>(arg);
        // Answers indexes 0 to 2 only, although the control's maximum is 3.
        if (item->id != V4L2_CID_POWER_LINE_FREQUENCY || item->index >= std::size(kPowerLineMenu))
            return Fail(EINVAL);
        CopyText(item->name, sizeof item->name, QString::fromLatin1(kPowerLineMenu[item->index]));
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* control = static_cast<v4l2_control*>(arg);
        const FakeControl* known = FindControl(control->id);
        // Class entries and disabled controls are refused; S_CTRL then checks the value against
        // the table's range and fails with ERANGE outside it.
        if (!known || known->type == V4L2_CTRL_TYPE_CTRL_CLASS ||
            (known->flags & V4L2_CTRL_FLAG_DISABLED))
            return Fail(EINVAL);
        if (request == VIDIOC_G_CTRL) {
            control->value = device.controls[control->id];
            return 0;
        }
        if (control->value < known->minimum || control->value > known->maximum)
            return Fail(ERANGE);
        device.controls[control->id] = control->value;
        return 0;
    }
    default:
        // ENOTTY is what the kernel returns for a request a driver does not handle.
        return Fail(ENOTTY);
    }
}

// Returns the buffer's own memory as the mapping; the offset selects the buffer, and the length
// may be shorter than it.
void* FakeDevices::Mmap(std::size_t length, int /*prot*/, int /*flags*/, int fd,
                        std::int64_t offset) {
    Handle* handle = handleOf(fd);
    if (!handle) {
        errno = EBADF;
        return MAP_FAILED;
    }
    const std::size_t index = std::size_t(offset) / kOffsetStep;
    if (handle->device->unplugged || index >= handle->buffers.size() ||
        length > handle->buffers[index].size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    void* address = handle->buffers[index].data();
    mappings_[address] = length;
    return address;
}

// Succeeds only for an address and length recorded by Mmap, and forgets that mapping.
int FakeDevices::Munmap(void* address, std::size_t length) {
    const auto it = mappings_.find(address);
    if (it == mappings_.end() || it->second != length)
        return Fail(EINVAL);
    mappings_.erase(it);
    return 0;
}

// Each successful read consumes one wake byte and draws a new frame at that moment, raising the
// sequence, and copies at most `length` bytes; without a delivered frame it fails with EAGAIN.
ssize_t FakeDevices::Read(int fd, void* buffer, std::size_t length) {
    Handle* handle = handleOf(fd);
    if (!handle)
        return Fail(EBADF);
    Device& device = *handle->device;
    if (device.unplugged)
        return Fail(ENODEV);
    if (!handle->takeWakeUp())
        return Fail(EAGAIN);
    std::vector<unsigned char> frame(device.sizeImage());
    fill(device, frame.data());
    const std::size_t n = std::min(length, frame.size());
    std::memcpy(buffer, frame.data(), n);
    return ssize_t(n);
}
