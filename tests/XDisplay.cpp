#include "XDisplay.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the display number that Xvfb writes to `fd` once it takes clients.
QString readDisplayNumber(int fd)
{
    QByteArray number;
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!number.endsWith('\n')) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char c;
        if (::read(fd, &c, 1) != 1)
            break; // the server ended before it took clients
        number.append(c);
    }
    return QString::fromLatin1(number.trimmed());
}

} // namespace

XDisplay::XDisplay()
{
    // Forked by hand: a QProcess needs the application, which needs the display.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        qFatal("no pipe for Xvfb's display number");
    const pid_t parent = ::getpid();
    m_server = ::fork();
    if (m_server < 0)
        qFatal("cannot start Xvfb");
    if (m_server == 0) {
        // A test run that is killed takes its server with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        const int fd = ::dup(pipe[1]); // without close-on-exec, for the server to write to
        const std::string fdText = std::to_string(fd);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-screen", "0",
                 "1024x768x24", "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    const QString number = readDisplayNumber(pipe[0]);
    ::close(pipe[0]);
    if (number.isEmpty())
        qFatal("Xvfb did not start (is it installed? ./dev test installs it)");
    m_name = QLatin1Char(':') + number;
    qputenv("DISPLAY", m_name.toLatin1());
}

XDisplay::~XDisplay()
{
    ::kill(m_server, SIGTERM);
    int status = 0;
    while (::waitpid(m_server, &status, 0) < 0 && errno == EINTR) {
    }
}

bool XDisplay::run(const QString &program, const QStringList &arguments)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program, arguments);
    if (!client.waitForStarted())
        return false;
    if (!QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 30000))
        client.kill();
    client.waitForFinished();
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}
