#include "SendExit.h"

#include <cstdio>

int fail(int status, const QString &message)
{
    std::fprintf(stderr, "rs232-send: %s\n", qPrintable(message));
    return status;
}
