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

// Prints "rs232-send: warning: SENTENCE" on standard error.
void warn(const QString &sentence);

// Prints `text` on standard output as it is; Sent, or LineFailed when it cannot.
int printOut(const QString &text);

// One line on standard output; false when the output is closed or fails, with `closed` set
// when it is a pipe that its reader closed.
bool printLine(const QString &line, bool *closed);
