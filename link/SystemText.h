#pragma once

#include <QString>

// A reason the system gave, as the end of one of our sentences: trimmed, with one full stop.
// Windows' texts (FormatMessage, and Qt's on Windows) end in a full stop already; POSIX ones
// and Qt's own do not.
QString sentence(const QString &reason);
