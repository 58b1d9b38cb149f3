#pragma once

#include "SentMessage.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// How a series reads the journal's own columns (JournalFormat.h), so that a journal plays.
// It lives with the series, not the journal: the journal only writes those columns, by the
// names JournalFormat.h gives them, and a series is what reads them back.
// - message: the row is that one message, built from the row's values: a channel message
//   from its channel's cell, with every other cell empty; Send all from the sixteen cells,
//   an absent channel empty; Clear all from none. An empty message cell leaves the row to
//   the series' own rule, a message per filled cell.
// - outcome: a row whose outcome is neither empty nor "sent" was not sent then; it is skipped,
//   with a note.
// - time and bytes are the record of what happened: a play builds each message again from
//   the values, and keeps to t.

enum class JournalColumn
{
    Time,
    Message,
    Bytes,
    Outcome,
};

// How many columns a journal has besides t and the channels.
inline constexpr int journalColumnCount = 4;

// The journal's column of that header name; none for any other.
std::optional<JournalColumn> journalColumnNamed(std::string_view name);

// Where a series' header has the journal's columns.
struct JournalHeader
{
    int message = -1;   // the message cell's index in a row, from 0; -1 without one
    int outcome = -1;   // the outcome cell's, likewise
    unsigned named = 0; // a bit for each JournalColumn seen

    enum class Cell
    {
        Other, // not one of the journal's columns
        Taken,
        Twice, // one of them, named before
    };
    // Takes the header cell `name` at `index` when it is one of the journal's columns.
    Cell take(std::string_view name, int index);
    bool namesMessages() const { return message >= 0; }
    // A header with a message or an outcome column is a journal's.
    bool isJournal() const { return message >= 0 || outcome >= 0; }
};

// Why a row with this outcome is skipped, "it was not sent: …"; empty when it plays.
QString notSentBecause(const QString &outcome);

// The message that a non-empty message cell names, built from the row's values (sixteen, in
// channel order, empty where the row has none). On error, `channel` is the channel whose cell
// is at fault, or 0 for the message cell.
struct RowMessage
{
    SentMessage message;
    QString error; // empty when `message` is built
    int channel = 0;

    bool ok() const { return error.isEmpty(); }
};
RowMessage rowMessage(const QString &cell, const QStringList &values);
