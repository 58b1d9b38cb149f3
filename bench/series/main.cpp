// The peak memory and time of rs232-send checking a 64 MiB series, for files that a careless
// or hostile hand may give it: rows of one value (the most steps a file can hold) with a
// fault in the last row, so that every row is checked; a 64 MiB line of commas; and rows of
// a lone comma, whose fault is in row 2. The program runs with --dry-run, so it sends nothing.
//
//   bench-series RS232-SEND
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr long long size = 64LL * 1024 * 1024;

// Writes `header`, then `row` until the file is 64 MiB less `last`, then `last`.
std::string writeSeries(const char *name, const std::string &header, const std::string &row,
                        const std::string &last)
{
    const std::string path = std::string("/tmp/rs232-bench-series-") + name + ".csv";
    std::ofstream csv(path, std::ios::binary);
    csv << header;
    long long written = static_cast<long long>(header.size() + last.size());
    std::string block;
    while (block.size() < 65536)
        block += row;
    while (written + static_cast<long long>(block.size()) <= size) {
        csv << block;
        written += static_cast<long long>(block.size());
    }
    while (written + static_cast<long long>(row.size()) <= size) {
        csv << row;
        written += static_cast<long long>(row.size());
    }
    csv << std::string(static_cast<std::size_t>(size - written), '\n') << last;
    return path;
}

void measure(const char *label, const char *program, const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(program, program, "--play", path.c_str(), "--dry-run", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-38s peak %6.1f MiB (%.1f x the file)  %6.2f s  exit %d\n", label,
                static_cast<double>(usage.ru_maxrss) / 1024.0,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(size), seconds,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ::unlink(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-series RS232-SEND\n");
        return 2;
    }
    std::printf("checking a 64 MiB series with rs232-send --dry-run:\n");
    measure("rows of one value, a fault at the end", argv[1],
            writeSeries("rows", "U1\n", "1\n", "123456789\n"));
    measure("one line of commas", argv[1], writeSeries("commas", "U1\n", ",", "\n"));
    measure("rows of a comma, a fault in row 2", argv[1], writeSeries("fault", "U1\n", ",\n", ""));
    return 0;
}
