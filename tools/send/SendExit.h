#pragma once

#include <QString>

// rs232-send's exit statuses; a stop by a signal exits with 128 + its number.
enum SendExit
{
    Sent = 0,
    LineFailed = 1, // the port could not be opened or written
    UsageError = 2, // nothing was sent
};

// Prints "rs232-send: MESSAGE" on standard error and returns `status`.
int fail(int status, const QString &message);
