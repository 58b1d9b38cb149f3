#pragma once

#include <QString>

#include <chrono>
#include <string>

// The times a series is played by: a row's time, --every and --reconnect, read and printed
// here alone, so that what the program prints back is what it takes.

using Microseconds = std::chrono::microseconds;

// The latest time a row may have, and so the longest round: 365 days.
inline constexpr Microseconds longestSeriesTime = std::chrono::hours(24 * 365);
// The longest interval --every takes, and the shortest.
inline constexpr Microseconds longestInterval = std::chrono::hours(24);
inline constexpr Microseconds shortestInterval = std::chrono::milliseconds(1);

// A duration as an option takes it: a number with a unit, ms, s, m or h ("500ms", "1.5s",
// "2h"), or a sum of them from the largest unit down ("1m30s", "1h 30m"); or a clock time
// [h:]mm:ss[.fff] ("01:30", "00:00:01.5"). Or why it is not one.
struct Duration
{
    enum Fault
    {
        None,
        NotADuration,
        TooShort, // under shortestInterval
        TooLong,  // over longestInterval
    };
    Microseconds value{0};
    Fault fault = None;
};
Duration parseDuration(const QString &text);

// `time` as parseDuration() takes it: "500ms", "2s", "1.5s", "1m30s", "2h", "1h0m5s";
// under a second to the microsecond, else to the millisecond.
QString durationText(Microseconds time);

// A row's time: seconds as a decimal number, "0", "2.5", or a clock time [h:]mm:ss[.fff],
// "01:30", "00:00:01.5" (either with a decimal comma with `decimalComma`), up to
// longestSeriesTime; or why it is none, in words that echo the cell.
struct Seconds
{
    Microseconds value{0};
    QString fault;
};
Seconds parseSeconds(const std::string &text, bool decimalComma);
