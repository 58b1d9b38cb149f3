// The player's results as the operator reads them (Play.h).
#include "Play.h"

namespace {

// Lateness to a tenth of a millisecond: finer is noise of the system's clock.
Microseconds roundedToTenth(Microseconds time)
{
    // Integer division after adding half a step: 1249 µs becomes 1200 and 1250 becomes 1300. This
    // rounds to the nearest only for times that are not negative.
    return Microseconds((time.count() + 50) / 100 * 100);
}

} // namespace

QString lateHoldText(const LateHold &hold)
{
    // Each reason other than LineBusy gets the second wording, so a new reason needs a branch of
    // its own here.
    const QString reason = hold.reason == LateHold::LineBusy
                               ? QStringLiteral("the step before was still on the line, or the "
                                                "pause after it")
                               : QStringLiteral("the line was free, but the program ran late "
                                                "(it was stopped, or the system was busy)");
    const QString most = durationText(roundedToTenth(hold.most));
    // A single step has no range to give, so only its first step and row are named.
    if (hold.steps == 1)
        return QStringLiteral("step %1 (row %2) went out %3 late: %4.")
            .arg(hold.firstStep)
            .arg(hold.firstRow)
            .arg(most, reason);
    return QStringLiteral("%1 steps went out late, steps %2 to %3 (rows %4 to %5), by up to %6: "
                          "%7; each went after its pause.")
        .arg(hold.steps)
        .arg(hold.firstStep)
        .arg(hold.lastStep)
        .arg(hold.firstRow)
        .arg(hold.lastRow)
        .arg(most, reason);
}

QString tightScheduleText(const Series &series, const Series::TightStep &tight, bool every)
{
    // Rounded up to whole milliseconds, since rounding down would offer an interval shorter than
    // the line needs: 12.3 ms becomes 13 ms. The longest step is taken, not the tight one, so that
    // the interval holds for every step, and it never falls below shortestInterval.
    const QString keepable = durationText(std::chrono::ceil<std::chrono::milliseconds>(
        std::max(series.longestOnLine, shortestInterval)));
    // The last place is filled with the option spelled out, or with nothing when `every` is false;
    // the sentence reads whole either way.
    return QStringLiteral("the schedule cannot be kept: step %1 (row %2) is due %3 after the "
                          "step before, which needs %4 of the line with the pause after each "
                          "message; such steps go out late, in order, none dropped. The "
                          "tightest step this series can keep is %5%6.")
        .arg(tight.step)
        .arg(tight.row)
        .arg(durationText(tight.apart), durationText(roundedToTenth(tight.needed)), keepable,
             every ? QStringLiteral(" (--every %1)").arg(keepable) : QString());
}

QString playEndText(const PlayResult &result)
{
    const QString steps = result.stepsSent == 1 ? QStringLiteral("1 step")
                                                : QStringLiteral("%1 steps").arg(result.stepsSent);
    // Any end other than Stopped is worded as a failure.
    QString text = result.end == PlayResult::Stopped ? QStringLiteral("stopped after %1").arg(steps)
                                                     : QStringLiteral("failed after %1").arg(steps);
    // A step cut off part way is told only when at least one of its messages went out, for example
    // "stopped after 3 steps and 2 of the 5 messages of step 4 (row 5)". The text has no full
    // stop, unlike the two above.
    if (result.stepInProgress != 0 && result.messagesSent > 0)
        text += QStringLiteral(" and %1 of the %2 messages of step %3 (row %4)")
                    .arg(result.messagesSent)
                    .arg(result.messagesInStep)
                    .arg(result.stepInProgress)
                    .arg(result.stepRow);
    return text;
}
