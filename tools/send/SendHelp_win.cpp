#include "SendCommand.h"

#include "LineSettings.h"

QString sendDescription()
{
    return QStringLiteral(
               "Sends the RS232 tester's messages to a device at %1.\n\n"
               "  rs232-send --port COM3 U2=12.5 I3=\" -3.5\"   one message per value\n"
               "  rs232-send --port COM3 --all U1=12 U2=5      one all-channels message\n"
               "  rs232-send --port COM3 --clear               the clear-all byte\n"
               "  rs232-send --port COM3 --play ramp.csv --every 500ms\n"
               "                                               a series, a row per step\n\n"
               "Exit status: 0 sent, 1 the port could not be opened or written, or the journal "
               "opened, "
               "2 usage error (nothing is sent), 130 a play stopped by Ctrl-C, Ctrl-Break or the "
               "console window closed.")
        .arg(lineText());
}

QString examplePortName()
{
    return QStringLiteral("COM3");
}
