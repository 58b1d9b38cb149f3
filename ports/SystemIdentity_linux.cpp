#include "AdapterIdentity.h"
#include "SysfsFiles.h"
#include "SysfsIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

AdapterIdentity systemAdapterIdentity(const std::string &devicePath)
{
    // The device number names the tty whatever the path to it is called.
    struct stat status = {};
    if (::stat(devicePath.c_str(), &status) != 0 || !S_ISCHR(status.st_mode))
        return {};
    const std::optional<std::string> tty =
        followLink("/sys/dev/char/" + std::to_string(::major(status.st_rdev)) + ":" +
                   std::to_string(::minor(status.st_rdev)));
    if (!tty)
        return {};
    return sysfsAdapterIdentity("/sys/class/tty", tty->substr(tty->rfind('/') + 1));
}
