#pragma once

#include "Play.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class TBlockSerial;

struct PlayRequest
{
    QString file; // "-" for standard input
    SeriesOptions series;
    PlayOptions play;
    bool dryRun = false;
    // After an unplug, how long to wait for the same adapter; none: the play ends there.
    std::optional<std::chrono::milliseconds> reconnect;
};

// Opens the port to play on, or says why it cannot.
using PortOpener = std::function<std::unique_ptr<TBlockSerial>(QString *error)>;

// rs232-send --play: reads and checks the whole series first, then prints it (--dry-run) or
// plays it on the port that `openPort` opens. Returns the exit status.
int runPlay(const PlayRequest &request, const PortOpener &openPort);
