// The kernel's own record of the line speed, in a file of its own: <asm/termbits.h>, which
// declares it, and glibc's <termios.h> define the same names.
#include <asm/termbits.h>
#include <sys/ioctl.h>

// The output speed in baud, however it was set: by a speed constant (B19200) or, as Wine 10
// does, by number (BOTHER and c_ospeed), which glibc's cfgetospeed() cannot read.
int ptyOutputBaud(int fd)
{
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0)
        return -1;
    if ((line.c_cflag & CBAUD) == BOTHER)
        return int(line.c_ospeed);
    switch (line.c_cflag & CBAUD) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B115200:
        return 115200;
    default:
        return -1;
    }
}
