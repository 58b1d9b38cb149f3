#include "Play.h"

#include "LineSettings.h"

#include <QStringList>

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the operator asked to stop.
constexpr auto stopLatency = std::chrono::milliseconds(20);

// Waits until `when`; false when asked to stop first.
bool waitUntil(Clock::time_point when, const PlayHooks &hooks)
{
    for (;;) {
        if (hooks.stopRequested())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= when)
            return true;
        std::this_thread::sleep_until(std::min(when, now + stopLatency));
    }
}

long long stepsToPlay(const Series &series, const PlayOptions &options)
{
    const auto round = static_cast<long long>(series.steps.size());
    if (options.count)
        return options.loop ? *options.count : std::min(*options.count, round);
    return options.loop ? -1 : round;
}

// When step `index` (from 0, over all rounds) is due, from the start of the play.
Microseconds dueOf(const Series &series, long long index)
{
    const auto round = static_cast<long long>(series.steps.size());
    return series.roundLength * (index / round) +
           series.steps[static_cast<std::size_t>(index % round)].due;
}

QString milliseconds(Microseconds time)
{
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
}

} // namespace

PlayResult play(const Series &series, const PlayOptions &options, const PlayHooks &hooks)
{
    PlayResult result;
    const long long total = stepsToPlay(series, options);
    const auto round = static_cast<long long>(series.steps.size());
    const Clock::time_point start = Clock::now();
    Clock::time_point lineFree = start; // when the last message had left and its gap passed
    Clock::time_point lastSent = start;
    for (long long index = 0; total < 0 || index < total; ++index) {
        const SeriesStep &step = series.steps[static_cast<std::size_t>(index % round)];
        const Clock::time_point due =
            series.timed ? start + dueOf(series, index) : std::max(lineFree, start);
        if (series.timed && index > 0 && lastSent > due && hooks.warn)
            hooks.warn(
                QStringLiteral("step %1 (row %2) is %3 ms late: the step before was "
                               "still on the line.")
                    .arg(index + 1)
                    .arg(step.row)
                    .arg(milliseconds(std::chrono::duration_cast<Microseconds>(lastSent - due))));
        if (!waitUntil(due, hooks)) {
            result.stopped = true;
            return result;
        }
        for (qsizetype m = 0; m < step.messages.size(); ++m) {
            if (m > 0 && !waitUntil(Clock::now() + messageGap, hooks)) {
                result.stopped = true;
                return result;
            }
            if (!hooks.write(step.messages[m])) {
                result.failedRow = step.row;
                result.failedStep = index + 1;
                return result;
            }
            lastSent = Clock::now();
        }
        lineFree = lastSent + messageGap;
        result.stepsSent = index + 1;
        if (hooks.progress) {
            const std::optional<long long> known =
                total < 0 ? std::nullopt : std::optional<long long>(total);
            const Microseconds left =
                known && series.timed
                    ? std::max(Microseconds(0),
                               dueOf(series, *known - 1) -
                                   std::chrono::duration_cast<Microseconds>(Clock::now() - start))
                    : Microseconds(0);
            hooks.progress(index + 1, known, left);
        }
    }
    return result;
}

QString dryRun(const Series &series, const PlayOptions &options)
{
    const long long total = stepsToPlay(series, options);
    const long long shown = total < 0 ? static_cast<long long>(series.steps.size()) : total;
    QStringList lines;
    for (long long index = 0; index < shown; ++index) {
        const SeriesStep &step = series.steps[static_cast<std::size_t>(
            index % static_cast<long long>(series.steps.size()))];
        QStringList messages;
        for (const SentMessage &message : step.messages)
            messages << QString::fromLatin1(message.built.bytes.toHex(' '));
        const QString due =
            series.timed ? QStringLiteral("+%1 s").arg(
                               static_cast<double>(dueOf(series, index).count()) / 1e6, 0, 'f', 3)
                         : QStringLiteral("next");
        lines << QStringLiteral("%1  step %2  row %3  %4")
                     .arg(due)
                     .arg(index + 1)
                     .arg(step.row)
                     .arg(messages.isEmpty() ? QStringLiteral("(nothing)")
                                             : messages.join(QStringLiteral(" | ")));
    }
    if (total < 0)
        lines << QStringLiteral("… and again from step 1, every %1 s, until stopped.")
                     .arg(static_cast<double>(series.roundLength.count()) / 1e6, 0, 'f', 3);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
