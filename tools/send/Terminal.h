#pragma once

// True when standard error is a terminal that a person watches, rather than a pipe or a file.
bool standardErrorIsTerminal();
