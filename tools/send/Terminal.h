#pragma once

#include <QString>

// True when standard error is a terminal that a person watches, rather than a pipe or a file.
bool standardErrorIsTerminal();

// From now on a write to a closed pipe fails with EPIPE instead of ending the program, so that
// it can stop on its own terms.
void ignoreBrokenPipe();

// Notes whether standard input was open when the program started, before any file the program
// opens could take its number. Call first in main().
void noteStandardInput();
// False when the program started with standard input closed.
bool standardInputWasOpen();

// Prints `line` and a line end on standard error, every character as given: on Linux in the
// locale's encoding; on Windows, in a console as the console shows text, and redirected in
// the ANSI code page, with a character it has not shown as \x{ff15} rather than a look-alike
// (COM５ must never read as COM5).
void printError(const QString &line);
