#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Steps that came due while the port was away after an unplug, and were not sent.
struct SkippedSteps
{
    long long first = 0; // from 1, over all rounds
    int firstRow = 0;
    long long count = 0;
};

// "4 steps that came due while the port was away were skipped: steps 2 to 5."
QString skippedStepsText(const SkippedSteps &skipped);

// What a play passes over after the port came back: the steps due before that moment, told in
// one warning once the play goes on.
class SkipTally
{
public:
    // The port is back at `when`, on the play's clock.
    void portBack(std::chrono::microseconds when) { m_backAt = when; }
    // Whether a step due at `due` came due while the port was away.
    bool cameDueWhileAway(std::chrono::microseconds due) const
    {
        return m_backAt && due < *m_backAt;
    }
    void skip(long long step, int row);
    // Tells `tell` of the steps skipped since the port came back, if any, and forgets them.
    void close(const std::function<void(const SkippedSteps &)> &tell);

private:
    std::optional<std::chrono::microseconds> m_backAt;
    SkippedSteps m_skipped;
};
