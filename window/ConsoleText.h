#pragma once

class QString;

// Where a window program's text for its starter goes, such as its help: to standard output (or
// error, with `error`) when it leads to a terminal, a file or a pipe. On Windows, where a
// window program has no console of its own, that is a file or pipe it was given, else the
// console of the program that started it (cmd, a batch file), else, for a start from Explorer
// with no console at all, a message box, which waits for OK.
void tellStarter(const QString &text, bool error);
