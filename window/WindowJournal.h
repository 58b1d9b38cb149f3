#pragma once

#include "Journal.h"

#include <QString>

#include <memory>

class TForm1;

// rs232-tester --journal FILE: a row in FILE for every message the window tries to send.

// Opens the journal at `path`; when it cannot be opened, shows why, on standard error and in
// the error box, and returns none.
std::unique_ptr<Journal> startJournal(const QString &path);

// Records each message that `window` tries to send in `journal`; a journal that cannot be
// written is shown in the error box, once, and again when it is written again.
void recordMessages(TForm1 &window, Journal &journal);
