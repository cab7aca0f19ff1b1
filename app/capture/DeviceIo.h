#pragma once

// The calls through which the camera driver reaches a video device. The program uses libv4l2's
// versions (so that every camera format arrives as RGB24); tests replay a camera instead.
// Every call reports failure as the system calls do: -1 (or MAP_FAILED) with errno set.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace ov {

class DeviceIo {
public:
    virtual ~DeviceIo() = default;
    virtual int Open(const char* path, int flags) = 0;
    virtual int Close(int fd) = 0;
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) = 0;
    virtual int Munmap(void* address, std::size_t length) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t length) = 0;
};

// An ioctl that is retried when a signal interrupts it. Returns 0 or the errno value.
int DeviceIoctl(DeviceIo& io, int fd, unsigned long request, void* arg);

// An open device, closed when the object goes.
class DeviceFd {
public:
    DeviceFd() = default;
    DeviceFd(DeviceIo& io, int fd) : io_(&io), fd_(fd) {}
    DeviceFd(DeviceFd&& other) noexcept;
    DeviceFd& operator=(DeviceFd&& other) noexcept;
    DeviceFd(const DeviceFd&) = delete;
    DeviceFd& operator=(const DeviceFd&) = delete;
    ~DeviceFd() { reset(); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    void reset();

private:
    DeviceIo* io_ = nullptr;
    int fd_ = -1;
};

// A buffer of the device mapped into memory, unmapped when the object goes.
class DeviceMapping {
public:
    DeviceMapping() = default;
    DeviceMapping(DeviceIo& io, void* address, std::size_t length)
        : io_(&io), address_(address), length_(length) {}
    DeviceMapping(DeviceMapping&& other) noexcept;
    DeviceMapping& operator=(DeviceMapping&& other) noexcept;
    DeviceMapping(const DeviceMapping&) = delete;
    DeviceMapping& operator=(const DeviceMapping&) = delete;
    ~DeviceMapping() { reset(); }

    const unsigned char* data() const { return static_cast<const unsigned char*>(address_); }
    std::size_t length() const { return length_; }
    void reset();

private:
    DeviceIo* io_ = nullptr;
    void* address_ = nullptr;
    std::size_t length_ = 0;
};

} // namespace ov
