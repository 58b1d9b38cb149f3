#include "Play.h"

#include "LineSettings.h"

#include <QStringList>

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the operator asked to stop.
constexpr auto stopLatency = std::chrono::milliseconds(20);

enum class Waited
{
    Due,
    Stopped,
    LineLost,
};

// Waits until `when`, unless asked to stop or the line is lost first.
Waited waitUntil(Clock::time_point when, const PlayHooks &hooks)
{
    for (;;) {
        if (hooks.stopRequested())
            return Waited::Stopped;
        if (hooks.lineLost && hooks.lineLost())
            return Waited::LineLost;
        const Clock::time_point now = Clock::now();
        if (now >= when)
            return Waited::Due;
        std::this_thread::sleep_until(std::min(when, now + stopLatency));
    }
}

// Sends the step's messages, the line's gap apart. False when asked to stop, with `stopped`
// set, or when a message failed or the line was lost.
bool sendStep(const SeriesStep &step, const PlayHooks &hooks, Clock::time_point *lastSent,
              bool *stopped)
{
    for (qsizetype m = 0; m < step.messages.size(); ++m) {
        if (m > 0) {
            const Waited waited = waitUntil(Clock::now() + messageGap, hooks);
            *stopped = waited == Waited::Stopped;
            if (waited != Waited::Due)
                return false;
        }
        if (!hooks.write(step.messages[m]))
            return false;
        *lastSent = Clock::now();
    }
    return true;
}

QString skippedText(const Series &series, long long first, long long count)
{
    if (count == 1)
        return QStringLiteral("1 step that came due while the port was away was skipped: step "
                              "%1 (row %2).")
            .arg(first + 1)
            .arg(series
                     .steps[static_cast<std::size_t>(first %
                                                     static_cast<long long>(series.steps.size()))]
                     .row);
    return QStringLiteral("%1 steps that came due while the port was away were skipped: steps %2 "
                          "to %3.")
        .arg(count)
        .arg(first + 1)
        .arg(first + count);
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
        const Waited waited = waitUntil(due, hooks);
        bool stopped = waited == Waited::Stopped;
        if (stopped || waited == Waited::LineLost || !sendStep(step, hooks, &lastSent, &stopped)) {
            result.stopped = stopped;
            if (stopped)
                return result;
            if (!hooks.reconnect || !hooks.reconnect()) {
                result.failedRow = step.row;
                result.failedStep = index + 1;
                return result;
            }
            const long long next =
                stepAfterGap(series, total, index, waited != Waited::LineLost,
                             std::chrono::duration_cast<Microseconds>(Clock::now() - start));
            if (next > index && hooks.warn)
                hooks.warn(skippedText(series, index, next - index));
            result.stepsSkipped += next - index;
            lineFree = Clock::now();
            index = next - 1;
            continue;
        }
        lineFree = lastSent + messageGap;
        ++result.stepsSent;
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

long long stepAfterGap(const Series &series, long long total, long long index, bool started,
                       Microseconds elapsed)
{
    long long next = started ? index + 1 : index;
    while (series.timed && (total < 0 || next < total) && dueOf(series, next) < elapsed)
        ++next;
    return next;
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
        for (const QByteArray &message : step.messages)
            messages << QString::fromLatin1(message.toHex(' '));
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
