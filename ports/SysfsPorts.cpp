/*
 * Lists the ttys that have hardware behind them, in the order a person would count them. Each
 * directory entry is resolved to its hardware folder, entries without one or with a type of 0 are
 * dropped, and the rest are sorted by that folder and then by name.
 */
#include "SysfsPorts.h"

#include "SysfsFiles.h"

#include <algorithm>
#include <cctype>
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
    return firstLine((tty / "type").string()) == "0";
}

// "ttyS2" before "ttyS10", and a hub's port "1-2" before "1-10".
bool naturalLess(const std::string &a, const std::string &b)
{
    // i and j move separately, since runs of digits that are equal as numbers can differ in
    // length, as "01" and "1" do.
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
            // Leading zeros go, but one digit stays, so "00" still compares as "0".
            while (na.size() > 1 && na.front() == '0')
                na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0')
                nb.remove_prefix(1);
            // With the zeros gone, the longer run is the larger number: "2" comes before "10" with
            // no conversion that could overflow.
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
    // Only texts that are equal or differ just in leading zeros get here. The plain comparison
    // puts "a01" before "a1", which std::sort would otherwise take as equal and leave in no fixed
    // order.
    return a < b;
}

} // namespace

fs::path sysfsHardwareOf(const fs::path &classTty, const std::string &name)
{
    const std::string entry = (classTty / name).string();
    return followLink(followLink(entry).value_or(entry) + "/device").value_or(std::string());
}

std::vector<std::string> sysfsPortNames(const fs::path &root)
{
    std::vector<Port> ports;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const fs::path hardware = sysfsHardwareOf(root, name);
        if (hardware.empty() || isPhantomUart(it->path()))
            continue;
        ports.push_back({hardware.string(), name});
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
