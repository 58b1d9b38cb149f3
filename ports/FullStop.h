#pragma once

#include <string>

// A reason the system gave, as the end of one of our sentences: trimmed, with one full stop.
// Windows' texts (FormatMessage, and Qt's on Windows) end in a full stop already, with a line
// break after it; POSIX ones and Qt's own end in none.
std::string withFullStop(std::string reason);
