#include "Play.h"

#include "LineSettings.h"
#include "PlayClock.h"
#include "PlayPort.h"
#include "PlayRounds.h"

#include <algorithm>

namespace {

// How often a wait looks whether the operator asked to stop.
constexpr Microseconds stopLatency = std::chrono::milliseconds(20);

enum class Waited
{
    Due,
    Stopped,
    LineLost,
};

// The late steps of one hold, told once it is over.
class HoldTally
{
public:
    bool open() const { return m_hold.steps > 0; }
    void add(long long step, int row, Microseconds late, LateHold::Reason reason)
    {
        if (!open())
            m_hold = LateHold{step, row, step, row, 0, late, reason};
        m_hold.lastStep = step;
        m_hold.lastRow = row;
        ++m_hold.steps;
        m_hold.most = std::max(m_hold.most, late);
    }
    void close(const std::function<void(const LateHold &)> &tell)
    {
        if (open() && tell)
            tell(m_hold);
        m_hold = {};
    }

private:
    LateHold m_hold;
};

class Player
{
public:
    Player(const Series &series, const PlayOptions &options, PlayClock &clock, PlayPort &port,
           const PlayHooks &hooks)
        : m_series(series)
        , m_clock(clock)
        , m_port(port)
        , m_hooks(hooks)
        , m_total(stepsToPlay(series, options))
        , m_tight(tightStep(series, options).has_value())
        , m_rounds(series)
    {}

    PlayResult run()
    {
        m_start = m_clock.now();
        m_lineFree = m_expectedFree = m_start;
        for (long long index = 0; m_total < 0 || index < m_total; ++index) {
            if (!playStep(index))
                break;
        }
        m_away.close(m_hooks.skipped);
        m_holds.close(m_hooks.late);
        // The line stays quiet after the last message, as after every other.
        if (m_result.end != PlayResult::WriteFailed)
            m_clock.sleepUntil(m_lineFree);
        return m_result;
    }

private:
    enum class Sent
    {
        Whole,
        Stopped,
        Lost, // the port went away before or while a message was written
    };

    bool playStep(long long index);
    Waited waitUntil(Microseconds when);
    Waited waitForStart(Microseconds due);
    Sent writeMessages(long long index);
    void noteStart(long long index, Microseconds due, Microseconds began);
    bool comeBack();
    void skip(long long index);
    void tellProgress(long long index);

    const Series &m_series;
    PlayClock &m_clock;
    PlayPort &m_port;
    const PlayHooks &m_hooks;
    const long long m_total;
    const bool m_tight; // the schedule cannot be kept, and was told so before the play
    Rounds m_rounds;
    SeriesStep m_step;
    PlayResult m_result;
    SkipTally m_away;
    HoldTally m_holds;
    Microseconds m_start{0};
    // When the last message had left and the pause after it: as seen once its write returned,
    // which paces the next; and as its start and size make it, which says why a step was late
    // however late the program noticed the write's return.
    Microseconds m_lineFree{0};
    Microseconds m_expectedFree{0};
};

// Waits until `when`, unless asked to stop or the port is lost first.
Waited Player::waitUntil(Microseconds when)
{
    for (;;) {
        if (m_hooks.stopRequested && m_hooks.stopRequested())
            return Waited::Stopped;
        if (m_port.lineLost())
            return Waited::LineLost;
        const Microseconds now = m_clock.now();
        if (now >= when)
            return Waited::Due;
        m_clock.sleepUntil(std::min(when, now + stopLatency));
    }
}

// Waits for the step due at `due` and a free line, riding out a port that goes and comes
// back; LineLost when the step came due while the port was away.
Waited Player::waitForStart(Microseconds due)
{
    Waited waited = waitUntil(std::max(due, m_lineFree));
    while (waited == Waited::LineLost) {
        if (!comeBack())
            return Waited::LineLost;
        if (m_series.timed && m_away.cameDueWhileAway(due))
            return Waited::LineLost;
        waited = waitUntil(std::max(due, m_lineFree));
    }
    return waited;
}

// False when the play ends with this step; m_result then says how.
bool Player::playStep(long long index)
{
    m_rounds.next(m_step);
    const Microseconds due = m_series.timed ? m_start + m_rounds.fromStart(m_step.due) : m_lineFree;
    if (m_series.timed && m_away.cameDueWhileAway(due)) {
        skip(index);
        return true;
    }
    m_away.close(m_hooks.skipped);
    m_result.stepInProgress = index + 1;
    m_result.stepRow = m_step.row;
    m_result.messagesSent = 0;
    m_result.messagesInStep = static_cast<int>(m_step.messages.size());
    const Waited waited = waitForStart(due);
    if (waited == Waited::LineLost) {
        if (m_result.end == PlayResult::WriteFailed)
            return false;
        skip(index);
        return true;
    }
    if (waited == Waited::Stopped) {
        m_result.end = PlayResult::Stopped;
        return false;
    }
    noteStart(index, due, m_clock.now());
    switch (writeMessages(index)) {
    case Sent::Lost:
        // Cut short, so skipped: the device may have read part of it.
        if (!comeBack())
            return false;
        skip(index);
        return true;
    case Sent::Stopped:
        m_result.end = PlayResult::Stopped;
        return false;
    case Sent::Whole:
        break;
    }
    ++m_result.stepsSent;
    m_result.stepInProgress = 0;
    tellProgress(index);
    return true;
}

// A step that starts late joins the hold; one on time ends it. Lateness that the line alone
// causes in a schedule that cannot be kept was told before the play, and starts no hold.
void Player::noteStart(long long index, Microseconds due, Microseconds began)
{
    if (!m_series.timed)
        return;
    if (began - due <= lateTolerance) {
        m_holds.close(m_hooks.late);
        return;
    }
    const bool programLate = began - std::max(due, m_expectedFree) > lateTolerance;
    if (!programLate && m_tight && !m_holds.open())
        return;
    m_holds.add(index + 1, m_step.row, began - due,
                programLate ? LateHold::ProgramLate : LateHold::LineBusy);
}

Player::Sent Player::writeMessages(long long index)
{
    for (qsizetype m = 0; m < m_step.messages.size(); ++m) {
        if (m > 0) {
            const Waited waited = waitUntil(m_lineFree);
            if (waited != Waited::Due)
                return waited == Waited::LineLost ? Sent::Lost : Sent::Stopped;
        }
        const QByteArray &bytes = m_step.messages[m].built.bytes;
        const Microseconds at = m_clock.now();
        const bool sent = m_port.write(bytes);
        if (m_hooks.written)
            m_hooks.written(
                {index + 1, m_step.row, static_cast<int>(m), m_step.messages[m], at, sent});
        if (!sent)
            return Sent::Lost;
        ++m_result.messagesSent;
        m_expectedFree = at + wireTime(bytes.size()) + messageGap;
        m_lineFree = m_clock.now() + messageGap;
    }
    return Sent::Whole;
}

// False when the port did not come back; the play has then failed.
bool Player::comeBack()
{
    if (!m_port.reconnect()) {
        m_result.end = PlayResult::WriteFailed;
        return false;
    }
    const Microseconds now = m_clock.now();
    m_away.portBack(now);
    m_lineFree = std::max(m_lineFree, now);
    m_expectedFree = std::max(m_expectedFree, now);
    return true;
}

void Player::skip(long long index)
{
    m_away.skip(index + 1, m_step.row);
    ++m_result.stepsSkipped;
}

void Player::tellProgress(long long index)
{
    if (!m_hooks.progress)
        return;
    const std::optional<long long> known =
        m_total < 0 ? std::nullopt : std::optional<long long>(m_total);
    Microseconds left{0};
    if (known && m_series.timed) {
        const long long lastRound = (*known - 1) / m_series.stepCount;
        const Microseconds lastDue = m_series.roundLength * lastRound + m_series.lastDue;
        left = std::max(Microseconds(0), lastDue - (m_clock.now() - m_start));
    }
    m_hooks.progress(index + 1, known, left);
}

} // namespace

PlayResult play(const Series &series, const PlayOptions &options, PlayClock &clock, PlayPort &port,
                const PlayHooks &hooks)
{
    return Player(series, options, clock, port, hooks).run();
}
