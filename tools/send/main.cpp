// rs232-send: the window's messages from a script or a test rig.
#include "LinkPort.h"
#include "PlayCommand.h"
#include "PortCommands.h"
#include "SendCommand.h"
#include "SendExit.h"
#include "StopRequest.h"
#include "Terminal.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    noteStandardInput();
    // A reader that closes early (--list | head -1, a journal on standard output, a closed
    // standard error) fails a write; the program goes on and ends on its own terms.
    ignoreBrokenPipe();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rs232-send"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    const SendCommand command = parseSendCommand(QCoreApplication::arguments());
    switch (command.kind) {
    case SendCommand::Help:
    case SendCommand::Version:
        return printOut(command.text);
    case SendCommand::UsageError:
        return fail(UsageError, command.text);
    case SendCommand::PortMissing:
        return portMissing();
    case SendCommand::List:
        return listPorts();
    case SendCommand::Send:
        return sendMessages(*command.port, command.messages, command.journal, command.reconnect);
    case SendCommand::Play:
        return runPlay(command.play, command.journal, [&command] {
            MadeObject<LinkPort> opened = LinkPort::open(command.port.value_or(QString()));
            if (opened.ok() && command.reconnect)
                opened.made->reconnectWithin(
                    *command.reconnect, [] { return stopSignal() != 0; }, warn);
            return MadeObject<PlayPort>{std::move(opened.made), opened.error};
        });
    }
    return UsageError;
}
