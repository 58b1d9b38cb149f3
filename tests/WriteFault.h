#pragma once

#include <sys/types.h>

// The next write() of this process to the character device `device` fails with `error` and
// takes nothing, as a driver's fault on the line would, while the tty stays up; every other
// write goes on to the C library. The test executable that links WriteFault.cpp stands in
// front of the C library's write(): no pty state fails a write but a hang-up.
void failNextWrite(dev_t device, int error);

// The device number of the character device at `path`; 0 when there is none.
dev_t deviceNumber(const char *path);
