#pragma once

#include <QString>

// A reason the system gave, as the end of one of our sentences: trimmed, with one full stop,
// by the rule of withFullStop() (FullStop.h).
QString sentence(const QString &reason);
