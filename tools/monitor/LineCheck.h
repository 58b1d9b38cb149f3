#pragma once

#include <QStringList>

#include <termios.h>

// How a sender's line settings differ from the device's (deviceLine, raw): one short phrase
// per difference, none when they match.
QStringList lineDifferences(const termios &settings);
