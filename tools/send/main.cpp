// rs232-send: the window's messages from a script or a test rig.
#include "LineSettings.h"
#include "PlayCommand.h"
#include "PlayOptions.h"
#include "PortChoice.h"
#include "SendExit.h"
#include "SendReconnect.h"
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

// The link to the port that --port names, or else to the one the window preselects, open and
// set to the device's line; none, with the reason in `error`, when that fails.
std::unique_ptr<TBlockSerial> openLink(const QCommandLineParser &parser,
                                       const QCommandLineOption &portOption, QString *error)
{
    QString name = parser.value(portOption);
    if (!parser.isSet(portOption)) {
        const PortChoice ports = systemPortChoice(error);
        if (!error->isEmpty())
            return nullptr;
        if (ports.preselected.empty()) {
            *error = QStringLiteral("This machine lists no serial port; name one with --port.");
            return nullptr;
        }
        name = QString::fromStdString(ports.preselected);
    }
    auto link = std::make_unique<TBlockSerial>();
    if (!link->open(name) || !link->configure()) {
        *error = link->lastError();
        return nullptr;
    }
    return link;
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
    const QCommandLineOption reconnect = reconnectOption();
    parser.addOptions({portOption, allOption, clearOption, listOption, reconnect});
    const PlayCommandLine playOptions = addPlayOptions(parser);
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
        if (parser.isSet(allOption) || parser.isSet(clearOption) || parser.isSet(reconnect) ||
            parser.isSet(playOptions.play) || !parser.positionalArguments().isEmpty())
            return fail(UsageError, QStringLiteral("--list sends nothing; give it alone."));
        QString error;
        const PortChoice ports = systemPortChoice(&error);
        if (!error.isEmpty())
            return fail(LineFailed, error);
        for (const std::string &name : ports.entries)
            std::printf("%s\n", name.c_str());
        return Sent;
    }

    QString usageError;
    std::optional<PlayRequest> play =
        readPlayRequest(parser, playOptions, parser.isSet(allOption), &usageError);
    const std::optional<std::chrono::milliseconds> reconnectWithin =
        readReconnect(parser, reconnect, &usageError);
    if (!usageError.isEmpty())
        return fail(UsageError, usageError);
    if (play) {
        if (parser.isSet(clearOption))
            return fail(UsageError, QStringLiteral("--play and --clear exclude each other."));
        play->reconnect = reconnectWithin;
        return runPlay(*play, [&](QString *error) { return openLink(parser, portOption, error); });
    }

    if (parser.isSet(allOption) && parser.isSet(clearOption))
        return fail(UsageError, QStringLiteral("--all and --clear exclude each other."));
    const SendMode mode = parser.isSet(clearOption) ? SendMode::ClearAll
                          : parser.isSet(allOption) ? SendMode::AllChannels
                                                    : SendMode::EachChannel;
    const SendRequest request = buildSendRequest(mode, parser.positionalArguments());
    if (!request.ok())
        return fail(UsageError, request.usageError);

    QString error;
    const std::unique_ptr<TBlockSerial> link = openLink(parser, portOption, &error);
    if (!link)
        return fail(LineFailed, error);
    std::optional<LinkReconnect> reconnecting;
    if (reconnectWithin)
        reconnecting.emplace(*link, *reconnectWithin, std::function<bool()>());
    for (const QByteArray &message : request.messages) {
        // A message cut short by an unplug goes again whole once the adapter is back.
        while (!link->writeBytes(message)) {
            if (!reconnecting)
                return fail(LineFailed, link->lastError());
            if (!reconnecting->again())
                return fail(LineFailed, reconnecting->failure());
        }
        // Silence after every message, also the last, so that the device does not read it
        // together with the next one, whether from this run or the next.
        std::this_thread::sleep_for(messageGap);
    }
    return Sent;
}
