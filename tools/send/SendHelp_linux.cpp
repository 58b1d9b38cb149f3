/*
 * Linux wording for the help: port name and stop statuses.
 */
#include "SendCommand.h"

QString examplePortName()
{
    return QStringLiteral("ttyUSB0");
}

QString stoppedPlayStatus()
{
    // 128 plus SIGINT's 2 or SIGTERM's 15.
    return QStringLiteral("130 or 143 a play stopped by SIGINT or SIGTERM");
}
