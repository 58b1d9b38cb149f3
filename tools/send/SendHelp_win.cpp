/*
 * Windows wording for the help: port name and stop status.
 */
#include "SendCommand.h"

QString examplePortName()
{
    return QStringLiteral("COM3");
}

QString stoppedPlayStatus()
{
    return QStringLiteral("130 a play stopped by Ctrl-C, Ctrl-Break or the console window closed");
}
