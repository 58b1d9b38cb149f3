#pragma once

#include "CsvReader.h"
#include "Durations.h"
#include "JournalColumns.h"
#include "SentMessage.h"
#include "SeriesFault.h"
#include "SeriesText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

// A recorded series of channel values, as rs232-send --play reads it from CSV: a header row of
// channel names (U1 … H4, any of them, in any order), optionally after a first column of times
// (`t`, `time`, `t [s]`: SeriesRows.cpp) with each row's time from the start, in seconds or
// [h:]mm:ss; then one row per step. A cell is a value as the window takes it; an empty cell
// leaves its channel out of the step. A journal is a series
// with columns of its own (JournalColumns.h): a row is then the one message it names, and a
// row that was not sent is skipped; its times count from the first row that plays.
//
// The series is checked whole before anything is sent, but its steps are built again from the
// text as they are played, one at a time, so that a large file costs little more than itself.

struct SeriesStep
{
    int row = 0;                 // where it is in the file, for messages
    Microseconds due{0};         // from the start of the round
    QList<SentMessage> messages; // each one write; none for a row of empty cells
};

// The rows of a journal that a play skips, because they were not sent then.
struct SkippedRows
{
    static constexpr int noted = 20; // the notes kept; the rest are only counted
    QStringList notes;               // "row 5 skipped: it was not sent: …"
    long long count = 0;
};

struct SeriesOptions
{
    bool allChannels = false; // one all-channels message per step
    // The interval between steps, when there is no `t` or the series is a journal.
    std::optional<Microseconds> every;
};

class Series
{
public:
    class Cursor;

    // Reads and checks the whole series, so that nothing is sent from a file with a fault in
    // it; stops at the first fault. `utf8` is the file's text (decodeSeriesText()).
    static Series check(QByteArray utf8, const SeriesOptions &options);
    // The same for a file's text as decodeSeriesText() read it, whose faults name its encoding.
    static Series check(SeriesText text, const SeriesOptions &options);

    bool ok() const { return !fault; }
    // The fault in words (seriesFaultText()); empty when the series is sound.
    QString error() const { return fault ? seriesFaultText(*fault) : QString(); }
    // The steps of one round, from the first.
    Cursor steps() const;

    std::optional<SeriesFault> fault; // none when the series is sound
    bool timed = false;
    long long stepCount = 0;
    // How long one round lasts, for --loop: the time of the last row with `t`, the steps
    // times the interval with --every, and 0 (back to back) with neither.
    Microseconds roundLength{0};
    Microseconds firstDue{0};
    Microseconds lastDue{0};
    int firstRow = 0;
    // The shortest time between two steps one after the other within a round; none with
    // fewer than two steps or untimed.
    std::optional<Microseconds> shortestStep;
    // How long the line is busy with a step: its messages on the wire, each with the pause
    // after it; the longest of any step, and the last step's.
    Microseconds longestOnLine{0};
    Microseconds lastOnLine{0};
    // The first step, within a round, due before the step before it has left the line.
    struct TightStep
    {
        long long step = 0; // from 1
        int row = 0;
        Microseconds apart{0};  // after the step before
        Microseconds needed{0}; // the line time of the step before
    };
    std::optional<TightStep> firstTight;
    SkippedRows skipped;

    struct Header
    {
        bool timeColumn = false;
        std::vector<int> channels; // channel number of each column after t; 0 for a journal's
        JournalHeader journal;
        std::size_t width = 0;
    };

private:
    // Reads every step once, as a play will, for the faults and the figures above.
    void checkSteps();
    void noteStep(const SeriesStep &step);

    QByteArray m_text;
    char m_separator = ',';
    Microseconds m_origin{0}; // a journal's t of its first row that plays
    Header m_header;
    SeriesOptions m_options;
};

class Series::Cursor
{
public:
    // The next step of the round; false after the last, or at a fault that fault() holds.
    bool next(SeriesStep &step);
    const std::optional<SeriesFault> &fault() const { return m_fault; }

private:
    friend class Series;
    // Notes each row it skips in `skipped`, when given.
    explicit Cursor(const Series &series, SkippedRows *skipped = nullptr);
    // The next row with its time, checked; false after the last or at a fault.
    bool nextRow(SeriesStep &step);

    const Series *m_series;
    SkippedRows *m_skipped;
    CsvReader m_reader;
    CsvRecord m_record;
    long long m_index = 0;
    Microseconds m_previous{0};
    std::optional<SeriesFault> m_fault;
};
