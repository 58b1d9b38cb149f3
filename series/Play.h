#pragma once

#include "Series.h"
#include "SkippedSteps.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class PlayClock;
class PlayPort;

struct PlayOptions
{
    bool loop = false;              // start the series again after its last step
    std::optional<long long> count; // stop after this many steps
};

// The longest a play may last, so that no time in its schedule overflows: 100 years.
inline constexpr Microseconds longestPlay = std::chrono::hours(24 * 36525);

// A step that starts up to this much after it was due is on time: more than the system
// oversleeps when it is merely loaded, less than a pause anyone would miss.
inline constexpr Microseconds lateTolerance = std::chrono::milliseconds(5);

// Steps that went out late one after the other, each more than lateTolerance after it was
// due: a hold, told once when a step is on time again or the play ends.
struct LateHold
{
    enum Reason
    {
        LineBusy,   // the step before, with the pause after it, was still on the line
        ProgramLate // the line was free, but the program ran late: stopped, or the system busy
    };
    long long firstStep = 0; // from 1, over all rounds
    int firstRow = 0;
    long long lastStep = 0;
    int lastRow = 0;
    long long steps = 0;      // how many it moved
    Microseconds most{0};     // the latest of them, after its due time
    Reason reason = LineBusy; // why the first of them was late
};

// One message the player wrote, and whether it went out: the one place each write is seen.
struct WrittenMessage
{
    long long step = 0; // from 1
    int row = 0;
    int index = 0;       // from 0, within the step
    SentMessage message; // what it was, and its bytes
    Microseconds at{0};  // when the write began, on the play's clock (PlayClock::now())
    bool sent = false;
};

// What the player needs of the world besides its clock and port; every hook may be empty.
struct PlayHooks
{
    // True once the operator asked to stop; looked at before every message and while waiting.
    std::function<bool()> stopRequested;
    std::function<void(const LateHold &)> late;
    std::function<void(const SkippedSteps &)> skipped;
    std::function<void(const WrittenMessage &)> written;
    // After each step: how many are done, of how many (none when looping without a count),
    // and how long until the last is due.
    std::function<void(long long done, std::optional<long long> total, Microseconds left)> progress;
};

struct PlayResult
{
    enum End
    {
        Played,
        Stopped,    // stopRequested() said so; every message sent was whole
        WriteFailed // the port's lastError() says why
    };
    End end = Played;
    long long stepsSent = 0;    // whole steps
    long long stepsSkipped = 0; // came due while the port was away
    // The step after them, when the play ended inside it: its messages sent, of how many.
    long long stepInProgress = 0; // from 1; 0 when none
    int stepRow = 0;
    int messagesSent = 0;
    int messagesInStep = 0;
};

// A hold's warning, "steps 4 to 9 (rows 5 to 10) went out late, by up to 1s: …".
QString lateHoldText(const LateHold &hold);

// The first step that comes due before the line is free of the step before, when the
// schedule cannot be kept: within a round, or from the last step to the next round's first.
// None for an untimed series or one whose every step has the time it needs.
std::optional<Series::TightStep> tightStep(const Series &series, const PlayOptions &options);
// The warning given once before such a play, with the tightest step the line can keep.
QString tightScheduleText(const Series &series, const Series::TightStep &tight, bool every);
// How a stopped or failed play ended: "stopped after 9 steps and 3 of the 4 messages of
// step 10 (row 11)".
QString playEndText(const PlayResult &result);

// The ways --count, --loop and the series' times can break the bounds of a play.
enum class PlayBound
{
    Within,
    TooLong, // the last step would be due after longestPlay
};
PlayBound checkPlayBounds(const Series &series, const PlayOptions &options);

// How many steps a play sends; -1 for a loop without end.
long long stepsToPlay(const Series &series, const PlayOptions &options);

// Plays the series on `clock` and `port`: step k starts at the start plus its time in the
// series, plus whole rounds when looping, so that a long play does not drift. Before every
// message the line stays idle for the message gap, so that the device tells it from the one
// before; a step that comes due before that goes out late, never dropped or merged. Late
// steps are told as holds (LateHold), never below lateTolerance; where the schedule itself
// cannot be kept (tightStep()), the lateness that the line alone causes is not told again. Untimed
// series go step after step, with the gap between them. After the last message the line stays idle
// for the gap too. When the port is lost and reconnect() brings it back, the steps that came due
// meanwhile are skipped, never sent in a burst; the one cut short by the unplug is among them.
PlayResult play(const Series &series, const PlayOptions &options, PlayClock &clock, PlayPort &port,
                const PlayHooks &hooks);

// The steps that play() would send, one line each, handed to `print` one at a time:
// "+1.500 s  step 2  row 3  01 31 | 02 32", with "next" for the time of an untimed series and
// "(nothing)" for a step without messages. A loop without a count shows one round and then
// says how it goes on. Stops when `print` returns false (output closed); returns whether every
// line was taken.
bool dryRun(const Series &series, const PlayOptions &options,
            const std::function<bool(const QString &line)> &print);
