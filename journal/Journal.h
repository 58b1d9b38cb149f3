#pragma once

#include "JournalDialect.h"
#include "SentMessage.h"

#include <QDateTime>
#include <QFile>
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

// The record of every message the program tries to write (JournalFormat.h has its rows).
// Each row is one write of a whole line, made before record() returns, so that a crash or a
// pulled plug loses nothing that was already sent.
class Journal;

// A journal that is open, or why it could not be opened.
struct OpenedJournal
{
    std::unique_ptr<Journal> journal;
    QString error; // for the operator, when `journal` is none
};

class Journal
{
public:
    // Opens `path` to append to, "-" for standard output. A new or empty file gets the header;
    // in a journal that already has rows, t goes on from its first row, and never back, so
    // that a journal written by several runs plays in order. None, with the reason, when the
    // file cannot be opened, read or written, or holds something that is not a journal. A new
    // file is laid out as `dialect` says (standard output has no byte order mark); a journal
    // that goes on keeps the layout of its header.
    static OpenedJournal open(const QString &path, JournalClock clock = systemJournalClock(),
                              JournalDialect dialect = systemJournalDialect());

    // Appends the row of `message`, whose outcome is `error` (empty: it was sent), stamped
    // with `began`, when its write began on the clock's steady time, or else now: a replay
    // starts each message at its t, so that it keeps the gaps it was sent with. False, with
    // the reason in lastError(), when the row could not be written.
    bool record(const SentMessage &message, const QString &error,
                std::optional<std::chrono::microseconds> began = std::nullopt);

    // The journal clock's steady time, for a caller that stamps a write as it begins.
    std::chrono::microseconds steadyNow() const { return m_clock.steady(); }

    QString lastError() const { return m_lastError; }

private:
    explicit Journal(JournalClock clock);
    bool write(const QByteArray &line);

    // A moment of the steady clock and the t it stands for.
    struct Mark
    {
        std::chrono::microseconds steady;
        std::chrono::milliseconds t;
    };

    JournalClock m_clock;
    QFile m_file;
    QString m_name; // as the operator gave it
    JournalDialect m_dialect;
    std::optional<Mark> m_start; // none until the first row of a journal that had none
    bool m_lineBreakOwed = false;
    QString m_lastError;
};
