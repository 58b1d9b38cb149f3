#pragma once

#include <QStringList>

// Every path this process has passed to open() since the last call, in order. The test
// executable that links OpenWatch.cpp stands in front of the C library's open(), so that a
// test can show that a device it must never touch was never opened at all. It passes no open
// of /dev/tty, the console or a virtual console on (EACCES), but notes it all the same.
QStringList takeOpenedPaths();
