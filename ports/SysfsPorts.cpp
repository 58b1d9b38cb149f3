#include "SysfsPorts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Port
{
    std::string devicePath;
    std::string name;
};

bool isPhantomUart(const fs::path &tty)
{
    std::ifstream type(tty / "type");
    std::string value;
    return type >> value && value == "0";
}

// "ttyS2" before "ttyS10", and a hub's port "1-2" before "1-10".
bool naturalLess(const std::string &a, const std::string &b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string_view na(a.data() + i, ei - i);
            std::string_view nb(b.data() + j, ej - j);
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei;
            j = ej;
        } else {
            if (ca != cb)
                return ca < cb;
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

} // namespace

std::vector<std::string> sysfsPortNames(const fs::path &root)
{
    std::vector<Port> ports;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path tty = it->path();
        const fs::path device = tty / "device";
        std::error_code linkError;
        if (!fs::is_symlink(fs::symlink_status(device, linkError)) || isPhantomUart(tty))
            continue;
        std::error_code resolveError;
        fs::path resolved = fs::canonical(device, resolveError);
        if (resolveError)
            resolved =
                fs::weakly_canonical(tty, resolveError) / fs::read_symlink(device, linkError);
        ports.push_back({resolved.lexically_normal().string(), tty.filename().string()});
    }
    std::sort(ports.begin(), ports.end(), [](const Port &a, const Port &b) {
        if (a.devicePath != b.devicePath)
            return naturalLess(a.devicePath, b.devicePath);
        return naturalLess(a.name, b.name);
    });
    std::vector<std::string> names;
    names.reserve(ports.size());
    for (Port &port : ports)
        names.push_back(std::move(port.name));
    return names;
}
