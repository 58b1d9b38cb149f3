#include "Terminal.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

// Windows has no SIGPIPE: a write to a closed pipe fails already.
void ignoreBrokenPipe() {}

namespace {

bool inputOpen = true;

} // namespace

void noteStandardInput()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    inputOpen = input != nullptr && input != INVALID_HANDLE_VALUE;
}

bool standardInputWasOpen()
{
    return inputOpen;
}
