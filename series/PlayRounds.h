#pragma once

#include "Series.h"

// Steps of one series, round after round, for the player and the dry run.
class Rounds
{
public:
    explicit Rounds(const Series &series)
        : m_series(series)
        , m_cursor(series.steps())
    {}
    void next(SeriesStep &step)
    {
        if (!m_cursor.next(step)) {
            m_cursor = m_series.steps();
            ++m_round;
            m_cursor.next(step);
        }
    }
    long long round() const { return m_round; }
    // When a step due at `due` in its round is due from the start of the play.
    Microseconds fromStart(Microseconds due) const { return m_series.roundLength * m_round + due; }

private:
    const Series &m_series;
    Series::Cursor m_cursor;
    long long m_round = 0;
};
