// rs232-devicehost COMn[,COMm...] PROGRAM [ARGUMENT...]
//
// Lends a pty to a Windows program under Wine as the port COMn of $WINEPREFIX (and under each
// further name, so that a suite can open COM10 and up), runs PROGRAM
// (such as "wine tst_link_win.exe") with its standard input and output joined to this host,
// answers its requests (DeviceHost.h) on the pty's master end, and exits with its status.
#include "DeviceHost.h"
#include "ArrivalRecorder.h"
#include "PtyDevice.h"

#include <QByteArray>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Real input through the X server (XTest), as a person's keyboard and mouse give it to Wine.
bool xdotool(const QList<QByteArray> &arguments)
{
    std::vector<char *> argv{const_cast<char *>("xdotool")};
    QList<QByteArray> copies = arguments;
    for (QByteArray &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp("xdotool", argv.data());
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

struct Lent;
QByteArray recorded(Lent &lent, qsizetype count, milliseconds deadline);

// The pty and the names it is lent under; the device can go away and come back.
struct Lent
{
    std::unique_ptr<PtyDevice> device = std::make_unique<PtyDevice>();
    QList<QByteArray> links;
    std::unique_ptr<ArrivalRecorder> recorder; // while the suite records arrivals

    bool link(const char *prefix, const QList<QByteArray> &ports)
    {
        for (const QByteArray &port : ports) {
            const QByteArray link = QByteArray(prefix) + "/dosdevices/" + port.toLower();
            ::unlink(link.constData());
            if (::symlink(QFile::encodeName(device->slavePath()).constData(), link.constData()) !=
                0)
                return false;
            links << link;
        }
        return true;
    }

    // Before the pty closes: its number is soon another program's terminal.
    void unlinkAll()
    {
        for (const QByteArray &link : links)
            ::unlink(link.constData());
        links.clear();
    }
};

// Waits for `count` bytes (or the deadline), then for a quiet moment, and ends the recording:
// "stamps HEX MICROSECONDS,...", each byte's arrival after the first's.
QByteArray recorded(Lent &lent, qsizetype count, milliseconds deadline)
{
    const auto end = steady_clock::now() + deadline;
    while (lent.recorder->bytes().size() < count && steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(5));
    std::this_thread::sleep_for(milliseconds(300)); // anything more that comes
    const QByteArray bytes = lent.recorder->bytes();
    const std::vector<ArrivalRecorder::Clock::time_point> times = lent.recorder->times();
    lent.recorder.reset();
    QByteArray stamps;
    for (const auto &at : times)
        stamps += QByteArray::number(duration_cast<microseconds>(at - times.front()).count()) + ',';
    return "stamps " + bytes.toHex() + ' ' + stamps;
}

QByteArray answer(Lent &lent, const char *prefix, const QList<QByteArray> &ports,
                  const QByteArray &request)
{
    PtyDevice &device = *lent.device;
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
    if (verb == "xtype" && words.size() == 2)
        return xdotool({"type", "--", QByteArray::fromHex(words[1])}) ? "ok"
                                                                      : "error: xdotool failed";
    if (verb == "xdotool" && words.size() > 1)
        return xdotool(words.mid(1)) ? "ok" : "error: xdotool failed";
    if (verb == "record") {
        lent.recorder = std::make_unique<ArrivalRecorder>(device);
        return "ok";
    }
    if (verb == "recorded" && words.size() == 3 && lent.recorder)
        return recorded(lent, words[1].toLongLong(), milliseconds(words[2].toInt()));
    if (verb == "unplug") {
        lent.unlinkAll();
        device.hangUp();
        return "ok";
    }
    if (verb == "plug") {
        lent.unlinkAll();
        lent.device = std::make_unique<PtyDevice>();
        return lent.link(prefix, ports) ? "ok" : "error: cannot link the new pty";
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

    Lent lent;
    const QList<QByteArray> ports = QByteArray(argv[1]).split(',');
    if (!lent.link(prefix, ports)) {
        lent.unlinkAll();
        return fail("cannot link the pty into " + std::string(prefix));
    }
    const QByteArray port = ports.front();

    int toProgram[2];
    int fromProgram[2];
    if (::pipe(toProgram) != 0 || ::pipe(fromProgram) != 0) {
        lent.unlinkAll();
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
        const QByteArray reply = answer(lent, prefix, ports, line) + '\n';
        if (::write(toProgram[1], reply.constData(), static_cast<size_t>(reply.size())) < 0)
            break;
    }
    std::free(line);
    std::fclose(requests);
    ::close(toProgram[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    lent.unlinkAll();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
