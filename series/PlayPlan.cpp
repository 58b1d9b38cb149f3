// What a play will do, known before it starts: its length, its bounds, whether its schedule
// can be kept, and the dry run (Play.h).
#include "Play.h"

#include "PlayRounds.h"

#include <algorithm>

// The number of steps to send over all rounds, or -1 for a loop without a count, which the
// functions below test as total < 0. Without a loop a count can only shorten the play: 10 asked of
// a 4-step series gives 4, while with a loop it stays 10.
long long stepsToPlay(const Series &series, const PlayOptions &options)
{
    if (options.count)
        return options.loop ? *options.count : std::min(*options.count, series.stepCount);
    return options.loop ? -1 : series.stepCount;
}

PlayBound checkPlayBounds(const Series &series, const PlayOptions &options)
{
    const long long total = stepsToPlay(series, options);
    // An endless play has no end to measure, and a round of zero length would make the division
    // below divide by zero.
    if (!series.timed || total < 0 || series.roundLength <= Microseconds(0))
        return PlayBound::Within;
    // Whole rounds before the last step's; the division keeps the product from overflowing.
    const long long rounds = (total - 1) / series.stepCount;
    // With 4 steps a total of 9 gives (9 - 1) / 4 = 2 whole rounds; the play is too long once
    // these and lastDue together exceed longestPlay.
    if (rounds > (longestPlay - series.lastDue) / series.roundLength)
        return PlayBound::TooLong;
    return PlayBound::Within;
}

std::optional<Series::TightStep> tightStep(const Series &series, const PlayOptions &options)
{
    if (!series.timed)
        return std::nullopt;
    const long long total = stepsToPlay(series, options);
    // Steps count from 1, so a tight step beyond the total is never played and does not matter.
    if (series.firstTight && (total < 0 || series.firstTight->step <= total))
        return series.firstTight;
    // From the last step of a round to the first of the next.
    const Microseconds wrap = series.roundLength - series.lastDue + series.firstDue;
    // Only a play that enters a second round crosses the wrap. Three steps at an interval of 1 s
    // give 3 - 2 + 0 = 1 s; with a time column roundLength equals lastDue, so the wrap is just
    // firstDue.
    if (options.loop && (total < 0 || total > series.stepCount) && wrap < series.lastOnLine)
        return Series::TightStep{series.stepCount + 1, series.firstRow, wrap, series.lastOnLine};
    return std::nullopt;
}

bool dryRun(const Series &series, const PlayOptions &options,
            const std::function<bool(const QString &line)> &print)
{
    const long long total = stepsToPlay(series, options);
    // An endless play prints one round and then the closing line that says it repeats.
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
                      static_cast<double>(rounds.fromStart(step.due).count()) / 1e6, 0, 'f', 3)
                : QStringLiteral("next");
        // The step number runs on through the rounds, while the row is the one in the file and
        // comes round again. A false from print ends the run at once.
        if (!print(QStringLiteral("%1  step %2  row %3  %4")
                       .arg(due)
                       .arg(index + 1)
                       .arg(step.row)
                       .arg(messages.isEmpty() ? QStringLiteral("(nothing)")
                                               : messages.join(QStringLiteral(" | ")))))
            return false;
    }
    if (total < 0)
        return print(QStringLiteral("… and again from step 1, every %1, until stopped.")
                         .arg(durationText(series.roundLength)));
    return true;
}
