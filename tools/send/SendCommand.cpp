/*
 * Turns the program's arguments into one SendCommand that says what to do, without touching a port
 * or a file itself. parseSendCommand() settles help and version first, then picks list, play or
 * send; playCommand() and sendCommand() check the options of their own kind and fill in the
 * command. withLineOptions() comes last and adds the port, the journal and the reconnect time. The
 * first fault found ends the parsing as a UsageError whose text is shown to the user, so later
 * faults stay unreported until it is mended.
 */
#include "SendCommand.h"

#include "Channels.h"
#include "Journal.h"
#include "SendRequest.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Lets a check refuse the arguments in one return. A fresh command is built, so nothing that was
// already filled in goes along with the error.
SendCommand usage(const QString &text)
{
    SendCommand command;
    command.kind = SendCommand::UsageError;
    command.text = text;
    return command;
}

// One instance serves both to register the options with the parser and to look their values up
// afterwards. An option added here also has to go into the addOptions() list in
// parseSendCommand(), or the parser does not know it.
struct Options
{
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Serial port to send on; needed for anything that "
                                           "writes (see --list)."),
                            QStringLiteral("NAME")};
    QCommandLineOption all{QStringLiteral("all"), QStringLiteral("Send one all-channels message.")};
    QCommandLineOption clear{QStringLiteral("clear"), QStringLiteral("Send the clear-all byte.")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Print the serial ports, one a line.")};
    QCommandLineOption play{
        QStringLiteral("play"),
        QStringLiteral("Play a series from a CSV file (- for standard input): a header of "
                       "channels, optionally after a first column of times (t, time or t [s]) in "
                       "seconds or [h:]mm:ss, then a row per step. Cells are apart by commas, "
                       "semicolons or tabs."),
        QStringLiteral("FILE")};
    QCommandLineOption every{
        QStringLiteral("every"),
        QStringLiteral("With --play, start a step every DURATION, such as 500ms, 2s, 1m30s "
                       "or 01:30."),
        QStringLiteral("DURATION")};
    QCommandLineOption loop{QStringLiteral("loop"),
                            QStringLiteral("With --play, play the series again and again.")};
    QCommandLineOption count{QStringLiteral("count"),
                             QStringLiteral("With --play, stop after N steps."),
                             QStringLiteral("N")};
    QCommandLineOption dryRun{
        QStringLiteral("dry-run"),
        QStringLiteral("With --play, print each step's bytes and due time; send nothing.")};
    QCommandLineOption journal{
        QStringLiteral("journal"),
        QStringLiteral("Add a row to FILE (- for standard output) for every message sent: its "
                       "time, values, bytes and outcome. --play FILE sends them again."),
        QStringLiteral("FILE")};
    QCommandLineOption reconnect{
        QStringLiteral("reconnect"),
        QStringLiteral("After an unplug, wait up to DURATION (such as 30s or 2m) for the same "
                       "adapter, open it again and go on; steps of a play that came due "
                       "meanwhile are skipped. A different adapter is never opened."),
        QStringLiteral("DURATION")};
};

// --reconnect's duration; none when it is no duration from 1ms to a day.
std::optional<std::chrono::milliseconds> reconnectTime(const QString &value)
{
    const Duration duration = parseDuration(value);
    // Rounded up to whole milliseconds, so that the wait is never shorter than asked.
    if (duration.fault == Duration::None)
        return std::chrono::ceil<std::chrono::milliseconds>(duration.value);
    return std::nullopt;
}

// Tells a duration that is out of range from text that is no duration at all. The value and the
// limit go into one arg() call, which fills both places at once; chained calls would take a "%2"
// typed by the user for a placeholder.
QString everyFault(const QString &value, Duration::Fault fault)
{
    switch (fault) {
    case Duration::TooShort:
        return QStringLiteral("--every %1 is under %2, the shortest interval.")
            .arg(value, durationText(shortestInterval));
    case Duration::TooLong:
        return QStringLiteral("--every %1 is over %2, the longest interval.")
            .arg(value, durationText(longestInterval));
    default:
        return QStringLiteral("--every takes a duration such as 500ms, 2s, 1m30s or 01:30, from "
                              "%1 to %2.")
            .arg(durationText(shortestInterval), durationText(longestInterval));
    }
}

SendCommand playCommand(const QCommandLineParser &parser, const Options &options)
{
    for (const QCommandLineOption *option :
         {&options.every, &options.loop, &options.count, &options.dryRun}) {
        if (parser.isSet(*option) && !parser.isSet(options.play))
            return usage(QStringLiteral("--%1 goes with --play.").arg(option->names().front()));
    }
    // --all is not refused here: with --play it selects all-channels messages for the series.
    if (parser.isSet(options.clear))
        return usage(QStringLiteral("--play and --clear exclude each other."));
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("--play takes its values from the file; give no "
                                    "CHANNEL=VALUE."));
    SendCommand command;
    command.kind = SendCommand::Play;
    PlayRequest &request = command.play;
    request.file = parser.value(options.play);
    request.series.allChannels = parser.isSet(options.all);
    if (parser.isSet(options.every)) {
        const QString value = parser.value(options.every);
        const Duration every = parseDuration(value);
        // Only a duration without a fault reaches the request; with --every absent, `series.every`
        // keeps its default.
        if (every.fault != Duration::None)
            return usage(everyFault(value, every.fault));
        request.series.every = every.value;
    }
    request.play.loop = parser.isSet(options.loop);
    if (parser.isSet(options.count)) {
        bool ok = false;
        // toLongLong() clears `ok` for text such as "2.5" and for numbers beyond the range of long
        // long. "0" and "-3" do parse, so the lower limit needs its own test.
        request.play.count = parser.value(options.count).toLongLong(&ok);
        if (!ok || *request.play.count < 1)
            return usage(QStringLiteral("--count takes a whole number from 1 to %1.")
                             .arg(std::numeric_limits<long long>::max()));
    }
    request.dryRun = parser.isSet(options.dryRun);
    return command;
}

SendCommand sendCommand(const QCommandLineParser &parser, const Options &options)
{
    // Reached only without --play, so each of these four options is a mistake here. Refusing them
    // keeps a forgotten --play from turning a dry run into a real send.
    for (const QCommandLineOption *option :
         {&options.every, &options.loop, &options.count, &options.dryRun}) {
        if (parser.isSet(*option))
            return usage(QStringLiteral("--%1 goes with --play.").arg(option->names().front()));
    }
    if (parser.isSet(options.all) && parser.isSet(options.clear))
        return usage(QStringLiteral("--all and --clear exclude each other."));
    // With --all and --clear together ruled out above, the order of these tests does not matter;
    // neither of them means one message per value.
    const SendMode mode = parser.isSet(options.clear) ? SendMode::ClearAll
                          : parser.isSet(options.all) ? SendMode::AllChannels
                                                      : SendMode::EachChannel;
    // Builds and checks all the messages now, while nothing is open, so a bad last value keeps the
    // first from being sent.
    const SendRequest request = buildSendRequest(mode, parser.positionalArguments());
    if (!request.ok())
        return usage(request.usageError);
    SendCommand command;
    command.kind = SendCommand::Send;
    command.messages = request.messages;
    return command;
}

// --port, --journal and --reconnect, which every command that writes shares.
SendCommand withLineOptions(SendCommand command, const QCommandLineParser &parser,
                            const Options &options)
{
    // A given port is checked even for a command that does not write, such as a dry run. Only the
    // test is trimmed: the name is stored as it was typed.
    if (parser.isSet(options.port)) {
        if (parser.value(options.port).trimmed().isEmpty())
            return usage(QStringLiteral("--port takes the name of a port, such as %1; it is "
                                        "empty.")
                             .arg(examplePortName()));
        command.port = parser.value(options.port);
    } else if (command.kind == SendCommand::Send ||
               (command.kind == SendCommand::Play && !command.play.dryRun)) {
        // A script that forgot the port would write to whichever the system lists first.
        command.kind = SendCommand::PortMissing;
        // Returns before the journal and reconnect options are read, so a fault in those shows
        // only once a port is named. The rest of the command stays filled in; only its kind
        // changes.
        return command;
    }
    // Empty when --journal is absent, which stands for no journal; the test below tells that from
    // an empty name that was given.
    command.journal = parser.value(options.journal);
    // An empty name would send with no journal kept, which the caller asked for.
    if (parser.isSet(options.journal) && command.journal.isEmpty())
        return usage(emptyJournalText());
    if (parser.isSet(options.reconnect)) {
        command.reconnect = reconnectTime(parser.value(options.reconnect));
        // None after a given --reconnect means a bad duration. Without the option the field also
        // stays none, and then there is no waiting for an adapter.
        if (!command.reconnect)
            return usage(QStringLiteral("--reconnect takes a duration such as 30s, 2m or 500ms, "
                                        "from %1 to %2.")
                             .arg(durationText(shortestInterval), durationText(longestInterval)));
    }
    return command;
}

} // namespace

SendCommand parseSendCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(sendDescription());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Has to outlive the choice of command below, as the helpers look their values up through it.
    const Options options;
    parser.addOptions({options.port, options.all, options.clear, options.list, options.play,
                       options.every, options.loop, options.count, options.dryRun, options.journal,
                       options.reconnect});
    parser.addPositionalArgument(QStringLiteral("CHANNEL=VALUE"),
                                 QStringLiteral("A channel (%1) and its value, at most %2 bytes.")
                                     .arg(QString::fromStdString(channelRangesText()))
                                     .arg(maxValueBytes));
    // Comes before help and version, so an unknown option beside --help is a usage error.
    // `arguments` has to start with the program's name, which the parser skips.
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // Printed by the program itself, never by Qt, which shows a message box on Windows.
    if (parser.isSet(help)) {
        // Returned before the options are checked against each other: --help together with --all
        // and --clear still prints the help, and --help wins over --version.
        SendCommand command;
        command.kind = SendCommand::Help;
        command.text = parser.helpText();
        return command;
    }
    if (parser.isSet(version)) {
        SendCommand command;
        command.kind = SendCommand::Version;
        // Both come from the application object, so the caller has to set them before parsing.
        command.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                     QCoreApplication::applicationVersion());
        return command;
    }
    SendCommand command;
    if (parser.isSet(options.list)) {
        // --port is left out of this list: "--list --port NAME" still lists, while an option that
        // asks for sending is refused.
        for (const QCommandLineOption *option :
             {&options.all, &options.clear, &options.play, &options.every, &options.loop,
              &options.count, &options.dryRun, &options.journal, &options.reconnect}) {
            if (parser.isSet(*option))
                return usage(QStringLiteral("--list sends nothing; give it alone."));
        }
        if (!parser.positionalArguments().isEmpty())
            return usage(QStringLiteral("--list sends nothing; give it alone."));
        command.kind = SendCommand::List;
    } else if (parser.isSet(options.play)) {
        // From here on --play decides the kind, and --all is a detail of it; a --clear beside it
        // is refused inside.
        command = playCommand(parser, options);
    } else {
        command = sendCommand(parser, options);
    }
    // Must not go on to withLineOptions(), which could replace the first error's text with a
    // complaint about --port.
    if (command.kind == SendCommand::UsageError)
        return command;
    return withLineOptions(std::move(command), parser, options);
}
