// rs232-send: the window's messages from a script or a test rig.
#include "LineSettings.h"
#include "PlayCommand.h"
#include "PortChoice.h"
#include "SendExit.h"
#include "SendRequest.h"
#include "SerialPortList.h"
#include "TBlockSerial.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The port box's choice: the system's ports and the one the window preselects.
PortChoice systemPortChoice(QString *error)
{
    try {
        return portChoice(ListSerialPorts());
    } catch (const PortListError &failure) {
        *error = QString::fromStdString(failure.what());
        return {};
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rs232-send"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends the RS232 tester's messages to a device at 19200 baud, 8N1.\n\n"
        "  rs232-send --port ttyUSB0 U2=12.5 I3=\" -3.5\"   one message per value\n"
        "  rs232-send --port ttyUSB0 --all U1=12 U2=5      one all-channels message\n"
        "  rs232-send --port ttyUSB0 --clear               the clear-all byte\n"
        "  rs232-send --port ttyUSB0 --play ramp.csv --every 500ms\n"
        "                                                  a series, a row per step\n\n"
        "Exit status: 0 sent, 1 the port could not be opened or written, "
        "2 usage error (nothing is sent), 130 or 143 a play stopped by SIGINT or SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Serial port to send on; by default the one the window preselects."),
        QStringLiteral("NAME"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Send one all-channels message."));
    const QCommandLineOption clearOption(QStringLiteral("clear"),
                                         QStringLiteral("Send the clear-all byte."));
    const QCommandLineOption listOption(QStringLiteral("list"),
                                        QStringLiteral("Print the serial ports, one a line."));
    const QCommandLineOption playOption(
        QStringLiteral("play"),
        QStringLiteral("Play a series from a CSV file (- for standard input): a header of "
                       "channels, optionally after a first column t in seconds, then a row "
                       "per step."),
        QStringLiteral("FILE"));
    const QCommandLineOption everyOption(
        QStringLiteral("every"),
        QStringLiteral("With --play, start a step every DURATION, such as 500ms or 2s."),
        QStringLiteral("DURATION"));
    const QCommandLineOption loopOption(QStringLiteral("loop"),
                                        QStringLiteral("With --play, play the series again and "
                                                       "again."));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("With --play, stop after N steps."),
                                         QStringLiteral("N"));
    const QCommandLineOption dryRunOption(
        QStringLiteral("dry-run"),
        QStringLiteral("With --play, print each step's bytes and due time; send nothing."));
    parser.addOptions({portOption, allOption, clearOption, listOption, playOption, everyOption,
                       loopOption, countOption, dryRunOption});
    parser.addPositionalArgument(QStringLiteral("CHANNEL=VALUE"),
                                 QStringLiteral("A channel (U1-U4, I1-I4, T1-T4, H1-H4) and "
                                                "its value, at most 8 bytes."));
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(UsageError, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(Sent);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    if (parser.isSet(listOption)) {
        if (parser.isSet(allOption) || parser.isSet(clearOption) ||
            !parser.positionalArguments().isEmpty())
            return fail(UsageError, QStringLiteral("--list sends nothing; give it alone."));
        QString error;
        const PortChoice ports = systemPortChoice(&error);
        if (!error.isEmpty())
            return fail(LineFailed, error);
        for (const std::string &name : ports.entries)
            std::printf("%s\n", name.c_str());
        return Sent;
    }

    const auto systemPortName = [](QString *error) -> std::optional<QString> {
        const PortChoice ports = systemPortChoice(error);
        if (!error->isEmpty())
            return std::nullopt;
        if (ports.preselected.empty()) {
            *error = QStringLiteral("This machine lists no serial port; name one with --port.");
            return std::nullopt;
        }
        return QString::fromStdString(ports.preselected);
    };

    const bool playing = parser.isSet(playOption);
    for (const QCommandLineOption &option : {everyOption, loopOption, countOption, dryRunOption}) {
        if (parser.isSet(option) && !playing)
            return fail(UsageError,
                        QStringLiteral("--%1 goes with --play.").arg(option.names().front()));
    }
    if (playing) {
        if (parser.isSet(clearOption) || !parser.positionalArguments().isEmpty())
            return fail(UsageError, QStringLiteral("--play takes its values from the file; give "
                                                   "no CHANNEL=VALUE or --clear."));
        PlayRequest play;
        play.file = parser.value(playOption);
        play.series.allChannels = parser.isSet(allOption);
        if (parser.isSet(everyOption)) {
            play.series.every = parseDuration(parser.value(everyOption));
            if (!play.series.every)
                return fail(UsageError, QStringLiteral("--every takes a duration such as 500ms "
                                                       "or 2s, from 1ms to a day."));
        }
        play.play.loop = parser.isSet(loopOption);
        if (parser.isSet(countOption)) {
            bool ok = false;
            play.play.count = parser.value(countOption).toLongLong(&ok);
            if (!ok || *play.play.count < 1)
                return fail(UsageError, QStringLiteral("--count takes a whole number from 1."));
        }
        play.dryRun = parser.isSet(dryRunOption);
        return runPlay(play, [&](QString *error) -> std::unique_ptr<TBlockSerial> {
            QString name = parser.value(portOption);
            if (!parser.isSet(portOption)) {
                const std::optional<QString> listed = systemPortName(error);
                if (!listed)
                    return nullptr;
                name = *listed;
            }
            auto link = std::make_unique<TBlockSerial>();
            if (!link->open(name) || !link->configure()) {
                *error = link->lastError();
                return nullptr;
            }
            return link;
        });
    }

    if (parser.isSet(allOption) && parser.isSet(clearOption))
        return fail(UsageError, QStringLiteral("--all and --clear exclude each other."));
    const SendMode mode = parser.isSet(clearOption) ? SendMode::ClearAll
                          : parser.isSet(allOption) ? SendMode::AllChannels
                                                    : SendMode::EachChannel;
    const SendRequest request = buildSendRequest(mode, parser.positionalArguments());
    if (!request.ok())
        return fail(UsageError, request.usageError);

    QString portName = parser.value(portOption);
    if (!parser.isSet(portOption)) {
        QString error;
        const std::optional<QString> listed = systemPortName(&error);
        if (!listed)
            return fail(LineFailed, error);
        portName = *listed;
    }

    TBlockSerial link;
    if (!link.open(portName) || !link.configure())
        return fail(LineFailed, link.lastError());
    for (const QByteArray &message : request.messages) {
        if (!link.writeBytes(message))
            return fail(LineFailed, link.lastError());
        // Silence after every message, also the last, so that the device does not read it
        // together with the next one, whether from this run or the next.
        std::this_thread::sleep_for(messageGap);
    }
    return Sent;
}
