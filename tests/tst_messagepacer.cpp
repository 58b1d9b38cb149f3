// The pause between messages, decided on a clock that the test moves by hand.
#include "LineSettings.h"
#include "MessagePacer.h"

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
};

QTEST_GUILESS_MAIN(TestMessagePacer)
#include "tst_messagepacer.moc"
