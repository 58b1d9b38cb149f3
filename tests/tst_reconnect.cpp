// Riding out an unplug: the wait for the same adapter on ptys behind a link the test moves,
// on a clock of the test's.
#include "PortLink.h"
#include "PtyDevice.h"
#include "Reconnect.h"
#include "TBlockSerial.h"

#include <QHash>
#include <QTest>

#include <map>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Lets the outcome be a column type of the test table, for addColumn and QFETCH.
Q_DECLARE_METATYPE(ReconnectOutcome)

namespace {

// A clock that moves only when the code under test pauses, and runs what the test planned for
// each moment as it passes.
struct TestClock
{
    // Starts at the clock's epoch, so the time since the epoch is the time the test has run.
    Clock::time_point now{};
    // Keyed by time since the start and sorted by it, so the first entry is the next one due; two
    // actions may share a moment.
    std::multimap<std::chrono::milliseconds, std::function<void()>> plan;

    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - Clock::time_point{});
    }

    void pause(std::chrono::milliseconds time)
    {
        now += time;
        // One long pause may pass several moments, so each action due runs, earliest first. It is
        // copied and erased before it runs, so it cannot run twice and may itself change the plan.
        // A pause from 2900 to 3000 ms runs an action planned for 3000.
        while (!plan.empty() && plan.begin()->first <= elapsed()) {
            const auto action = plan.begin()->second;
            plan.erase(plan.begin());
            action();
        }
    }
};

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fills the table for the test of the same name without _data, which runs once for each row.
    void waitsForTheSameAdapter_data()
    {
        QTest::addColumn<QString>("back"); // the adapter behind the name after 3 s
        QTest::addColumn<int>("refusals"); // opens that fail before one succeeds
        QTest::addColumn<ReconnectOutcome>("outcome");
        QTest::addColumn<int>("opens");
        QTest::addColumn<int>("endsAtMs");
        QTest::newRow("the same adapter") << "A" << 0 << ReconnectOutcome::Reopened << 1 << 3000;
        // Tries at 3000 and 3100 ms are refused and the third at 3200 opens: two pauses of 100 ms
        // after the adapter is back.
        QTest::newRow("the same adapter, its node not yet the group's")
            << "A" << 2 << ReconnectOutcome::Reopened << 3 << 3200;
        // The first try comes without a pause, so reopenTries tries have one pause fewer between
        // them.
        QTest::newRow("the same adapter, never opening")
            << "A" << 1000 << ReconnectOutcome::OpenRefused << reopenTries
            << 3000 + (reopenTries - 1) * 100;
        QTest::newRow("a different adapter")
            << "B" << 0 << ReconnectOutcome::DifferentAdapter << 0 << 3000;
        // The name never comes back, so nothing is opened and the wait ends at its full 10 s.
        QTest::newRow("nothing") << "" << 0 << ReconnectOutcome::TimedOut << 0 << 10000;
    }

    void waitsForTheSameAdapter()
    {
        QFETCH(QString, back);
        QFETCH(int, refusals);
        QFETCH(ReconnectOutcome, outcome);
        QFETCH(int, opens);
        QFETCH(int, endsAtMs);
        PtyDevice first;
        PtyDevice second;
        PortLink link;
        // Stands in for the system's knowledge of adapters, by device path. A path that is not in
        // it gives an empty identity.
        QHash<QString, QString> adapters{{first.slavePath(), "A"}, {second.slavePath(), back}};
        QVERIFY(link.pointAt(first));
        TBlockSerial serial;
        QVERIFY(serial.open(link.path()) && serial.configure());
        // The unplug as the program meets it: the name goes, then the device, and the port is
        // closed before the wait begins.
        link.remove();
        first.hangUp();
        serial.close();

        TestClock clock;
        // With no adapter to come back, nothing is planned and the link stays away for the whole
        // wait.
        if (!back.isEmpty())
            clock.plan.emplace(3000ms, [&] { QVERIFY(link.pointAt(second)); });
        int tries = 0;
        ReconnectHooks hooks;
        hooks.identify = [&](const QString &device) {
            return AdapterIdentity{adapters.value(device).toStdString()};
        };
        hooks.open = [&] {
            // The count goes up before the comparison: with 2 refusals, tries 1 and 2 fail and try
            // 3 reaches the real open.
            if (++tries <= refusals)
                return LinkOpening::failure("Cannot open port " + link.path() +
                                            ": permission denied.");
            if (serial.open(link.path()) && serial.configure())
                return LinkOpening{serial.device(), {}};
            return LinkOpening::failure(serial.lastError());
        };
        hooks.now = [&] {
            return clock.now;
        };
        hooks.pause = [&](std::chrono::milliseconds time) {
            clock.pause(time);
        };

        // The wait is for adapter A. The time in it is the test clock's, so 10 s pass without the
        // test sleeping.
        const ReconnectResult result = reconnect(link.path(), {"A"}, 10s, hooks);
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(tries, opens);
        QCOMPARE(clock.elapsed().count(), endsAtMs);
        // Indexed by the number of the outcome, so the order here must follow the order of the
        // enum's values; Reopened has no reason to give.
        const QString reasons[] = {
            "",
            "A different adapter is on " + link.path() +
                " now; it is not opened by itself, and nothing is written to it.",
            "It did not come back within 10 s.",
            "The same adapter came back on " + link.path() +
                " but did not open. Cannot open port " + link.path() + ": permission denied.",
        };
        QCOMPARE(result.reason, reasons[static_cast<int>(outcome)]);
        if (outcome == ReconnectOutcome::Reopened) {
            // The outcome alone does not show a usable port: a byte written through it must arrive
            // at the second device.
            QVERIFY(serial.writeBytes("\x11"));
            QCOMPARE(second.expectExactly(QByteArray(1, 0x11)), QString());
        } else {
            QVERIFY(!serial.isOpen());
            // When the port was not opened again, the device now behind the name must have
            // received nothing.
            QCOMPARE(second.readFor(100ms), QByteArray());
        }
    }

    // With an empty identity to wait for, the answer must come before either hook is called. Both
    // hooks only note that they were, and no clock is needed.
    void anAdapterNobodyCanTellIsNeverWaitedFor()
    {
        bool looked = false;
        ReconnectHooks hooks;
        hooks.identify = [&](const QString &) {
            looked = true;
            return AdapterIdentity{};
        };
        hooks.open = [&] {
            looked = true;
            return LinkOpening{"ttyUSB0", {}};
        };
        const ReconnectResult result = reconnect("ttyUSB0", {}, 10s, hooks);
        QCOMPARE(result.outcome, ReconnectOutcome::Unidentified);
        QVERIFY(!looked);
    }

    void aStopEndsTheWait()
    {
        PortLink link;
        TestClock clock;
        ReconnectHooks hooks;
        hooks.open = [] {
            return LinkOpening{"ttyUSB0", {}};
        };
        // The link is never pointed at a device, so the stop is what ends this wait, well before
        // its 10 s.
        hooks.stopRequested = [&] {
            return clock.elapsed() >= 2s;
        };
        hooks.now = [&] {
            return clock.now;
        };
        hooks.pause = [&](std::chrono::milliseconds time) {
            clock.pause(time);
        };
        QCOMPARE(reconnect(link.path(), {"A"}, 10s, hooks).outcome, ReconnectOutcome::Stopped);
        // Exactly 2 s: the stop is noticed at the first moment it holds, with no further pause
        // after it.
        QCOMPARE(clock.elapsed(), 2000ms);
    }
};

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
