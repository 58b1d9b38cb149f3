/*
 * Defines write() in front of the C library's and fails one call on a chosen character device.
 * failNextWrite() arms it, and the first matching write disarms it again.
 */
#include "WriteFault.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Plain atomics, constant-initialized: write() may be called before Qt is set up.
std::atomic<dev_t> failingDevice{0};
std::atomic<int> failure{0};

bool isFailingDevice(int fd)
{
    const dev_t device = failingDevice.load();
    struct stat st = {};
    return device != 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

} // namespace

void failNextWrite(dev_t device, int error)
{
    // Stored before the device, which arms the fault: a write that sees the device finds its error
    // number in place.
    failure = error;
    failingDevice = device;
}

dev_t deviceNumber(const char *path)
{
    struct stat st = {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : 0;
}

extern "C" ssize_t write(int fd, const void *data, size_t size)
{
    using Write = ssize_t (*)(int, const void *, size_t);
    static const auto real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    if (isFailingDevice(fd)) {
        failingDevice = 0;
        errno = failure.load();
        return -1;
    }
    return real(fd, data, size);
}
