#pragma once

#include "JournalDialect.h"
#include "Made.h"
#include "SentMessage.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Where a journal takes its times from: the system's clocks, or a test's.
struct JournalClock
{
    std::function<std::chrono::microseconds()> steady; // never goes back; from any fixed point
    std::function<QDateTime()> now;                    // the local wall-clock time
};

// The steady clock since its epoch, as rs232-send's play keeps time too, and the local time.
JournalClock systemJournalClock();

// The programs' usage error for --journal with an empty name.
QString emptyJournalText();

// The record of every message the program tries to write (JournalFormat.h has its rows).
// Each row is one write of a whole line, made before record() returns, so that a crash or a
// pulled plug loses nothing that was already sent. A row goes in whole or not at all: on a
// full disk the part that was written is taken back, so the journal stays playable. Several
// programs may append to one journal at once: each holds the file's lock while it looks at the
// file and writes, so a new journal gets one header and rows never mix.
class JournalFile;

class Journal
{
public:
    // Opens `path` to append to, "-" for standard output; anything else that is not a regular
    // file, such as a FIFO or a device, is refused. A new or empty file gets the header;
    // in a journal that already has rows, t goes on from its first row, and never back, so
    // that a journal written by several runs plays in order. None, with the reason, when the
    // file cannot be opened, read or written, or holds something that is not a journal.
    // Standard output that cannot take the header is no refusal: notice() then says so. A new
    // file is laid out as `dialect` says (standard output has no byte order mark); a journal
    // that goes on keeps the layout of its header. The error is for the operator.
    static MadeObject<Journal> open(const QString &path, JournalClock clock = systemJournalClock(),
                                    JournalDialect dialect = systemJournalDialect());

    ~Journal();

    // Appends the row of `message`, whose outcome is `error` (empty: it was sent), stamped
    // with `began`, when its write began on the clock's steady time, or else now: a replay
    // starts each message at its t, so that it keeps the gaps it was sent with. False, with
    // the reason in lastError(), when the row could not be written; nothing of it is then in
    // the file, or, on a stream, the next row starts on a line of its own.
    bool record(const SentMessage &message, const QString &error,
                std::optional<std::chrono::microseconds> began = std::nullopt);

    // The journal clock's steady time, for a caller that stamps a write as it begins.
    std::chrono::microseconds steadyNow() const { return m_clock.steady(); }

    QString lastError() const { return m_lastError; }
    // What the operator is to be told after record(), once for each stretch of rows left
    // out: at the first row that cannot be written, why; at the next row that can, how many
    // were left out. Empty otherwise.
    QString notice() const { return m_notice; }

private:
    explicit Journal(JournalClock clock);
    // Takes the lock and appends `line`.
    bool write(const QByteArray &line);
    // Appends `line` on a line of its own; the lock is held.
    bool append(const QByteArray &line);

    // A moment of the steady clock and the t it stands for.
    struct Mark
    {
        std::chrono::microseconds steady;
        std::chrono::milliseconds t;
    };

    JournalClock m_clock;
    std::unique_ptr<JournalFile> m_file;
    QString m_name; // as the operator gave it
    JournalDialect m_dialect;
    std::optional<Mark> m_start;  // none until the first row of a journal that had none
    bool m_lineBreakOwed = false; // a stream that took part of a row
    QString m_lastError;
    QString m_notice;
    long long m_leftOut = 0; // rows not written since the last that was
};
