#include "Terminal.h"

#include <io.h>
#include <stdio.h>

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
    inputOpen = _get_osfhandle(0) >= 0;
}

bool standardInputWasOpen()
{
    return inputOpen;
}
