#pragma once

#include "capture/DeviceIo.h"

namespace ov {

// Video devices through libv4l2, which converts whatever the camera sends (YUYV, MJPEG, Bayer,
// ...) into the RGB24 frames the program asks for.
class Libv4l2DeviceIo final : public DeviceIo {
public:
    int Open(const char* path, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(std::size_t length, int prot, int flags, int fd, std::int64_t offset) override;
    int Munmap(void* address, std::size_t length) override;
    ssize_t Read(int fd, void* buffer, std::size_t length) override;
};

} // namespace ov
