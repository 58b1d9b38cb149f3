#pragma once

#include "SentMessage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

// A recorded series of channel values, as rs232-send --play reads it from CSV: a header row of
// channel names (U1 … H4, any of them, in any order), optionally after a first column `t`
// with each row's time in seconds from the start; then one row per step. A cell is a value as
// the window takes it; an empty cell leaves its channel out of the step. A journal is a series
// with columns of its own (JournalColumns.h): a row is then the one message it names, and a
// row that was not sent is skipped.

using Microseconds = std::chrono::microseconds;

struct SeriesStep
{
    int row;                     // where it is in the file, for messages
    Microseconds due;            // from the start of the round
    QList<SentMessage> messages; // each one write; none for a row of empty cells
};

struct Series
{
    std::vector<SeriesStep> steps;
    // How long one round lasts, for --loop: the time of the last row with `t`, the steps
    // times the interval with --every, and 0 (back to back) with neither.
    Microseconds roundLength{0};
    bool timed = false;
    QStringList notes; // rows of a journal that are skipped, "row 5 skipped: it was not sent: …"
    QString error;     // "row 3, column 2: …"; empty when the series is sound

    bool ok() const { return error.isEmpty(); }
};

struct SeriesOptions
{
    bool allChannels = false;          // one all-channels message per step
    std::optional<Microseconds> every; // the interval between steps, when there is no `t`
};

// Reads and checks the whole series, so that nothing is sent from a file with a fault in it.
Series buildSeries(std::string_view csvText, const SeriesOptions &options);

// "500ms", "2s", "1.5s": a positive duration of at most a day; none for anything else.
std::optional<Microseconds> parseDuration(const QString &text);
