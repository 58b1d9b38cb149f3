// The player on a clock and a port of the test's own, in milliseconds of test time: the
// schedule, the pause before every message, late steps and why, stopping and failing.
#include "Journal.h"
#include "JournalFiles.h"
#include "LineSettings.h"
#include "Play.h"
#include "PlayClock.h"
#include "PlayPort.h"
#include "SeriesText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Test time, which passes only when the player sleeps or writes. `stall` holds the program
// as SIGSTOP would: a sleep that spans its start ends no earlier than its end.
class FakeClock : public PlayClock
{
public:
    Microseconds now() override { return m_now; }
    void sleepUntil(Microseconds when) override
    {
        // Only a sleep that starts at or before the stall and would end after it is held. With a
        // stall at 150 ms for 300 ms, a sleep from 101 to 200 ends at 450; with one at 195 for 9,
        // it ends at 204.
        if (m_stallAt && m_now <= *m_stallAt && *m_stallAt < when) {
            when = std::max(when, *m_stallAt + m_stallFor);
            // A stall is used up by the first sleep it holds; later sleeps end on time.
            m_stallAt.reset();
        }
        // Time does not run backwards: a sleep until a moment already past returns at once.
        m_now = std::max(m_now, when);
    }
    // Moves time on without looking at the stall. A stall whose start is jumped over here has no
    // effect any more, so its start must fall in a sleep, not in a write.
    void pass(Microseconds time) { m_now += time; }
    void stall(Microseconds at, Microseconds duration)
    {
        m_stallAt = at;
        m_stallFor = duration;
    }

private:
    Microseconds m_now{0};
    std::optional<Microseconds> m_stallAt;
    Microseconds m_stallFor{0};
};

QString ms(Microseconds time)
{
    // One decimal hides the microseconds: a second message at 51,042 us is shown as 51.0, a third
    // at 102,084 as 102.1.
    return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
}

// A line at 19200 baud: a write returns once its bytes have had their time on the wire.
class FakePort : public PlayPort
{
public:
    // Only a reference to the clock is kept, so the clock must be declared before the port and
    // outlive it.
    explicit FakePort(FakeClock &clock)
        : m_clock(clock)
    {}
    bool write(const QByteArray &message) override
    {
        // Counted before the comparison, so writes are numbered from 1 and the default 0 matches
        // none. The write that fails is counted too, but it leaves no log line and takes no time.
        if (++m_writes == m_failAt)
            return false;
        // Logged before the clock moves, so the time is that of the first byte, not of the write's
        // return. In the bytes, the first is the channel less one and the rest are the value as
        // text: U2 with 2 gives 01 32.
        log << ms(m_clock.now()) + ' ' + QString::fromLatin1(message.toHex(' '));
        m_clock.pass(wireTime(message.size()));
        // The extra time comes after the bytes' own, so the line has already gone quiet while the
        // program is still held.
        if (m_writes == m_heldAfter)
            m_clock.pass(m_heldFor);
        return true;
    }
    // The program is held as write `write` returns, before it can look at the clock.
    void holdAfter(int write, Microseconds duration)
    {
        m_heldAfter = write;
        m_heldFor = duration;
    }
    QString lastError() const override { return QStringLiteral("the line went away"); }

    // Includes a write that failed through failAt, which the log does not.
    int writes() const { return m_writes; }
    void failAt(int write) { m_failAt = write; }
    QStringList log; // "MS HEX" per message written

private:
    FakeClock &m_clock;
    int m_writes = 0;
    int m_failAt = 0;
    int m_heldAfter = 0;
    Microseconds m_heldFor{0};
};

// A port whose device goes at `goneAt` and, with `backAt`, comes back then as the same
// adapter: what reconnect() waits for.
class UnpluggingPort : public FakePort
{
public:
    // The clock is kept a second time because the base class holds its own reference as private.
    UnpluggingPort(FakeClock &clock, Microseconds goneAt, std::optional<Microseconds> backAt)
        : FakePort(clock)
        , m_clock(clock)
        , m_goneAt(goneAt)
        , m_backAt(backAt)
    {}
    bool write(const QByteArray &message) override
    {
        // While the line is lost, the base class is not called: the attempt is neither counted nor
        // logged, and no time passes.
        return !lineLost() && FakePort::write(message);
    }
    // Follows from the clock alone: lost from goneAt on, that moment included, until reconnect()
    // has brought the port back. After that it is not lost again.
    bool lineLost() override { return !m_back && m_clock.now() >= m_goneAt; }
    bool reconnect() override
    {
        // Fails at once when the line is not lost, or when the device has no time to come back.
        if (!lineLost() || !m_backAt)
            return false;
        // Waiting is a sleep on the test's clock, so steps can come due during it. If backAt is
        // already past, no time goes by.
        m_clock.sleepUntil(*m_backAt);
        m_back = true;
        return true;
    }

private:
    FakeClock &m_clock;
    Microseconds m_goneAt;
    std::optional<Microseconds> m_backAt;
    bool m_back = false;
};

Series series(const QByteArray &csv, std::optional<Microseconds> every = {})
{
    SeriesOptions options;
    options.every = every;
    const Series checked = Series::check(csv, options);
    // A warning rather than QVERIFY, which returns without a value and so cannot be used here. The
    // series is returned even when it is not ok; callers that need it ok check that themselves.
    if (!checked.ok())
        qWarning("%s", qPrintable(checked.error()));
    return checked;
}

// "FIRST-LAST STEPS MOST REASON"
QString lateShown(const LateHold &hold)
{
    // A hold of steps 3 to 6, at most 250 ms late through the program, reads "3-6 4 250.0
    // program".
    return QStringLiteral("%1-%2 %3 %4 %5")
        .arg(hold.firstStep)
        .arg(hold.lastStep)
        .arg(hold.steps)
        .arg(ms(hold.most))
        .arg(hold.reason == LateHold::LineBusy ? "line" : "program");
}

// The times of a port's log from its first message on, and the bytes: "MS HEX".
QList<std::pair<double, QString>> fromFirst(const QStringList &log)
{
    QList<std::pair<double, QString>> messages;
    // value(0) gives an empty string for an empty log, so that case ends in an empty list, not in
    // an access out of range.
    const double first = log.value(0).section(' ', 0, 0).toDouble();
    for (const QString &line : log)
        messages.append({line.section(' ', 0, 0).toDouble() - first, line.section(' ', 1)});
    return messages;
}

} // namespace

// Most tests here follow one pattern: check a series, play it on a FakeClock and a port that share
// the time, then compare the port's log and what the hooks saw. Test time is not real time, so
// seconds of schedule cost nothing and the times compare exactly.
class TestPlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheScheduleAndThePause_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("everyMs"); // 0: none
        QTest::addColumn<int>("count");   // 0: none; with it, a loop
        QTest::addColumn<int>("stallAtMs");
        QTest::addColumn<int>("stallForMs");
        QTest::addColumn<QStringList>("written");
        // An empty list is a claim as well: the play must then report no hold.
        QTest::addColumn<QStringList>("late"); // the holds, "FIRST-LAST STEPS MOST REASON"

        // A message of 2 bytes is 1.04 ms on the wire; the next waits 50 ms after it.
        QTest::newRow("steps on time")
            << QByteArray("U1\n1\n2\n3\n") << 100 << 0 << 0 << 0
            << QStringList{"0.0 00 31", "100.0 00 32", "200.0 00 33"} << QStringList{};
        // Without times, both the messages of a step and the steps themselves follow at 51.04 ms:
        // 0, 51.0, 102.1, 153.1.
        QTest::newRow("untimed: one message after the other, the pause between")
            << QByteArray("U1,U2\n1,2\n3,4\n") << 0 << 0 << 0 << 0
            << QStringList{"0.0 00 31", "51.0 01 32", "102.1 00 33", "153.1 01 34"}
            << QStringList{};
        // The schedule cannot be kept: told once before the play, not again step by step.
        QTest::newRow("a late step waits for the pause; no value merged or lost")
            << QByteArray("t,U1,U2,U3,U4\n0,1,2,3,4\n0.1,5,6,7,8\n") << 0 << 0 << 0 << 0
            << QStringList{"0.0 00 31",   "51.0 01 32",  "102.1 02 33", "153.1 03 34",
                           "204.2 00 35", "255.2 01 36", "306.3 02 37", "357.3 03 38"}
            << QStringList{};
        // Step 8 is due at 350 ms and goes at 357.3. That is further behind than the 6 ms reported
        // in a row below, yet no hold is expected, because this lateness comes from the schedule
        // itself.
        QTest::newRow("too tight for a message and its pause: later and later, told before")
            << QByteArray("U1\n1\n2\n3\n4\n5\n6\n7\n8\n") << 50 << 0 << 0 << 0
            << QStringList{"0.0 00 31",   "51.0 00 32",  "102.1 00 33", "153.1 00 34",
                           "204.2 00 35", "255.2 00 36", "306.3 00 37", "357.3 00 38"}
            << QStringList{};
        // The stall ends at 450, so step 3, due at 200, is 250 ms late. Steps 4 to 6 follow at
        // 51.04 ms each and are still 201, 152 and 103 behind. They waited for the line, but the
        // hold that moved them was the program's, so they belong to it.
        QTest::newRow("stopped for 300 ms: one hold, the program's, with the steps it moved")
            << QByteArray("U1\n1\n2\n3\n4\n5\n6\n") << 100 << 0 << 150 << 300
            << QStringList{"0.0 00 31",   "100.0 00 32", "450.0 00 33",
                           "501.0 00 34", "552.1 00 35", "603.1 00 36"}
            << QStringList{"3-6 4 250.0 program"};
        // Step 3 goes at 250 instead of 200. Step 4 is due at 300 and the line is free at 301.04;
        // 1 ms late is within the tolerance, so the hold covers step 3 alone.
        QTest::newRow("a hold ends at the first step within the tolerance")
            << QByteArray("U1\n1\n2\n3\n4\n5\n6\n") << 100 << 0 << 150 << 100
            << QStringList{"0.0 00 31",   "100.0 00 32", "250.0 00 33",
                           "301.0 00 34", "400.0 00 35", "500.0 00 36"}
            << QStringList{"3-3 1 50.0 program"};
        // The stall ends at 195 + 9 = 204 ms, and step 3 was due at 200. The next row ends it at
        // 206; together they place the tolerance between 4 and 6 ms.
        QTest::newRow("late by 4 ms, within the tolerance: not told")
            << QByteArray("U1\n1\n2\n3\n") << 100 << 0 << 195 << 9
            << QStringList{"0.0 00 31", "100.0 00 32", "204.0 00 33"} << QStringList{};
        QTest::newRow("late by 6 ms, past the tolerance: told")
            << QByteArray("U1\n1\n2\n3\n") << 100 << 0 << 195 << 11
            << QStringList{"0.0 00 31", "100.0 00 32", "206.0 00 33"}
            << QStringList{"3-3 1 6.0 program"};
        // The count is in steps, not rounds: 5 steps of a series of two end in the middle of the
        // third round.
        QTest::newRow("a loop keeps to rounds of the series")
            << QByteArray("U1\n1\n2\n") << 100 << 5 << 0 << 0
            << QStringList{"0.0 00 31", "100.0 00 32", "200.0 00 31", "300.0 00 32", "400.0 00 31"}
            << QStringList{};
        // A round is as long as the last row's time, here 1 s, so the second round's rows are due
        // at 1 + 0.5 and 1 + 1 s. The first row also waits for its 0.5 s.
        QTest::newRow("a t loop starts each round after the last row's time")
            << QByteArray("t,U1\n0.5,1\n1,2\n") << 0 << 4 << 0 << 0
            << QStringList{"500.0 00 31", "1000.0 00 32", "1500.0 00 31", "2000.0 00 32"}
            << QStringList{};
    }
    void keepsTheScheduleAndThePause()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, everyMs);
        QFETCH(int, count);
        QFETCH(int, stallAtMs);
        QFETCH(int, stallForMs);
        QFETCH(QStringList, written);
        QFETCH(QStringList, late);
        // 0 in the column becomes "no interval"; passed on as an interval it would be a step of 0
        // ms.
        const Series played =
            series(csv, everyMs ? std::optional<Microseconds>(std::chrono::milliseconds(everyMs))
                                : std::nullopt);
        QVERIFY(played.ok());
        FakeClock clock;
        // Without a duration there is no stall, and stallAtMs is ignored.
        if (stallForMs)
            clock.stall(std::chrono::milliseconds(stallAtMs),
                        std::chrono::milliseconds(stallForMs));
        FakePort port(clock);
        PlayOptions options;
        // In these rows a count brings the loop with it; without one, the series is played once
        // through.
        if (count) {
            options.loop = true;
            options.count = count;
        }
        QStringList lateSeen;
        PlayHooks hooks;
        // The hook only refers to lateSeen, which must therefore live until play() returns.
        hooks.late = [&](const LateHold &hold) {
            lateSeen << lateShown(hold);
        };
        const PlayResult result = play(played, options, clock, port, hooks);
        QCOMPARE(result.end, PlayResult::Played);
        QCOMPARE(port.log, written);
        QCOMPARE(lateSeen, late);
        // The line stays quiet for the pause after the last message too.
        QVERIFY(clock.now() - Microseconds(std::llround(
                                  port.log.last().section(' ', 0, 0).toDouble() * 1000)) >=
                messageGap);
    }

    // Messages of different lengths, so that a stamp taken when a write returns would move
    // each by its own time on the wire; the journal's first row was not sent, 2 s before.
    void aPlayItsJournalAndItsReplayKeepTheSameGaps()
    {
        FakeClock clock;
        QTemporaryDir dir;
        // The journal takes its running time from the same test clock as the play, so the two can
        // be compared; only the date is the real one.
        MadeObject<Journal> opened =
            Journal::open(dir.filePath("journal.csv"), {[&clock] { return clock.now(); },
                                                        [] {
                                                            return QDateTime::currentDateTime();
                                                        }});
        QVERIFY2(opened.made, qPrintable(opened.error));
        // This row is recorded at 0 ms with an error, so it counts as not sent. The replay must
        // neither play it nor wait the 2 s that follow it.
        QVERIFY(opened.made->record(channelSend(1, "0"), "No port is open."));
        clock.pass(2s);
        // An empty cell sends nothing, so the four rows make five messages. The long value takes 9
        // bytes, 4.69 ms on the wire against 1.04 for the others: stamps taken on return would
        // shift it by about 3.6 ms, well past the 1 ms allowed below.
        const Series played = series("t,U1,U2\n0,1,\n0.12,12345678,3\n0.3,,4\n0.75,5,\n");
        FakePort port(clock);
        PlayHooks hooks;
        hooks.written = [&opened](const WrittenMessage &written) {
            // Stamped with written.at, not with the clock, which has moved on by the time the hook
            // runs. The empty text means no error. A QVERIFY that fails here leaves only the
            // lambda, but the test still counts as failed.
            QVERIFY(opened.made->record(written.message, {}, written.at));
        };
        QCOMPARE(play(played, {}, clock, port, hooks).end, PlayResult::Played);
        // The schedule counts from the start of the play, at 2 s on this clock, not from the
        // clock's zero.
        QCOMPARE(port.log.first(), QString("2000.0 00 31"));

        // Read back while the journal object is still open, so its rows must have reached the file
        // by now.
        const Series journal = series(fileContents(dir.filePath("journal.csv")));
        QVERIFY(journal.ok());
        // A fresh clock, so that nothing of the first play's time carries over.
        FakeClock replayClock;
        FakePort replayPort(replayClock);
        QStringList late;
        PlayHooks replayHooks;
        replayHooks.late = [&late](const LateHold &hold) {
            late << lateShown(hold);
        };
        QCOMPARE(play(journal, {}, replayClock, replayPort, replayHooks).end, PlayResult::Played);
        // The replay starts with its first row, at once.
        QCOMPARE(replayPort.log.first(), QString("0.0 00 31"));
        // Compared from each log's first message on, since the play began at 2000 ms and the
        // replay at 0.
        const auto sent = fromFirst(port.log);
        const auto replayed = fromFirst(replayPort.log);
        // Comes before the loop, which indexes both lists by the size of one. It also fails if the
        // unsent row was replayed as a message.
        QCOMPARE(replayed.size(), sent.size());
        for (qsizetype m = 0; m < sent.size(); ++m) {
            QCOMPARE(replayed[m].second, sent[m].second);
            // The log's own times are rounded to 0.1 ms, so the gaps are compared with an
            // allowance, not for equality.
            QVERIFY2(std::abs(replayed[m].first - sent[m].first) <= 1.0,
                     qPrintable(QString("message %1: %2 ms after the first, played at %3 ms")
                                    .arg(m + 1)
                                    .arg(replayed[m].first)
                                    .arg(sent[m].first)));
        }
        QCOMPARE(late, QStringList{});
    }

    // Whenever the hold comes, the steps it moved are the program's: the line was free by
    // what was written on it, not by when the program saw the write return.
    void aHoldAsAWriteReturnsIsTheProgramsNotTheLines()
    {
        const Series played = series("U1\n1\n2\n3\n", 100ms);
        FakeClock clock;
        FakePort port(clock);
        // The first write returns at 1.04 + 300 ms. Its bytes were out at 1.04, so the line was
        // free from 51.04, well before step 2 was due at 100.
        port.holdAfter(1, 300ms);
        QStringList late;
        PlayHooks hooks;
        hooks.late = [&late](const LateHold &hold) {
            late << lateShown(hold);
        };
        QCOMPARE(play(played, {}, clock, port, hooks).end, PlayResult::Played);
        // Step 2 goes a full pause after the return, at 301.04 + 50 ms, and so 251 late; step 3
        // follows at 402.1 and is still 202 late. The list stands in parentheses because the macro
        // would split it at its commas.
        QCOMPARE(port.log, (QStringList{"0.0 00 31", "351.0 00 32", "402.1 00 33"}));
        QCOMPARE(late, QStringList{"2-3 2 251.0 program"});
    }

    void lateWarningsSayWhy_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("text");
        // Rows are one ahead of steps, as the header is row 1. With a single step the text names
        // it alone, without a range or a count.
        QTest::newRow("one step, the line")
            << int(LateHold::LineBusy) << 1
            << "step 4 (row 5) went out 12.5ms late: the step before was still on the line, or "
               "the pause after it.";
        QTest::newRow("a hold of the program")
            << int(LateHold::ProgramLate) << 6
            << "6 steps went out late, steps 4 to 9 (rows 5 to 10), by up to 12.5ms: the line "
               "was free, but the program ran late (it was stopped, or the system was busy); "
               "each went after its pause.";
    }
    void lateWarningsSayWhy()
    {
        QFETCH(int, reason);
        QFETCH(int, steps);
        QFETCH(QString, text);
        // In order: first step and its row, last step and its row, the number of steps, the most,
        // the reason. With 6 steps the last is 3 + 6 = 9 in row 10; with one it is step 4 again.
        // 12,481 us is shown as 12.5ms.
        const LateHold hold{4, 5, 3 + steps, 4 + steps, steps, 12'481us, LateHold::Reason(reason)};
        QCOMPARE(lateHoldText(hold), text);
    }

    void aScheduleThatCannotBeKeptIsToldOnceBefore_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("everyMs"); // 0: none
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("count");    // 0: none
        QTest::addColumn<QString>("text"); // empty: none
        // A message of 2 bytes and its pause need 51.04 ms of the line.
        QTest::newRow("--every under a message and its pause")
            << QByteArray("U1\n1\n2\n3\n") << 50 << false << 0
            << "the schedule cannot be kept: step 2 (row 3) is due 50ms after the step before, "
               "which needs 51ms of the line with the pause after each message; such steps go "
               "out late, in order, none dropped. The tightest step this series can keep is "
               "52ms (--every 52ms).";
        // The smallest whole number of ms that holds 51.04, the same one the row above suggests.
        QTest::newRow("--every that the line keeps")
            << QByteArray("U1\n1\n2\n3\n") << 52 << false << 0 << "";
        // Step 2 has a full second and is no trouble; only the 200 ms before step 3 are under 4 x
        // 51.04 = 204.2. The 205ms is that need rounded up, and no --every is suggested because
        // the series has times of its own.
        QTest::newRow("four messages a step need 204.2 ms")
            << QByteArray("t,U1,U2,U3,U4\n0,1,2,3,4\n1,5,6,7,8\n1.2,1,2,3,4\n") << 0 << false << 0
            << "the schedule cannot be kept: step 3 (row 4) is due 200ms after the step before, "
               "which needs 204.2ms of the line with the pause after each message; such steps "
               "go out late, in order, none dropped. The tightest step this series can keep is "
               "205ms.";
        // The round lasts 0.5 s, so the second round's first row is due at 0.5 + 0, the same
        // moment as step 2. Within one round the series could be kept.
        QTest::newRow("a loop's next round comes at once after its last step")
            << QByteArray("t,U1\n0,1\n0.5,2\n") << 0 << true << 5
            << "the schedule cannot be kept: step 3 (row 2) is due 0ms after the step before, "
               "which needs 51ms of the line with the pause after each message; such steps go "
               "out late, in order, none dropped. The tightest step this series can keep is "
               "52ms.";
        // Step 3 would come 10 ms after step 2, but a count of 2 ends the play before it, so there
        // is nothing to tell.
        QTest::newRow("a tight step past the count is never played")
            << QByteArray("t,U1\n0,1\n1,2\n1.01,3\n") << 0 << false << 2 << "";
        QTest::newRow("untimed: no schedule") << QByteArray("U1\n1\n2\n") << 0 << false << 0 << "";
    }
    void aScheduleThatCannotBeKeptIsToldOnceBefore()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, everyMs);
        QFETCH(bool, loop);
        QFETCH(int, count);
        QFETCH(QString, text);
        const Series played =
            series(csv, everyMs ? std::optional<Microseconds>(std::chrono::milliseconds(everyMs))
                                : std::nullopt);
        QVERIFY(played.ok());
        PlayOptions options;
        // Set apart from the count here, unlike in the schedule test, because one row has a count
        // without a loop.
        options.loop = loop;
        if (count)
            options.count = count;
        const std::optional<Series::TightStep> tight = tightStep(played, options);
        // The last argument decides whether the text suggests an --every. Where no step is too
        // tight the result is a null QString, which compares equal to the empty text of the row.
        QCOMPARE(tight ? tightScheduleText(played, *tight, everyMs != 0) : QString(), text);
    }

    void stopsWithAnHonestCount_data()
    {
        QTest::addColumn<int>("stopAfterWrites");
        QTest::addColumn<int>("failAtWrite"); // 0: none
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("written");
        // The stop is already requested at the first question, so not even the first message may
        // go out.
        QTest::newRow("before anything")
            << 0 << 0 << int(PlayResult::Stopped) << "stopped after 0 steps" << 0;
        QTest::newRow("between steps")
            << 8 << 0 << int(PlayResult::Stopped) << "stopped after 2 steps" << 8;
        // 11 writes are two steps of four and three messages more: a stop is obeyed between the
        // messages of a step, and the text says how far it got.
        QTest::newRow("inside a step")
            << 11 << 0 << int(PlayResult::Stopped)
            << "stopped after 2 steps and 3 of the 4 messages of step 3 (row 4)" << 11;
        // The series has 16 messages, so the stop at 100 does not come into play. Write 6 is the
        // second message of step 2, which leaves one of its four sent.
        QTest::newRow("a write that fails")
            << 100 << 6 << int(PlayResult::WriteFailed)
            << "failed after 1 step and 1 of the 4 messages of step 2 (row 3)" << 6;
    }
    void stopsWithAnHonestCount()
    {
        QFETCH(int, stopAfterWrites);
        QFETCH(int, failAtWrite);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(int, written);
        // Four messages need 204.2 ms, far more than the 10 ms step, so the writes simply follow
        // one another and can be counted across the steps.
        const Series played = series("U1,U2,U3,U4\n1,2,3,4\n5,6,7,8\n1,2,3,4\n5,6,7,8\n", 10ms);
        FakeClock clock;
        FakePort port(clock);
        port.failAt(failAtWrite);
        QList<WrittenMessage> seen;
        PlayHooks hooks;
        // Tied to the number of writes, not to a time, so each row stops at an exact message.
        hooks.stopRequested = [&] {
            return port.writes() >= stopAfterWrites;
        };
        hooks.written = [&](const WrittenMessage &message) {
            seen << message;
        };
        const PlayResult result = play(played, {}, clock, port, hooks);
        QCOMPARE(int(result.end), end);
        QCOMPARE(playEndText(result), text);
        // Every write is seen once, with its outcome: the failed one as not sent.
        QCOMPARE(seen.size(), written);
        // The row that stops before anything sees no message, and last() must not be called on an
        // empty list.
        if (!seen.isEmpty()) {
            QCOMPARE(seen.last().sent, failAtWrite == 0);
            // The step of the last write, by whole division: write 11 gives 10 / 4 + 1 = 3, write
            // 8 gives 7 / 4 + 1 = 2, so a step's fourth message still belongs to it.
            QCOMPARE(seen.last().step, (written - 1) / 4 + 1);
        }
    }

    void stepsDueWhileThePortWasAwayAreSkipped_data()
    {
        QTest::addColumn<int>("everyMs"); // 0: untimed
        QTest::addColumn<int>("goneAtMs");
        QTest::addColumn<int>("backAtMs"); // 0: never
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<int>("end");
        // Steps 3, 4 and 5 fall due at 200, 300 and 400 while the port is away until 480. They are
        // dropped, not sent late in a bunch, and step 6 keeps its time of 500.
        QTest::newRow("gone between steps, back after three came due")
            << 100 << 150 << 480 << QStringList{"0.0 00 31", "100.0 00 32", "500.0 00 36"}
            << QStringList{"3 steps that came due while the port was away were skipped: steps 3 "
                           "to 5."}
            << int(PlayResult::Played);
        // The port is lost at the very moment step 3 is written, so that write fails. The step
        // counts as skipped although the port is back at 250, before step 4.
        QTest::newRow("gone as a step is written, back before the next")
            << 100 << 200 << 250
            << QStringList{"0.0 00 31", "100.0 00 32", "300.0 00 34", "400.0 00 35", "500.0 00 36"}
            << QStringList{"1 step that came due while the port was away was skipped: step 3 "
                           "(row 4)."}
            << int(PlayResult::Played);
        // The loss falls wholly between two steps, so it leaves no trace in the log and nothing is
        // told.
        QTest::newRow("gone and back before the next step is due")
            << 100 << 120 << 150 << QStringList{"0.0 00 31",   "100.0 00 32", "200.0 00 33",
                                                "300.0 00 34", "400.0 00 35", "500.0 00 36"}
            << QStringList{} << int(PlayResult::Played);
        // Back only after step 6 was due at 500: the rest of the series is skipped, and the play
        // still ends as played, not as failed.
        QTest::newRow("gone past the last step")
            << 100 << 150 << 900 << QStringList{"0.0 00 31", "100.0 00 32"}
            << QStringList{"4 steps that came due while the port was away were skipped: steps 3 "
                           "to 6."}
            << int(PlayResult::Played);
        // The port goes during the pause after step 1. Step 2 has no due time to miss, so it goes
        // at 60, when the port is back, and the others follow at 51.04 ms each.
        QTest::newRow("untimed: the step not begun goes when the port is back")
            << 0 << 40 << 60 << QStringList{"0.0 00 31",   "60.0 00 32",  "111.0 00 33",
                                            "162.1 00 34", "213.1 00 35", "264.2 00 36"}
            << QStringList{} << int(PlayResult::Played);
        QTest::newRow("not back") << 100 << 150 << 0 << QStringList{"0.0 00 31", "100.0 00 32"}
                                  << QStringList{} << int(PlayResult::WriteFailed);
    }
    void stepsDueWhileThePortWasAwayAreSkipped()
    {
        QFETCH(int, everyMs);
        QFETCH(int, goneAtMs);
        QFETCH(int, backAtMs);
        QFETCH(QStringList, written);
        QFETCH(QStringList, skipped);
        QFETCH(int, end);
        const Series played =
            series("U1\n1\n2\n3\n4\n5\n6\n",
                   everyMs ? std::optional<Microseconds>(std::chrono::milliseconds(everyMs))
                           : std::nullopt);
        FakeClock clock;
        // A backAtMs of 0 turns into no return at all, which makes reconnect() fail.
        UnpluggingPort port(clock, std::chrono::milliseconds(goneAtMs),
                            backAtMs
                                ? std::optional<Microseconds>(std::chrono::milliseconds(backAtMs))
                                : std::nullopt);
        QStringList skippedSeen;
        PlayHooks hooks;
        hooks.skipped = [&](const SkippedSteps &steps) {
            skippedSeen << skippedStepsText(steps);
        };
        const PlayResult result = play(played, {}, clock, port, hooks);
        QCOMPARE(int(result.end), end);
        QCOMPARE(port.log, written);
        QCOMPARE(skippedSeen, skipped);
        // Each step here is one message. A finished play must account for all six steps as sent or
        // skipped; the one that failed has only the two it wrote.
        QCOMPARE(result.stepsSent + result.stepsSkipped,
                 end == PlayResult::Played ? 6 : written.size());
        // The step that could not go out is the one reported as in progress, after two sent.
        if (end == PlayResult::WriteFailed)
            QCOMPARE(result.stepInProgress, 3);
    }

    void boundsTheSchedule_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<qlonglong>("count");
        QTest::addColumn<bool>("within");
        // One step a second: 100 years are 3,155,760,000 s; the last step is due a step early.
        QTest::newRow("100 years of steps")
            << QByteArray("U1\n1\n") << 1000 << 3'155'760'001LL << true;
        // The last step is due one second past the 100 years, as step N is due at N - 1 seconds.
        QTest::newRow("a step more") << QByteArray("U1\n1\n") << 1000 << 3'155'760'002LL << false;
        // This many steps of 1,000,000 us do not fit in 64 bits, so the check has to refuse them
        // without relying on the plain product.
        QTest::newRow("the largest count")
            << QByteArray("U1\n1\n") << 1000 << std::numeric_limits<qlonglong>::max() << false;
        // Without an interval no step has a due time, so even the largest count is within bounds.
        QTest::newRow("untimed, no schedule to overflow")
            << QByteArray("U1\n1\n") << 0 << std::numeric_limits<qlonglong>::max() << true;
        // Each round has one step, due at its end, so step 101 is due after 101 x 365 = 36,865
        // days. The bound is 100 years of 365.25 days, 36,525; the next row's 36,500 stay below
        // it.
        QTest::newRow("rounds of 365 days: 100 are too many")
            << QByteArray("t,U1\n31536000,1\n") << 0 << 101LL << false;
        QTest::newRow("rounds of 365 days: 99 after the first are not")
            << QByteArray("t,U1\n31536000,1\n") << 0 << 100LL << true;
    }
    void boundsTheSchedule()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, everyMs);
        QFETCH(qlonglong, count);
        QFETCH(bool, within);
        const Series played =
            series(csv, everyMs ? std::optional<Microseconds>(std::chrono::milliseconds(everyMs))
                                : std::nullopt);
        QVERIFY(played.ok());
        // Only the bounds are computed and nothing is played, so the huge counts cost no time. The
        // options are the loop and the count, in that order.
        QCOMPARE(checkPlayBounds(played, {true, count}) == PlayBound::Within, within);
    }

    void dryRunStreamsAndStopsWhenOutputCloses()
    {
        const Series played = series("U1\n1\n2\n3\n", 500ms);
        QStringList lines;
        const auto print = [&lines](const QString &line) {
            lines << line;
            // The line is kept before the answer is given, so the fourth one is in the list
            // although its answer is false.
            return lines.size() < 4;
        };
        // Twenty million steps are never built at once: the fourth line's refusal ends it.
        QVERIFY(!dryRun(played, {true, 20'000'000}, print));
        // Step 4 is row 2 again, the start of the second round, and its time goes on from the
        // first round: 3 x 0.5 s.
        QCOMPARE(lines,
                 (QStringList{"+0.000 s  step 1  row 2  00 31", "+0.500 s  step 2  row 3  00 32",
                              "+1.000 s  step 3  row 4  00 33", "+1.500 s  step 4  row 2  00 31"}));
    }
};

QTEST_GUILESS_MAIN(TestPlay)
#include "tst_play.moc"
