#include "SkippedSteps.h"

QString skippedStepsText(const SkippedSteps &skipped)
{
    if (skipped.count == 1)
        return QStringLiteral("1 step that came due while the port was away was skipped: step "
                              "%1 (row %2).")
            .arg(skipped.first)
            .arg(skipped.firstRow);
    return QStringLiteral("%1 steps that came due while the port was away were skipped: steps %2 "
                          "to %3.")
        .arg(skipped.count)
        .arg(skipped.first)
        .arg(skipped.first + skipped.count - 1);
}

void SkipTally::skip(long long step, int row)
{
    if (m_skipped.count == 0)
        m_skipped = {step, row, 0};
    ++m_skipped.count;
}

void SkipTally::close(const std::function<void(const SkippedSteps &)> &tell)
{
    if (m_skipped.count > 0 && tell)
        tell(m_skipped);
    m_skipped = {};
    m_backAt.reset();
}
