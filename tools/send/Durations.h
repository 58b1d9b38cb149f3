#pragma once

#include <QString>

#include <chrono>
#include <string>

// The times a series is played by: a row's t, and --every.

using Microseconds = std::chrono::microseconds;

// The latest time a row may have, and so the longest round: 365 days.
inline constexpr Microseconds longestSeriesTime = std::chrono::hours(24 * 365);
// The longest interval --every takes, and the shortest.
inline constexpr Microseconds longestInterval = std::chrono::hours(24);
inline constexpr Microseconds shortestInterval = std::chrono::milliseconds(1);

// A duration as --every takes it, "500ms", "2s", "1.5s", or why it is not one.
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

// A row's t: seconds as a decimal number, "0", "2.5" (or "2,5" with `decimalComma`), up to
// longestSeriesTime; or why it is none, in words that echo the cell.
struct Seconds
{
    Microseconds value{0};
    QString fault;
};
Seconds parseSeconds(const std::string &text, bool decimalComma);
