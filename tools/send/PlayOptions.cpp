/*
 * Registers the play options with a command-line parser and later turns what was parsed into a
 * PlayRequest. The two steps share a PlayCommandLine: addPlayOptions() has to run before the
 * arguments are parsed, and readPlayRequest() then looks the values up through the same option
 * objects. Combinations of options are checked before single values, and the first fault ends the
 * reading, so one usage error at most is reported.
 */
#include "PlayOptions.h"

PlayCommandLine addPlayOptions(QCommandLineParser &parser)
{
    PlayCommandLine options{
        {QStringLiteral("play"),
         QStringLiteral("Play a series from a CSV file (- for standard input): a header of "
                        "channels, optionally after a first column t in seconds, then a row "
                        "per step."),
         QStringLiteral("FILE")},
        {QStringLiteral("every"),
         QStringLiteral("With --play, start a step every DURATION, such as 500ms or 2s."),
         QStringLiteral("DURATION")},
        {QStringLiteral("loop"), QStringLiteral("With --play, play the series again and again.")},
        {QStringLiteral("count"), QStringLiteral("With --play, stop after N steps."),
         QStringLiteral("N")},
        {QStringLiteral("dry-run"),
         QStringLiteral("With --play, print each step's bytes and due time; send nothing.")},
    };
    parser.addOptions({options.play, options.every, options.loop, options.count, options.dryRun});
    return options;
}

// None has two meanings: with no play option given, `usageError` is left untouched, and on a fault
// it is set. The caller has to look at it to tell the two apart.
std::optional<PlayRequest> readPlayRequest(const QCommandLineParser &parser,
                                           const PlayCommandLine &options, bool allChannels,
                                           QString *usageError)
{
    const bool playing = parser.isSet(options.play);
    // Checked before the plain return for no --play below, or a lone --every would be dropped
    // without a word.
    for (const QCommandLineOption &option :
         {options.every, options.loop, options.count, options.dryRun}) {
        if (parser.isSet(option) && !playing) {
            *usageError = QStringLiteral("--%1 goes with --play.").arg(option.names().front());
            return std::nullopt;
        }
    }
    if (!playing)
        return std::nullopt;
    if (!parser.positionalArguments().isEmpty()) {
        *usageError = QStringLiteral("--play takes its values from the file; give no "
                                     "CHANNEL=VALUE.");
        return std::nullopt;
    }
    PlayRequest request;
    request.file = parser.value(options.play);
    request.series.allChannels = allChannels;
    if (parser.isSet(options.every)) {
        request.series.every = parseDuration(parser.value(options.every));
        if (!request.series.every) {
            *usageError = QStringLiteral("--every takes a duration such as 500ms or 2s, from "
                                         "1ms to a day.");
            return std::nullopt;
        }
    }
    request.play.loop = parser.isSet(options.loop);
    if (parser.isSet(options.count)) {
        bool ok = false;
        request.play.count = parser.value(options.count).toLongLong(&ok);
        // "5" gives 5; "2.5" or a number too large clears `ok`, and "0" parses but is under 1.
        if (!ok || *request.play.count < 1) {
            *usageError = QStringLiteral("--count takes a whole number from 1.");
            return std::nullopt;
        }
    }
    request.dryRun = parser.isSet(options.dryRun);
    return request;
}
