#include "PlayCommand.h"

#include "LineSettings.h"
#include "SendExit.h"
#include "SendReconnect.h"
#include "StopRequest.h"
#include "TBlockSerial.h"
#include "Terminal.h"

#include <QFile>

#include <cstdio>
#include <thread>

namespace {

// Larger than a day of steps at 10 ms; a bound, so that naming /dev/zero cannot eat memory.
constexpr qint64 largestSeries = 64 * 1024 * 1024;

QString shownName(const QString &file)
{
    return file == QLatin1String("-") ? QStringLiteral("standard input") : file;
}

std::optional<QByteArray> readSeriesFile(const QString &name, QString *error)
{
    QFile file;
    const bool opened = name == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error = QStringLiteral("cannot read %1: %2.").arg(shownName(name), file.errorString());
        return std::nullopt;
    }
    QByteArray text = file.read(largestSeries + 1);
    if (text.size() > largestSeries) {
        *error = QStringLiteral("%1 is larger than %2 MiB.")
                     .arg(shownName(name))
                     .arg(largestSeries >> 20);
        return std::nullopt;
    }
    return text;
}

// The shortest time between two steps that are due one after the other; none when untimed.
std::optional<Microseconds> shortestInterval(const Series &series, bool loop)
{
    if (!series.timed || series.steps.size() + (loop ? 1 : 0) < 2)
        return std::nullopt;
    Microseconds shortest = Microseconds::max();
    for (std::size_t i = 1; i < series.steps.size(); ++i)
        shortest = std::min(shortest, series.steps[i].due - series.steps[i - 1].due);
    if (loop)
        shortest = std::min(shortest, series.roundLength - series.steps.back().due +
                                          series.steps.front().due);
    return shortest;
}

QString clockText(Microseconds time)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void showProgress(long long done, std::optional<long long> total, Microseconds left)
{
    if (total)
        std::fprintf(stderr, "\rstep %lld of %lld, %s left ", done, *total,
                     qPrintable(clockText(left)));
    else
        std::fprintf(stderr, "\rstep %lld ", done);
    std::fflush(stderr);
}

} // namespace

int runPlay(const PlayRequest &request, const PortOpener &openPort)
{
    QString error;
    const std::optional<QByteArray> text = readSeriesFile(request.file, &error);
    if (!text)
        return fail(UsageError, error);
    const Series series =
        buildSeries(std::string_view(text->constData(), text->size()), request.series);
    if (!series.ok())
        return fail(UsageError,
                    QStringLiteral("%1: %2").arg(shownName(request.file), series.error));
    if (request.play.loop && series.timed && series.roundLength <= Microseconds(0))
        return fail(UsageError, QStringLiteral("%1: with --loop, a round needs a length: the last "
                                               "row's t must be more than 0.")
                                    .arg(shownName(request.file)));
    if (request.dryRun) {
        std::fputs(qPrintable(dryRun(series, request.play)), stdout);
        return Sent;
    }
    if (const auto shortest = shortestInterval(series, request.play.loop);
        shortest && *shortest < messageGap)
        std::fprintf(stderr,
                     "rs232-send: warning: some steps are %.1f ms apart, less than the %lld ms "
                     "pause that tells messages apart; a device may read two as one.\n",
                     static_cast<double>(shortest->count()) / 1000.0,
                     static_cast<long long>(messageGap.count()));

    catchStopSignals();
    const std::unique_ptr<TBlockSerial> link = openPort(&error);
    if (!link)
        return fail(LineFailed, error);
    const bool terminal = standardErrorIsTerminal();
    PlayHooks hooks;
    hooks.write = [&link](const QByteArray &message) {
        return link->writeBytes(message);
    };
    hooks.stopRequested = [] {
        return stopSignal() != 0;
    };
    hooks.lineLost = [&link] {
        return link->lineGone();
    };
    std::optional<LinkReconnect> reconnecting;
    if (request.reconnect) {
        reconnecting.emplace(*link, *request.reconnect, hooks.stopRequested);
        hooks.reconnect = [&reconnecting] {
            return reconnecting->again();
        };
    }
    hooks.warn = [terminal](const QString &warning) {
        std::fprintf(stderr, "%srs232-send: warning: %s\n", terminal ? "\n" : "",
                     qPrintable(warning));
    };
    if (terminal)
        hooks.progress = showProgress;
    const PlayResult result = play(series, request.play, hooks);
    if (terminal)
        std::fputc('\n', stderr);
    // A stop asked for while waiting for the port to come back is a stop, not a failure.
    const bool stoppedWhileAway = result.failedRow != 0 && reconnecting && stopSignal() != 0;
    if (result.failedRow != 0 && !stoppedWhileAway)
        return fail(LineFailed,
                    QStringLiteral("step %1 (row %2): %3")
                        .arg(result.failedStep)
                        .arg(result.failedRow)
                        .arg(reconnecting ? reconnecting->failure() : link->lastError()));
    if (result.stopped || stoppedWhileAway) {
        std::fprintf(stderr, "rs232-send: stopped after %lld steps\n", result.stepsSent);
        return 128 + stopSignal();
    }
    // The line stays quiet after the last message, as after every other.
    std::this_thread::sleep_for(messageGap);
    if (terminal)
        std::fprintf(stderr, "rs232-send: played %lld steps\n", result.stepsSent);
    return Sent;
}
