// The player's results as the operator reads them (Play.h).
#include "Play.h"

namespace {

QString milliseconds(Microseconds time)
{
    // Divided as a double so that the fraction survives: 12340 microseconds read as 12.3.
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
}

} // namespace

QString lateStepText(const LateStep &late)
{
    const QString reason = late.reason == LateStep::LineBusy
                               ? QStringLiteral("the step before was still on the line, or the "
                                                "pause after it")
                               : QStringLiteral("the line was free, but the program ran late "
                                                "(it was stopped, or the system was busy)");
    // The two-argument arg() fills %3 and %4 together. Step 5 of row 6, late by 12340
    // microseconds, reads "step 5 (row 6) is 12.3 ms late".
    return QStringLiteral("step %1 (row %2) is %3 ms late: %4.")
        .arg(late.step)
        .arg(late.row)
        .arg(milliseconds(late.late), reason);
}

QString playEndText(const PlayResult &result)
{
    const QString steps = result.stepsSent == 1 ? QStringLiteral("1 step")
                                                : QStringLiteral("%1 steps").arg(result.stepsSent);
    QString text = result.end == PlayResult::Stopped ? QStringLiteral("stopped after %1").arg(steps)
                                                     : QStringLiteral("failed after %1").arg(steps);
    // A step in progress is named only once one of its messages went out. With 3 steps sent and 2
    // of 4 messages of step 4, the text reads "after 3 steps and 2 of the 4 messages of step 4",
    // followed by its row.
    if (result.stepInProgress != 0 && result.messagesSent > 0)
        text += QStringLiteral(" and %1 of the %2 messages of step %3 (row %4)")
                    .arg(result.messagesSent)
                    .arg(result.messagesInStep)
                    .arg(result.stepInProgress)
                    .arg(result.stepRow);
    return text;
}
