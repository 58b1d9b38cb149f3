// How far rs232-send --play strays from its schedule: a 1,000-step series at 20 ms, one
// channel message a step, sent to a pty whose master this program reads, noting when each
// message arrives. Prints the drift of step k (its arrival less the first's, less k × 20 ms):
// median, 99th percentile, largest, and that of the last step.
//
//   bench-play RS232-SEND [STEPS] [INTERVAL_MS]
#include <algorithm>
#include <chrono>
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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-play RS232-SEND [STEPS] [INTERVAL_MS]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int intervalMs = argc > 3 ? std::atoi(argv[3]) : 20;

    // Every step is "00 31": two bytes, so arrivals are counted by pairs.
    char series[] = "/tmp/rs232-bench-play-XXXXXX";
    const int seriesFd = ::mkstemp(series);
    ::close(seriesFd);
    {
        std::ofstream csv(series);
        csv << "U1\n";
        for (int i = 0; i < steps; ++i)
            csv << "1\n";
    }

    int master = -1;
    int slave = -1;
    char slavePath[128];
    if (::openpty(&master, &slave, slavePath, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);

    const std::string every = std::to_string(intervalMs) + "ms";
    const pid_t sender = ::fork();
    if (sender == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execl(argv[1], argv[1], "--port", slavePath, "--every", every.c_str(), "--play", series,
                static_cast<char *>(nullptr));
        ::_exit(127);
    }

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
    int status = 0;
    ::waitpid(sender, &status, 0);
    ::unlink(series);
    if (static_cast<int>(arrivals.size()) != steps) {
        std::fprintf(stderr, "only %zu of %d steps arrived\n", arrivals.size(), steps);
        return 1;
    }

    std::vector<double> drift;
    for (int k = 0; k < steps; ++k) {
        const auto due = arrivals.front() + std::chrono::milliseconds(intervalMs) * k;
        drift.push_back(std::chrono::duration<double, std::milli>(arrivals[k] - due).count());
    }
    std::printf("play drift, %d steps at %d ms (ms)  median %.2f  p99 %.2f  largest %.2f  "
                "last %.2f\n",
                steps, intervalMs, percentile(drift, 0.5), percentile(drift, 0.99),
                *std::max_element(drift.begin(), drift.end()), drift.back());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
