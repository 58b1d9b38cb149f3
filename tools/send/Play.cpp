/*
 * Sends the steps of a series at their times, or prints them without sending. play() takes each
 * step from Rounds, waits until it is due and the line is free, writes its messages with a gap
 * after each, and reports through the hooks. When the line is lost or a write fails, it asks the
 * port to reconnect, skips what came due meanwhile and goes on; if that fails, the play ends. Due
 * times are counted from one start, so delays do not add up over the rounds.
 */
#include "Play.h"

#include "LineSettings.h"
#include "PlayClock.h"
#include "PlayPort.h"

#include <algorithm>

namespace {

// How often a wait looks whether the operator asked to stop.
constexpr Microseconds stopLatency = std::chrono::milliseconds(20);
// A step that starts this much after the line was free counts as late: more than the system
// oversleeps when it is merely loaded, less than a pause anyone would miss.
constexpr Microseconds lateTolerance = std::chrono::milliseconds(5);

enum class Waited
{
    Due,
    Stopped,
    LineLost,
};

// Waits until `when`, unless asked to stop or the port is lost first.
Waited waitUntil(Microseconds when, PlayClock &clock, PlayPort &port, const PlayHooks &hooks)
{
    // A stop is looked at before the line, and the line before the time, so even a step already
    // due is not started once a stop is asked.
    for (;;) {
        if (hooks.stopRequested && hooks.stopRequested())
            return Waited::Stopped;
        if (port.lineLost())
            return Waited::LineLost;
        const Microseconds now = clock.now();
        if (now >= when)
            return Waited::Due;
        // Sleeps in slices of at most 20 ms, so a long pause still notices a stop or a lost line.
        clock.sleepUntil(std::min(when, now + stopLatency));
    }
}

// When a step is due, from the start of the play, in round `round` of the series.
Microseconds dueIn(const Series &series, long long round, Microseconds due)
{
    // With rounds of 10 s, a step due at 3 s comes at 23 s in round 2, rounds being counted from
    // 0.
    return series.roundLength * round + due;
}

// Steps of one series, round after round.
class Rounds
{
public:
    explicit Rounds(const Series &series)
        : m_series(series)
        , m_cursor(series.steps())
    {}
    void next(SeriesStep &step)
    {
        // At the end of the series the cursor starts over and the round goes up by one. This
        // counts on a series with at least one step; without one, `step` would be left as it was.
        if (!m_cursor.next(step)) {
            m_cursor = m_series.steps();
            ++m_round;
            m_cursor.next(step);
        }
    }
    long long round() const { return m_round; }

private:
    // Held by reference, so the series must outlive this object.
    const Series &m_series;
    Series::Cursor m_cursor;
    long long m_round = 0;
};

} // namespace

// Returns -1 for a loop without end. Without a loop, a count above the series' length is cut to
// it: a count of 10 on 4 steps gives 4.
long long stepsToPlay(const Series &series, const PlayOptions &options)
{
    if (options.count)
        return options.loop ? *options.count : std::min(*options.count, series.stepCount);
    return options.loop ? -1 : series.stepCount;
}

PlayBound checkPlayBounds(const Series &series, const PlayOptions &options)
{
    const long long total = stepsToPlay(series, options);
    if (!series.timed || total < 0 || series.roundLength <= Microseconds(0))
        return PlayBound::Within;
    // Whole rounds before the last step's; the division keeps the product from overflowing.
    const long long rounds = (total - 1) / series.stepCount;
    // With 3 steps a round and a count of 7, (7 - 1) / 3 = 2 whole rounds come before the last
    // step's. Dividing the time left over after lastDue by the round length asks whether those
    // rounds fit, without multiplying them out.
    if (rounds > (longestPlay - series.lastDue) / series.roundLength)
        return PlayBound::TooLong;
    return PlayBound::Within;
}

PlayResult play(const Series &series, const PlayOptions &options, PlayClock &clock, PlayPort &port,
                const PlayHooks &hooks)
{
    PlayResult result;
    const long long total = stepsToPlay(series, options);
    const Microseconds start = clock.now();
    Microseconds lineFree = start; // when the last message had left and the pause after it
    Rounds rounds(series);
    SeriesStep step;
    SkipTally away;
    const auto skip = [&](long long index) {
        away.skip(index + 1, step.row);
        ++result.stepsSkipped;
    };
    // False when the port did not come back; `end` then says so.
    const auto comeBack = [&] {
        if (!port.reconnect()) {
            result.end = PlayResult::WriteFailed;
            return false;
        }
        away.portBack(clock.now());
        // The line counts as free from the reconnection on, never earlier than before.
        lineFree = std::max(lineFree, clock.now());
        return true;
    };
    for (long long index = 0; total < 0 || index < total; ++index) {
        rounds.next(step);
        const Microseconds due =
            series.timed ? start + dueIn(series, rounds.round(), step.due) : lineFree;
        if (series.timed && away.cameDueWhileAway(due)) {
            skip(index);
            continue;
        }
        away.close(hooks.skipped);
        // Set before the wait, so that a play that ends here names this step; it goes back to 0
        // once the step is sent whole.
        result.stepInProgress = index + 1;
        result.stepRow = step.row;
        result.messagesSent = 0;
        result.messagesInStep = static_cast<int>(step.messages.size());
        Waited waited = waitUntil(std::max(due, lineFree), clock, port, hooks);
        while (waited == Waited::LineLost) {
            if (!comeBack())
                return result;
            // Leaving the loop with `waited` still LineLost is what makes the check below skip the
            // step. An untimed step has no due time to miss, so it is waited for again.
            if (series.timed && away.cameDueWhileAway(due))
                break;
            waited = waitUntil(std::max(due, lineFree), clock, port, hooks);
        }
        if (waited == Waited::LineLost) {
            skip(index);
            continue;
        }
        if (waited == Waited::Stopped) {
            result.end = PlayResult::Stopped;
            break;
        }
        // Suppose a step is due at 1000 ms and the line is free at 1040. A start at 1042 is within
        // the 5 ms tolerance, so the 42 ms are put down to the busy line; a start at 1050 is 10 ms
        // past it and counts as the program's lateness. With the line free in time, a start up to
        // 5 ms late is not reported.
        if (const Microseconds began = clock.now(); series.timed && began > due && hooks.late) {
            if (began - std::max(due, lineFree) > lateTolerance)
                hooks.late({index + 1, step.row, began - due, LateStep::ProgramLate});
            else if (lineFree > due)
                hooks.late({index + 1, step.row, began - due, LateStep::LineBusy});
        }
        bool lost = false;
        for (qsizetype m = 0; m < step.messages.size() && !lost; ++m) {
            // The first message has had its wait above; the later ones wait for the gap after the
            // message before.
            if (m > 0) {
                waited = waitUntil(lineFree, clock, port, hooks);
                lost = waited == Waited::LineLost;
                // A stop also leaves the loop here, between messages, so no message is cut in two;
                // `lost` stays false and the check after the loop ends the play.
                if (waited != Waited::Due)
                    break;
            }
            const Microseconds at = clock.now();
            const bool sent = port.write(step.messages[m].built.bytes);
            if (hooks.written)
                hooks.written(
                    {index + 1, step.row, static_cast<int>(m), step.messages[m], at - start, sent});
            lost = !sent;
            if (sent) {
                ++result.messagesSent;
                // Counted from the return of write(), so the gap follows the message however long
                // it took. A failed write leaves lineFree alone.
                lineFree = clock.now() + messageGap;
            }
        }
        if (lost) {
            // Cut short, so skipped: the device may have read part of it.
            if (!comeBack())
                return result;
            skip(index);
            continue;
        }
        if (waited == Waited::Stopped) {
            // stepInProgress and messagesSent keep their values here, telling how far the
            // unfinished step got.
            result.end = PlayResult::Stopped;
            break;
        }
        ++result.stepsSent;
        result.stepInProgress = 0;
        if (hooks.progress) {
            const std::optional<long long> known =
                total < 0 ? std::nullopt : std::optional<long long>(total);
            Microseconds left{0};
            if (known && series.timed) {
                // The last step to play lies in this round: the 7th of a 3-step series in round 2.
                // The time left runs to the due time of that round's last row, and is held at 0
                // once that has passed.
                const long long lastRound = (*known - 1) / series.stepCount;
                left = std::max(Microseconds(0),
                                dueIn(series, lastRound, series.lastDue) - (clock.now() - start));
            }
            hooks.progress(index + 1, known, left);
        }
    }
    // Steps skipped at the very end have no later step to close their tally, so it is closed here.
    away.close(hooks.skipped);
    // The line stays quiet after the last message, as after every other.
    clock.sleepUntil(lineFree);
    return result;
}

bool dryRun(const Series &series, const PlayOptions &options,
            const std::function<bool(const QString &line)> &print)
{
    const long long total = stepsToPlay(series, options);
    // An endless loop is shown as one round, followed by the line that says it repeats.
    const long long shown = total < 0 ? series.stepCount : total;
    Rounds rounds(series);
    SeriesStep step;
    for (long long index = 0; index < shown; ++index) {
        rounds.next(step);
        QStringList messages;
        for (const SentMessage &message : step.messages)
            messages << QString::fromLatin1(message.built.bytes.toHex(' '));
        const QString due =
            series.timed
                ? QStringLiteral("+%1 s").arg(
                      static_cast<double>(dueIn(series, rounds.round(), step.due).count()) / 1e6, 0,
                      'f', 3)
                : QStringLiteral("next");
        if (!print(QStringLiteral("%1  step %2  row %3  %4")
                       .arg(due)
                       .arg(index + 1)
                       .arg(step.row)
                       .arg(messages.isEmpty() ? QStringLiteral("(nothing)")
                                               : messages.join(QStringLiteral(" | ")))))
            return false;
    }
    // Without an end, the result is that of printing this closing line; a false from `print` stops
    // the listing in either place.
    if (total < 0)
        return print(QStringLiteral("… and again from step 1, every %1 s, until stopped.")
                         .arg(static_cast<double>(series.roundLength.count()) / 1e6, 0, 'f', 3));
    return true;
}
