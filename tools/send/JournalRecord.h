#pragma once

#include "Journal.h"
#include "SentMessage.h"

#include <QString>

#include <memory>

// rs232-send --journal FILE: a row in FILE for every message it tries to write.

// The journal that `path` names, or none for an empty path; none, with the reason, when it
// cannot be opened.
MadeObject<Journal> openJournal(const QString &path);

// Records `message` and its outcome (`error`, empty when it was sent) in `journal`, when there
// is one, stamped with `began` (Journal::record()). A journal that cannot be written is a
// warning on standard error, once, and another when it is written again; the sending goes on.
void record(Journal *journal, const SentMessage &message, const QString &error,
            std::optional<std::chrono::microseconds> began);
