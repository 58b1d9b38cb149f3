/*
 * Prints the program's errors, warnings and output, and turns a failed print into an exit status
 * or a flag.
 */
#include "SendExit.h"

#include "SystemText.h"
#include "Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int fail(int status, const QString &message)
{
    printError(QStringLiteral("rs232-send: ") + message);
    return status;
}

void warn(const QString &sentence)
{
    printError(QStringLiteral("rs232-send: warning: ") + sentence);
}

bool printLine(const QString &line, bool *closed)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // Cleared so that an EPIPE left by an earlier call is not taken for this write's failure.
    // `closed` is written only when the write fails.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
        static_cast<std::size_t>(bytes.size()))
        return true;
    *closed = errno == EPIPE;
    return false;
}

int printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    // fwrite() may only fill the buffer, so the flush is needed to learn whether the text got out.
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
            static_cast<std::size_t>(bytes.size()) &&
        std::fflush(stdout) == 0)
        return Sent;
    // A reader that closed the pipe early, as head does, has what it wanted; that is no failure.
    if (errno == EPIPE)
        return Sent;
    return fail(LineFailed, QStringLiteral("cannot write standard output: %1")
                                .arg(sentence(QString::fromLocal8Bit(std::strerror(errno)))));
}
