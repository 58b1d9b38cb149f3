#include "OpenWatch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Plain standard types, constant-initialized: open() may be called before Qt is set up.
std::mutex watchMutex;
std::vector<std::string> opened;

template <typename Open> Open nextOpen(const char *name)
{
    return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
}

void note(const char *path)
{
    const std::lock_guard lock(watchMutex);
    opened.emplace_back(path);
}

// The machine's own terminals: /dev/tty, the console and the virtual consoles. A test must
// never open them, so the watch refuses, whatever the code under test does.
bool isMachineTerminal(const char *path)
{
    struct stat st = {};
    if (::stat(path, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned major = ::major(st.st_rdev);
    const unsigned minor = ::minor(st.st_rdev);
    return (major == 4 && minor < 64) || (major == 5 && minor < 2);
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

QStringList takeOpenedPaths()
{
    const std::lock_guard lock(watchMutex);
    QStringList paths;
    for (const std::string &path : opened)
        paths << QString::fromStdString(path);
    opened.clear();
    return paths;
}

namespace {

using OpenFunction = int (*)(const char *, int, ...);

// Notes the path, refuses the machine's own terminals, and hands the rest to `real`.
int watchedOpen(OpenFunction real, const char *path, int flags, mode_t mode)
{
    note(path);
    if (isMachineTerminal(path)) {
        errno = EACCES;
        return -1;
    }
    return real(path, flags, mode);
}

} // namespace

// Qt and the C++ library reach open() through either name; a variadic function must take its
// own arguments, hence one macro for both.
#define RS232_WATCHED_OPEN(name)                                                                   \
    extern "C" int name(const char *path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        static const auto real = nextOpen<OpenFunction>(#name);                                    \
        return watchedOpen(real, path, flags, mode);                                               \
    }

RS232_WATCHED_OPEN(open64)
RS232_WATCHED_OPEN(open)
