/*
 * Forwards each DeviceIo call unchanged to its libv4l2 counterpart, which reports failure the way
 * the system calls do.
 */
#include "capture/Libv4l2DeviceIo.h"

#include <libv4l2.h>

namespace ov {

int Libv4l2DeviceIo::Open(const char* path, int flags) {
    return v4l2_open(path, flags);
}

int Libv4l2DeviceIo::Close(int fd) {
    return v4l2_close(fd);
}

int Libv4l2DeviceIo::Ioctl(int fd, unsigned long request, void* arg) {
    return v4l2_ioctl(fd, request, arg);
}

void* Libv4l2DeviceIo::Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) {
    // A null address lets the kernel choose where the device buffer is mapped.
    return v4l2_mmap(nullptr, length, prot, flags, fd, offset);
}

int Libv4l2DeviceIo::Munmap(void* address, std::size_t length) {
    return v4l2_munmap(address, length);
}

ssize_t Libv4l2DeviceIo::Read(int fd, void* buffer, std::size_t length) {
    return v4l2_read(fd, buffer, length);
}

} // namespace ov
