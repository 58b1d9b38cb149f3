#pragma once

#include "Series.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct PlayOptions
{
    bool loop = false;              // start the series again after its last step
    std::optional<long long> count; // stop after this many steps
};

// What the player needs of the world, so that it runs against a port or a test alike.
struct PlayHooks
{
    // Puts one message on the line, whole, and returns once it is sent; false when it failed.
    std::function<bool(const QByteArray &)> write;
    // True once the operator asked to stop; looked at between messages and while waiting.
    std::function<bool()> stopRequested;
    // A step that could not start on time, because the one before was still on the wire.
    std::function<void(const QString &)> warn;
    // True once the device behind the port is gone for good (unplugged); looked at while
    // waiting, so that a long pause between steps does not hide it. May be empty.
    std::function<bool()> lineLost;
    // After a failed write or a lost line: waits for the port to come back and opens it
    // again; true when the play can go on. Empty: the play ends there.
    std::function<bool()> reconnect;
    // After each step: how many are done, of how many (none when looping without a count),
    // and how long until the last is due.
    std::function<void(long long done, std::optional<long long> total, Microseconds left)> progress;
};

struct PlayResult
{
    long long stepsSent = 0;
    long long stepsSkipped = 0; // came due while the port was away
    bool stopped = false;       // stopRequested() said so; every message sent was whole
    int failedRow = 0;          // the row whose message could not be written; 0 when none
    long long failedStep = 0;   // its step number, from 1
};

// Plays the series on one clock: step k starts at the start plus its time in the series,
// plus whole rounds when looping, so that a long play does not drift. A step that comes due
// while the one before is still on the wire goes out late, with a warning, never dropped or
// merged. The messages within a step are apart by the line's message gap. Untimed series go
// step after step, with the gap between them.
PlayResult play(const Series &series, const PlayOptions &options, const PlayHooks &hooks);

// Where a play goes on after the port was away until `elapsed` from the start: at the step
// after `index`, or at `index` itself when none of it was sent (`started` false), and for a
// timed series past every step that came due meanwhile, so that none goes out late in a
// burst. `total` as play() counts steps: -1 when looping without end.
long long stepAfterGap(const Series &series, long long total, long long index, bool started,
                       Microseconds elapsed);

// The steps that play() would send, each as "+SECONDS  row R  HEX …" a line, without sending.
// A loop without a count shows one round.
QString dryRun(const Series &series, const PlayOptions &options);
