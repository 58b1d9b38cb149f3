#pragma once

#include <QStringList>

#include <termios.h>

// How a sender's line settings differ from the device's (19200 baud, 8N1, no flow control,
// raw): one short phrase per difference, none when they match.
QStringList lineDifferences(const termios &settings);
