#pragma once

#include "Journal.h"
#include "SentMessage.h"

#include <QString>

#include <memory>

class TBlockSerial;

// rs232-send --journal FILE: a row in FILE for every message it tries to write.

// The journal that `path` names, or none for an empty path. When it cannot be opened, none
// with the reason in `error`.
std::unique_ptr<Journal> openJournal(const QString &path, QString *error);

// Writes `message` on `link` whole, then records it and how it went in `journal`, when there
// is one; a row that cannot be written is a warning on standard error, and the sending goes
// on. False when the write failed; the link's lastError() says why.
bool writeRecorded(TBlockSerial &link, Journal *journal, const SentMessage &message);
