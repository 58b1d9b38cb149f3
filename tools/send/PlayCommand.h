#pragma once

#include "Made.h"
#include "PlayPort.h"
#include "SendCommand.h"

#include <QString>

#include <functional>
#include <memory>

// Opens the port to play on, or says why it cannot.
using PortOpener = std::function<MadeObject<PlayPort>()>;

// rs232-send --play: reads and checks the whole series first, then prints it (--dry-run) or
// plays it on the port that `openPort` opens, on the steady clock, recording each message in
// the journal at `journalPath`, when one is named, which is opened before the port. Returns
// the exit status.
int runPlay(const PlayRequest &request, const QString &journalPath, const PortOpener &openPort);

// A series file's bytes, or why they cannot be read; "-" is standard input.
struct SeriesFile
{
    QByteArray bytes;
    QString error;
};
SeriesFile readSeriesFile(const QString &name);

// Larger than a day of steps at 10 ms; a bound, so that naming /dev/zero cannot eat memory.
inline constexpr qint64 largestSeries = 64 * 1024 * 1024;
