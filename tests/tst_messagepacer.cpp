// The pause between messages, decided on a clock that the test moves by hand, and the queue
// that keeps it for the window.
#include "LineSettings.h"
#include "MessagePacer.h"
#include "PacedSends.h"

#include <QTest>

using namespace std::chrono_literals;

class TestMessagePacer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitsForTheGapAfterTheLastWrite_data()
    {
        QTest::addColumn<QList<int>>("writesAt"); // ms
        QTest::addColumn<int>("askedAt");
        QTest::addColumn<int>("wait");
        const int gap = static_cast<int>(messageGap.count());
        QTest::newRow("the first message goes at once") << QList<int>{} << 0 << 0;
        QTest::newRow("right after a write, the whole gap") << QList<int>{0} << 0 << gap;
        QTest::newRow("part way, the rest") << QList<int>{0} << 20 << gap - 20;
        QTest::newRow("a moment before its end") << QList<int>{0} << gap - 1 << 1;
        QTest::newRow("at its end, none") << QList<int>{0} << gap << 0;
        QTest::newRow("long after, none") << QList<int>{0} << 10 * gap << 0;
        QTest::newRow("from the last of several writes") << QList<int>{0, 30} << 40 << gap - 10;
    }

    void waitsForTheGapAfterTheLastWrite()
    {
        QFETCH(QList<int>, writesAt);
        QFETCH(int, askedAt);
        QFETCH(int, wait);
        // The pacer's own clock is the steady clock; this one moves only when told.
        MessagePacer::Clock::time_point now{};
        MessagePacer pacer([&now] { return now; });
        for (const int at : writesAt) {
            now = MessagePacer::Clock::time_point{} + std::chrono::milliseconds(at);
            pacer.written();
        }
        now = MessagePacer::Clock::time_point{} + std::chrono::milliseconds(askedAt);
        QCOMPARE(std::chrono::duration_cast<std::chrono::microseconds>(pacer.wait()),
                 std::chrono::microseconds(std::chrono::milliseconds(wait)));
    }

    // The window's queue: in order, a message after its pause, other steps in their turn.
    void pacedSendsKeepTheirOrderAndThePause()
    {
        MessagePacer::Clock::time_point now{};
        int asked = 0; // how often the queue has read the clock: each time, it decided
        PacedSends sends([&now, &asked] {
            ++asked;
            return now;
        });
        QStringList ran;
        const auto message = [&](const QString &name) {
            return PacedSends::Step{[&ran, &sends, name] {
                                        ran << name;
                                        sends.written();
                                    },
                                    [&ran, name](const QString &why) {
                                        ran << name + ": " + why;
                                    }};
        };
        sends.run(message("first"));
        QCOMPARE(ran, QStringList{"first"});
        sends.run(message("second"));
        sends.run({[&ran] { ran << "close"; }, {}, false});
        sends.run(message("third"));
        QCOMPARE(ran, QStringList{"first"}); // the pause has not begun to pass
        now += messageGap - 1ms;
        const int askedBefore = asked;
        QTRY_VERIFY(asked > askedBefore); // its timer ran out, and it looked again
        QCOMPARE(ran, QStringList{"first"});
        now += 1ms;
        QTRY_COMPARE(ran, (QStringList{"first", "second", "close"}));
        now += messageGap;
        QTRY_COMPARE(ran, (QStringList{"first", "second", "close", "third"}));

        sends.run(message("fourth"));
        sends.run(message("fifth"));
        sends.dropWaiting("gone");
        QCOMPARE(ran.mid(4), (QStringList{"fourth: gone", "fifth: gone"}));
        // What was dropped stays dropped: the next message, after its pause, is the next to run.
        now += messageGap;
        sends.run(message("sixth"));
        QCOMPARE(ran.mid(4), (QStringList{"fourth: gone", "fifth: gone", "sixth"}));

        // At the end, what waits goes at once, each message after its pause on the real clock.
        PacedSends closing;
        std::vector<MessagePacer::Clock::time_point> at;
        const PacedSends::Step timed{[&] {
            at.push_back(MessagePacer::Clock::now());
            closing.written();
        }};
        for (int i = 0; i < 3; ++i)
            closing.run(timed);
        QCOMPARE(at.size(), 1u);
        closing.finish();
        QCOMPARE(at.size(), 3u);
        QVERIFY(at[2] - at[1] >= messageGap && at[1] - at[0] >= messageGap);
    }
};

QTEST_GUILESS_MAIN(TestMessagePacer)
#include "tst_messagepacer.moc"
