#include "Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

namespace {

bool inputOpen = true;

} // namespace

void noteStandardInput()
{
    inputOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1 || errno != EBADF;
    // Holds the number (the lowest free one), so that no file opened later is read as
    // standard input.
    if (!inputOpen)
        ::open("/dev/null", O_RDONLY);
}

bool standardInputWasOpen()
{
    return inputOpen;
}

void printError(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}
