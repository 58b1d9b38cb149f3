#pragma once

#include "JournalDialect.h"
#include "SentMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>
#include <string_view>

// A journal is CSV (RFC 4180, UTF-8, a row a line, laid out as JournalDialect.h says), one row for
// each message the program tried to write, in the order it tried them. It is also a series that
// rs232-send --play plays, so its columns are a series' columns — t, then the channels — with four
// more:
//
//   t,time,message,U1,U2,…,H4,bytes,outcome
//
// t        seconds since the journal's first row, with three decimals
// time     the local wall-clock time, ISO 8601 with milliseconds and the offset from UTC
// message  what was sent, as the window names it: "U1" … "H4", "Send all" or "Clear all"
// U1 … H4  the value texts the message carried: a channel message fills its own channel's
//          cell, a send-all all sixteen, a clear-all none
// bytes    the message in hex, "01 31 32 2e 35"; empty when it could not be built
// outcome  "sent", or the error the operator was shown

inline constexpr std::string_view journalTimeColumn = "time";
inline constexpr std::string_view journalMessageColumn = "message";
inline constexpr std::string_view journalBytesColumn = "bytes";
inline constexpr std::string_view journalOutcomeColumn = "outcome";

// The outcome of a message that went on the line.
inline constexpr std::string_view sentOutcome = "sent";

struct JournalRow
{
    std::chrono::milliseconds t{0}; // since the journal's first row
    QDateTime time;                 // local
    SentMessage message;
    QString error; // empty when the message was sent
};

// The header line, with its line end, without the byte order mark.
QByteArray journalHeader(const JournalDialect &dialect = {});

// One row as a line of the journal, with its line end.
QByteArray journalLine(const JournalRow &row, const JournalDialect &dialect = {});

// The message cell of `message`.
QString messageName(const SentMessage &message);

// The message that a message cell names; none for any other text.
struct NamedMessage
{
    MessageKind kind;
    int channel = 0; // for Channel: 1 to 16
};
std::optional<NamedMessage> messageNamed(const QString &cell);

// "2026-12-24T08:45:01.123+01:00": to the millisecond, with the offset the time has.
QString isoTime(const QDateTime &time);
