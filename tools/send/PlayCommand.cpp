/*
 * Runs a play from the command line: reads the series, decodes and checks it, then prints it or
 * plays it on a port, and turns the outcome into an exit status. Faults in the input are found
 * before the journal or the port is opened, and a dry run opens neither. For a real play, hooks
 * tie play() to the stop signals, the terminal and the journal. They refer to the journal and the
 * port without owning them, so playOnPort() keeps both alive until the play has ended.
 */
#include "PlayCommand.h"

#include "JournalRecord.h"
#include "LineSettings.h"
#include "PlayClock.h"
#include "PlayPort.h"
#include "SendExit.h"
#include "SeriesText.h"
#include "StopRequest.h"
#include "SystemText.h"
#include "Terminal.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <cstdio>

namespace {

QString shownName(const QString &file)
{
    return file == QLatin1String("-") ? QStringLiteral("standard input") : file;
}

// Fractions of a second are dropped. 65 s gives "1:05" and 3725 s gives "1:02:05": the minutes are
// padded to two digits only when hours stand before them.
QString clockText(Microseconds time)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    const QString minutes =
        QStringLiteral("%1:%2")
            .arg(seconds / 60 % 60, seconds >= 3600 ? 2 : 1, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? QStringLiteral("%1:%2").arg(seconds / 3600).arg(minutes) : minutes;
}

void showProgress(long long done, std::optional<long long> total, Microseconds left)
{
    // The carriage return draws each step over the one before, on a single line; that is why the
    // warnings and the closing text start with a line break on a terminal.
    if (total)
        std::fprintf(stderr, "\rstep %lld of %lld, %s left ", done, *total,
                     qPrintable(clockText(left)));
    else
        std::fprintf(stderr, "\rstep %lld ", done);
    std::fflush(stderr);
}

int printDryRun(const Series &series, const PlayOptions &options)
{
    ignoreBrokenPipe();
    bool closed = false;
    // Output may still sit in the buffer after the last line, so the flush belongs to the test: a
    // write error can first show there.
    if (dryRun(series, options,
               [&closed](const QString &line) { return printLine(line, &closed); }) &&
        std::fflush(stdout) == 0)
        return Sent;
    // A reader that has seen enough, such as head, is no fault.
    if (closed || errno == EPIPE)
        return Sent;
    return fail(LineFailed, QStringLiteral("cannot write standard output: %1")
                                .arg(sentence(QString::fromLocal8Bit(std::strerror(errno)))));
}

// Why a sound series cannot be played as asked; empty when it can.
QString playFault(const Series &series, const PlayRequest &request)
{
    // Rounds without length would all be due at the same moment. checkPlayBounds() lets such a
    // series through, so it has to be caught here.
    if (request.play.loop && series.timed && series.roundLength <= Microseconds(0))
        return QStringLiteral("with --loop, a round needs a length: the last row's t must be "
                              "more than 0.");
    // Only a play with a count gets this answer, which is why the count can be read below: an
    // endless loop is not bounded, and one pass through the series has no whole rounds before its
    // last step.
    if (checkPlayBounds(series, request.play) == PlayBound::TooLong)
        return QStringLiteral("--count %1 makes the play last over 100 years, the longest it "
                              "may.")
            .arg(*request.play.count);
    return {};
}

PlayHooks playHooks(bool terminal, Journal *journal, const PlayPort &port)
{
    PlayHooks hooks;
    hooks.stopRequested = [] {
        return stopSignal() != 0;
    };
    hooks.late = [terminal](const LateHold &hold) {
        std::fprintf(stderr, "%srs232-send: warning: %s\n", terminal ? "\n" : "",
                     qPrintable(lateHoldText(hold)));
    };
    hooks.skipped = [terminal](const SkippedSteps &skipped) {
        std::fprintf(stderr, "%srs232-send: warning: %s\n", terminal ? "\n" : "",
                     qPrintable(skippedStepsText(skipped)));
    };
    // Without a terminal there is no progress line, so a log file does not fill with redrawn
    // steps.
    if (terminal)
        hooks.progress = showProgress;
    if (journal)
        // The play's clock and the journal's are both the steady clock since its epoch.
        hooks.written = [journal, &port](const WrittenMessage &written) {
            // play() calls this straight after the write, so lastError() still holds the reason
            // for this very message.
            record(journal, written.message, written.sent ? QString() : port.lastError(),
                   written.at);
        };
    return hooks;
}

// The exit status of a play that has ended, and what the operator is told of it.
int playEnded(const PlayResult &result, const PlayPort &port, bool terminal)
{
    if (terminal)
        std::fputc('\n', stderr);
    switch (result.end) {
    case PlayResult::WriteFailed:
        // The port's reason is a whole sentence already; the count follows as one of its own.
        return fail(LineFailed, QStringLiteral("step %1 (row %2): %3 The play %4.")
                                    .arg(result.stepInProgress)
                                    .arg(result.stepRow)
                                    .arg(port.lastError(), playEndText(result)));
    case PlayResult::Stopped:
        std::fprintf(stderr, "rs232-send: %s\n", qPrintable(playEndText(result)));
        // The shell's convention for a program ended by a signal: an interrupt, signal 2, gives
        // 130.
        return 128 + stopSignal();
    case PlayResult::Played:
        break;
    }
    if (terminal)
        std::fprintf(stderr, "rs232-send: played %lld steps\n", result.stepsSent);
    return Sent;
}

// Opens the journal, then the port, and plays the checked series on them.
int playOnPort(const Series &series, const PlayOptions &options, const QString &journalPath,
               const PortOpener &openPort)
{
    // Comes before the journal and the port are opened, so that a stop asked for meanwhile is seen
    // by play() before its first message.
    catchStopSignals();
    const MadeObject<Journal> journal = openJournal(journalPath);
    if (!journal.ok())
        return fail(LineFailed, journal.error);
    const MadeObject<PlayPort> opened = openPort();
    if (!opened.ok())
        return fail(LineFailed, opened.error);
    const bool terminal = standardErrorIsTerminal();
    const PlayHooks hooks = playHooks(terminal, journal.made.get(), *opened.made);
    SteadyClock clock;
    const PlayResult result = play(series, options, clock, *opened.made, hooks);
    return playEnded(result, *opened.made, terminal);
}

} // namespace

SeriesFile readSeriesFile(const QString &name)
{
    // If descriptor 0 was closed at the start, a file opened since may have been given that
    // number, and reading it would take the wrong bytes for the series.
    if (name == QLatin1String("-") && !standardInputWasOpen())
        return {{}, QStringLiteral("cannot read standard input: it is closed.")};
    QFile file;
    const bool opened = name == QLatin1String("-")
                            ? file.open(0, QIODevice::ReadOnly)
                            : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    const auto failed = [&] {
        return SeriesFile{{},
                          QStringLiteral("cannot read %1: %2")
                              .arg(shownName(name), sentence(file.errorString()))};
    };
    if (!opened)
        return failed();
    QByteArray bytes;
    // A pipe has no size to go by. For a file the size is only a hint for the buffer, capped at
    // the limit plus one byte; the loop below decides how much is read.
    if (!file.isSequential())
        bytes.reserve(static_cast<qsizetype>(std::min(file.size(), largestSeries + 1)));
    // Reads at most one byte past the limit, which is enough to tell a file of exactly 67108864
    // bytes, accepted, from a larger one, without holding the rest.
    while (bytes.size() <= largestSeries) {
        char chunk[1 << 16];
        const qint64 got =
            file.read(chunk, std::min<qint64>(sizeof chunk, largestSeries + 1 - bytes.size()));
        if (got < 0)
            return failed();
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<qsizetype>(got));
    }
    // The shift by 20 below turns bytes into MiB, here 64.
    if (bytes.size() > largestSeries)
        return {{},
                QStringLiteral("%1 is larger than %2 MiB.")
                    .arg(shownName(name))
                    .arg(largestSeries >> 20)};
    return {std::move(bytes), {}};
}

int runPlay(const PlayRequest &request, const QString &journalPath, const PortOpener &openPort)
{
    const QString name = shownName(request.file);
    SeriesFile file = readSeriesFile(request.file);
    if (!file.error.isEmpty())
        return fail(UsageError, file.error);
    SeriesText text = decodeSeriesText(std::move(file.bytes));
    if (!text.error.isEmpty())
        return fail(UsageError, QStringLiteral("%1: %2").arg(name, text.error));
    const Series series = Series::check(std::move(text), request.series);
    if (!series.ok())
        return fail(UsageError, QStringLiteral("%1: %2").arg(name, series.error()));
    for (const QString &note : series.skipped.notes)
        std::fprintf(stderr, "rs232-send: %s\n", qPrintable(note));
    // The notes may be fewer than the rows skipped: with 50 skipped and 20 notes, this line tells
    // of the other 30.
    if (const long long more = series.skipped.count - series.skipped.notes.size(); more > 0)
        std::fprintf(stderr, "rs232-send: and %lld more rows skipped, not sent then\n", more);
    // Checked ahead of the dry run, so that a dry run refuses the same requests as a real play.
    if (const QString fault = playFault(series, request); !fault.isEmpty())
        return fail(UsageError, QStringLiteral("%1: %2").arg(name, fault));
    if (request.dryRun)
        return printDryRun(series, request.play);
    // A tight schedule is only a warning; the play goes ahead, and steps that start late are
    // reported as they happen.
    if (const auto tight = tightStep(series, request.play))
        std::fprintf(
            stderr, "rs232-send: warning: %s\n",
            qPrintable(tightScheduleText(series, *tight, request.series.every.has_value())));

    return playOnPort(series, request.play, journalPath, openPort);
}
