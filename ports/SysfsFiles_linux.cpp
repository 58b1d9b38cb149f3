/*
 * Reads links and small attribute files with plain POSIX calls. linkTarget() gives a link's raw
 * text, and followLink() turns that into a path by text work alone, with no further system call;
 * attribute() cleans what firstLine() reads.
 */
#include "SysfsFiles_linux.h"

#include "PortDescription.h"

#include <climits>
#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> linkTarget(const std::string &link)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // readlink() cuts a long target off without an error, so a completely filled buffer counts as
    // failure.
    if (length < 0 || length == static_cast<ssize_t>(sizeof target))
        return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

std::optional<std::string> followLink(const std::string &link)
{
    const std::optional<std::string> target = linkTarget(link);
    if (!target)
        return std::nullopt;
    // A relative target starts from the link's own folder: "../../devices/x" in
    // "/sys/class/tty/ttyS0" goes from "/sys/class/tty" up to "/sys" and ends as "/sys/devices/x".
    std::string path = target->starts_with('/') ? std::string() : link.substr(0, link.rfind('/'));
    std::size_t start = 0;
    while (start <= target->size()) {
        std::size_t end = target->find('/', start);
        if (end == std::string::npos)
            end = target->size();
        const std::string_view part(target->data() + start, end - start);
        if (part == "..") {
            const std::size_t slash = path.rfind('/');
            // Going up from an empty path leaves it empty.
            path.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            path.append("/").append(part);
        }
        start = end + 1;
    }
    return path;
}

std::string firstLine(const std::string &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Sysfs gives an attribute in one read; a USB descriptor string is at most 255 UTF-16
    // units, so this holds any that the port box shows.
    char buffer[1024];
    const ssize_t length = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (length <= 0)
        return {};
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    // Without a line break find() gives npos, and substr() then keeps the whole text.
    return std::string(text.substr(0, text.find('\n')));
}

std::string attribute(const std::string &folder, const char *name)
{
    return cleanSystemText(firstLine(folder + "/" + name));
}

std::string parentOf(const std::string &folder)
{
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}
