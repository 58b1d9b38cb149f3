/*
 * Tests standard error with isatty and ignores SIGPIPE for the whole process.
 */
#include "Terminal.h"

#include <csignal>
#include <unistd.h>

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

void ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}
