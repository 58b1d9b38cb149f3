// How long the port box takes to read the list and describe every port, as it does each time
// it drops down: 256 USB adapters in a sysfs-shaped tree under the temporary folder, and the
// machine's own /sys/class/tty. The first drop-down reads every port's facts; later ones find
// them known. Prints the first, and the median and slowest of the later ones, in milliseconds.
#include "SysfsDescriptions_linux.h"
#include "SysfsPorts_linux.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write(const fs::path &file, const std::string &value)
{
    std::ofstream(file) << value << "\n";
}

// 256 FTDI adapters on 16 hubs of 16 ports, each with its by-id link, as udev and the kernel
// lay them out.
void makeTree(const fs::path &root)
{
    const fs::path classTty = root / "class/tty";
    const fs::path byId = root / "dev/serial/by-id";
    fs::create_directories(classTty);
    fs::create_directories(byId);
    fs::create_directories(root / "bus/usb-serial/drivers/ftdi_sio");
    for (int i = 0; i < 256; ++i) {
        const std::string name = "ttyUSB" + std::to_string(i);
        const fs::path usb = root / "devices/pci0000:00/0000:00:14.0/usb1" /
                             ("1-" + std::to_string(i / 16 + 1) + "." + std::to_string(i % 16 + 1));
        const fs::path port = usb / (usb.filename().string() + ":1.0") / name;
        const fs::path tty = port / "tty" / name;
        fs::create_directories(tty);
        write(usb / "manufacturer", "FTDI");
        write(usb / "product", "FT232R USB UART");
        write(usb / "serial", "A" + std::to_string(100000 + i));
        write(usb / "idVendor", "0403");
        write(usb / "idProduct", "6001");
        fs::create_directory_symlink(fs::relative(port, tty), tty / "device");
        fs::create_directory_symlink(fs::relative(root / "bus/usb-serial/drivers/ftdi_sio", port),
                                     port / "driver");
        fs::create_directory_symlink(fs::relative(tty, classTty), classTty / name);
        fs::create_symlink("../../" + name, byId / ("usb-FTDI_FT232R_USB_UART_A" +
                                                    std::to_string(100000 + i) + "-if00-port0"));
    }
}

struct Figures
{
    double firstMs;
    double medianMs;
    double slowestMs;
    std::size_t ports;
};

Figures measure(const fs::path &classTty, const fs::path &byId, int rounds)
{
    SysfsDescriber describer(classTty, byId);
    std::vector<double> times;
    std::size_t ports = 0;
    for (int round = 0; round <= rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::string> names = sysfsPortNames(classTty).names;
        const std::vector<std::string> descriptions = describer.describe(names);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
        ports = descriptions.size();
    }
    const double first = times.front();
    times.erase(times.begin());
    std::sort(times.begin(), times.end());
    return {first, times[times.size() / 2], times.back(), ports};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    const fs::path root =
        fs::temp_directory_path() / ("rs232-bench-ports-" + std::to_string(::getpid()));
    makeTree(root);
    const Figures fake = measure(root / "class/tty", root / "dev/serial/by-id", rounds);
    const Figures real = measure("/sys/class/tty", "/dev/serial/by-id", rounds);
    fs::remove_all(root);
    const auto show = [](const char *what, const Figures &figures) {
        std::printf("%-30s %4zu ports  first %6.2f  then median %6.2f  slowest %6.2f\n", what,
                    figures.ports, figures.firstMs, figures.medianMs, figures.slowestMs);
    };
    std::printf("port list and descriptions per drop-down (ms), %d rounds\n", rounds);
    show("256 USB adapters (fake sysfs)", fake);
    show("this machine's /sys/class/tty", real);
    return 0;
}
