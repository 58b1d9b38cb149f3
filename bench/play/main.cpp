// How far rs232-send --play strays from its schedule: a 1,000-step series at 100 ms, one
// channel message a step, sent to a pty whose master this program reads, noting when each
// message arrives. Prints the drift of step k (its arrival less the first's, less k × 100 ms):
// median, 99th percentile, largest, and that of the last step. A step needs its message's wire
// time and the 50 ms pause after it, 51 ms here: a shorter interval would measure the line, which
// then sets the pace, not the play's clock.
//
//   bench-play RS232-SEND [STEPS] [INTERVAL_MS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// A series file of `steps` rows that each set U1 to 1: every message is "00 31", two bytes.
std::string writeSeries(int steps)
{
    char path[] = "/tmp/rs232-bench-play-XXXXXX";
    ::close(::mkstemp(path));
    std::ofstream csv(path);
    csv << "U1\n";
    for (int i = 0; i < steps; ++i)
        csv << "1\n";
    return path;
}

// A raw pty pair: the master for this program, the slave's path for rs232-send.
bool openRawPty(int &master, std::string &slavePath)
{
    int slave = -1;
    char path[128];
    if (::openpty(&master, &slave, path, nullptr, nullptr) != 0)
        return false;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    slavePath = path;
    return true;
}

pid_t startSender(const char *program, const std::string &port, int intervalMs,
                  const std::string &series)
{
    const std::string every = std::to_string(intervalMs) + "ms";
    const pid_t sender = ::fork();
    if (sender == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(program, program, "--port", port.c_str(), "--every", every.c_str(), "--play",
                series.c_str(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    return sender;
}

// When each two-byte message arrived, until `steps` have or the line stays quiet for 5 s.
std::vector<Clock::time_point> arrivalsAt(int master, int steps)
{
    std::vector<Clock::time_point> arrivals;
    int pending = 0;
    while (static_cast<int>(arrivals.size()) < steps) {
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 5000) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const Clock::time_point now = Clock::now();
        pending += static_cast<int>(got);
        for (; pending >= 2; pending -= 2)
            arrivals.push_back(now);
    }
    return arrivals;
}

void printDrift(const std::vector<Clock::time_point> &arrivals, int intervalMs)
{
    std::vector<double> drift;
    for (std::size_t k = 0; k < arrivals.size(); ++k) {
        // A signed count: a step that arrives ahead of its time has a negative drift.
        const auto due =
            arrivals.front() + std::chrono::milliseconds(intervalMs) * static_cast<long long>(k);
        drift.push_back(std::chrono::duration<double, std::milli>(arrivals[k] - due).count());
    }
    std::printf("play drift, %zu steps at %d ms (ms)  median %.2f  p99 %.2f  largest %.2f  "
                "last %.2f\n",
                arrivals.size(), intervalMs, percentile(drift, 0.5), percentile(drift, 0.99),
                *std::max_element(drift.begin(), drift.end(),
                                  [](double a, double b) { return std::abs(a) < std::abs(b); }),
                drift.back());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-play RS232-SEND [STEPS] [INTERVAL_MS]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int intervalMs = argc > 3 ? std::atoi(argv[3]) : 100;
    const std::string series = writeSeries(steps);
    int master = -1;
    std::string slavePath;
    if (!openRawPty(master, slavePath)) {
        std::perror("openpty");
        return 1;
    }
    const pid_t sender = startSender(argv[1], slavePath, intervalMs, series);
    const std::vector<Clock::time_point> arrivals = arrivalsAt(master, steps);
    int status = 0;
    ::waitpid(sender, &status, 0);
    ::unlink(series.c_str());
    if (static_cast<int>(arrivals.size()) != steps) {
        std::fprintf(stderr, "only %zu of %d steps arrived\n", arrivals.size(), steps);
        return 1;
    }
    printDrift(arrivals, intervalMs);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
