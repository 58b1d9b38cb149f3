#pragma once

#include "JournalDialect.h"

#include <QDateTime>
#include <QIODevice>

#include <chrono>
#include <optional>

// What an existing file tells a journal that is to go on in it.
struct JournalHistory
{
    bool empty = true;   // no byte yet: the header is still to be written
    bool journal = true; // empty, or its first line is the journal's header
    // The layout its header was written in; none for an empty file or one that is no journal.
    std::optional<JournalDialect> dialect;
    // The wall-clock time at which t was 0: the first row's time less its t; none without rows.
    std::optional<QDateTime> start;
    std::chrono::milliseconds lastT{0}; // the largest t of any row
    bool endsWithLineBreak = true; // false after a row cut short, which a new row must not join
};

// Reads the journal a line at a time, in the layout its header shows (after a byte order mark,
// with any of a series' separators, ending in LF or CRLF), so that a long one costs no memory. A
// row is known by its first two cells, t and time; a line that does not start like one, such as the
// rest of an error text over two lines, is passed over.
JournalHistory readJournalHistory(QIODevice &file);
