#pragma once

#include "PlayCommand.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

// rs232-send's options for playing a series.
struct PlayCommandLine
{
    QCommandLineOption play;
    QCommandLineOption every;
    QCommandLineOption loop;
    QCommandLineOption count;
    QCommandLineOption dryRun;
};

// Adds the play options to `parser`.
PlayCommandLine addPlayOptions(QCommandLineParser &parser);

// What the parsed arguments ask to play: none when they do not ask for --play. A usage error,
// such as --every without --play or a bad duration, is set in `usageError`.
std::optional<PlayRequest> readPlayRequest(const QCommandLineParser &parser,
                                           const PlayCommandLine &options, bool allChannels,
                                           QString *usageError);
