// rs232-devicehost COMn[,COMm...] PROGRAM [ARGUMENT...]
//
// Lends a pty to a Windows program under Wine as the port COMn of $WINEPREFIX (and under each
// further name, so that a suite can open COM10 and up), runs PROGRAM
// (such as "wine tst_link_win.exe") with its standard input and output joined to this host,
// answers its requests (DeviceHost.h) on the pty's master end, and exits with its status.
#include "DeviceHost.h"
#include "PtyDevice.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

QByteArray lineSettingsText(const termios &line, int baud)
{
    const auto flag = [](bool on, const char *name) {
        return QByteArray(on ? "" : "-") + name;
    };
    return QByteArray::number(baud) + (((line.c_cflag & CSIZE) == CS8) ? " cs8" : " not-cs8") +
           ' ' + flag(line.c_cflag & PARENB, "parenb") + ' ' +
           flag(line.c_cflag & CSTOPB, "cstopb") + ' ' + flag(line.c_cflag & CRTSCTS, "crtscts") +
           ' ' + flag(line.c_iflag & IXON, "ixon") + ' ' + flag(line.c_iflag & IXOFF, "ixoff") +
           ((line.c_lflag & (ICANON | ECHO)) || (line.c_oflag & OPOST) ? " cooked" : " raw");
}

QByteArray answer(PtyDevice &device, const QByteArray &request)
{
    const QList<QByteArray> words = request.trimmed().split(' ');
    const QByteArray &verb = words.value(0);
    if (verb == "read" && words.size() == 3)
        return "bytes " +
               device.read(words[1].toLongLong(), milliseconds(words[2].toInt())).toHex();
    if (verb == "quiet" && words.size() == 2)
        return "bytes " + device.readFor(milliseconds(words[1].toInt())).toHex();
    if (verb == "line")
        return lineSettingsText(device.lineSettings(), device.outputBaud());
    if (verb == "stop") {
        device.stopReading();
        return "ok";
    }
    if (verb == "resume") {
        device.resumeReading();
        return "ok";
    }
    return "error: unknown request " + request.trimmed();
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "rs232-devicehost: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return fail("usage: rs232-devicehost COMn[,COMm...] PROGRAM [ARGUMENT...]");
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix || !*prefix)
        return fail("WINEPREFIX is not set: the pty goes into a private prefix only");

    PtyDevice device;
    const QList<QByteArray> ports = QByteArray(argv[1]).split(',');
    QList<QByteArray> links;
    const auto unlinkAll = [&links] {
        for (const QByteArray &link : links)
            ::unlink(link.constData());
    };
    for (const QByteArray &port : ports) {
        const QByteArray link = QByteArray(prefix) + "/dosdevices/" + port.toLower();
        ::unlink(link.constData());
        if (::symlink(QFile::encodeName(device.slavePath()).constData(), link.constData()) != 0) {
            unlinkAll();
            return fail("cannot link " + link.toStdString());
        }
        links << link;
    }
    const QByteArray port = ports.front();

    int toProgram[2];
    int fromProgram[2];
    if (::pipe(toProgram) != 0 || ::pipe(fromProgram) != 0) {
        unlinkAll();
        return fail("pipe failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(toProgram[0], STDIN_FILENO);
        ::dup2(fromProgram[1], STDOUT_FILENO);
        for (const int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]})
            ::close(fd);
        ::setenv(devicePortVariable, port.constData(), 1);
        ::execvp(argv[2], argv + 2);
        std::perror("rs232-devicehost: exec");
        ::_exit(127);
    }
    ::close(toProgram[0]);
    ::close(fromProgram[1]);

    FILE *requests = ::fdopen(fromProgram[0], "r");
    char *line = nullptr;
    size_t capacity = 0;
    while (::getline(&line, &capacity, requests) > 0) {
        const QByteArray reply = answer(device, line) + '\n';
        if (::write(toProgram[1], reply.constData(), static_cast<size_t>(reply.size())) < 0)
            break;
    }
    std::free(line);
    std::fclose(requests);
    ::close(toProgram[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    unlinkAll();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
