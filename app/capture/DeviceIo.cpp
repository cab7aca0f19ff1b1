/*
 * Retries interrupted ioctls and gives device descriptors and mappings move-only ownership, each
 * released through the DeviceIo that produced it.
 */
#include "capture/DeviceIo.h"

#include <cerrno>
#include <utility>

namespace ov {

int DeviceIoctl(DeviceIo& io, int fd, unsigned long request, void* arg) {
    for (;;) {
        // A signal arriving during the call makes it fail with EINTR, so the loop repeats until
        // the call succeeds or fails for a real reason.
        if (io.Ioctl(fd, request, arg) != -1)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// The source is left at -1, so its destructor closes nothing and only this object can close the
// descriptor.
DeviceFd::DeviceFd(DeviceFd&& other) noexcept : io_(other.io_), fd_(std::exchange(other.fd_, -1)) {}

DeviceFd& DeviceFd::operator=(DeviceFd&& other) noexcept {
    // Without this guard, reset() would close the very descriptor that is about to be kept.
    if (this != &other) {
        reset();
        io_ = other.io_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void DeviceFd::reset() {
    if (fd_ >= 0)
        io_->Close(fd_);
    fd_ = -1;
}

DeviceMapping::DeviceMapping(DeviceMapping&& other) noexcept
    : io_(other.io_), address_(std::exchange(other.address_, nullptr)),
      length_(std::exchange(other.length_, 0)) {}

DeviceMapping& DeviceMapping::operator=(DeviceMapping&& other) noexcept {
    if (this != &other) {
        reset();
        io_ = other.io_;
        address_ = std::exchange(other.address_, nullptr);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

void DeviceMapping::reset() {
    if (address_)
        io_->Munmap(address_, length_);
    address_ = nullptr;
    length_ = 0;
}

} // namespace ov
