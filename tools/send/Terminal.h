#pragma once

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
