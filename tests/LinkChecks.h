#pragma once

#include "LineSettings.h"
#include "TBlockSerial.h"
#include "TestDevice.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

// The checks of the link that hold on Linux and on Windows alike, against either device.

// A device that takes no data: the write gives up at its deadline, no later than `slack` after
// it, and says so in one sentence; once the device reads again, nothing of the withdrawn
// message arrives and the next send goes through. The caller checks QTest::currentTestFailed().
inline void checkStallTimesOut(TestDevice &device, const QString &port,
                               std::chrono::milliseconds slack)
{
    using namespace std::chrono_literals;
    TBlockSerial link;
    QVERIFY2(link.open(port) && link.configure(), qPrintable(link.lastError()));
    device.stopReading();
    const QByteArray message("\x01"
                             "12.5",
                             5);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!link.writeBytes(message));
    const qint64 limit = writeDeadline(message.size()).count();
    QVERIFY2(clock.elapsed() >= limit - 50 && clock.elapsed() <= limit + slack.count(),
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(link.error().code, LinkError::Code::Stalled);
    QCOMPARE(link.error().limit.count(), limit);
    QVERIFY2(!link.lastError().contains(".."), qPrintable(link.lastError()));

    device.resumeReading();
    QCOMPARE(device.readFor(300ms), QByteArray());
    QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
    QCOMPARE(device.expectExactly("\x11"), QString());
}

// A device that stops reading while the system's buffers fill up (a pty, the far end of a
// pty under Wine): every message that the link reported sent arrives, whole and in order; of
// the one the deadline caught, all arrives before the next if the link kept it, nothing if it
// withdrew it, and where the system shows no queue (Stall::Unknown) at most a beginning, as the
// error says. `afterStall` looks at the link's doings meanwhile. The caller checks
// QTest::currentTestFailed().
inline void checkStallLosesNothingSent(
    TestDevice &device, const QString &port, const std::function<void()> &afterStall = [] {})
{
    using namespace std::chrono_literals;
    TBlockSerial link;
    QVERIFY2(link.open(port) && link.configure(), qPrintable(link.lastError()));
    const auto message = [](int i) {
        return QByteArray(1, '\0') + QByteArray::number(10'000'000 + i).repeated(16);
    };
    int sent = 0;
    while (sent < 5000 && link.writeBytes(message(sent)))
        ++sent;
    QVERIFY2(sent > 0 && sent < 5000, qPrintable(QString::number(sent)));
    QCOMPARE(link.error().code, LinkError::Code::Stalled);
    const Stall stall = link.error().stall;
    QCOMPARE(link.error().unconfirmed, qint64(sent));
    afterStall();

    const qsizetype size = message(0).size();
    QByteArray received = device.read(sent * size - size, 5s);
    QVERIFY2(link.writeBytes("\x11"), qPrintable(link.lastError()));
    received += device.readFor(500ms);
    QByteArray reported;
    for (int i = 0; i < sent; ++i)
        reported += message(i);
    QVERIFY2(received.startsWith(reported),
             qPrintable(QString("%1 of the %2 bytes reported sent arrived")
                            .arg(received.size())
                            .arg(reported.size())));
    QVERIFY(received.endsWith('\x11'));
    const QByteArray caught = received.sliced(reported.size()).chopped(1);
    switch (stall) {
    case Stall::Withdrawn:
        QCOMPARE(caught, QByteArray());
        break;
    case Stall::Kept:
        QCOMPARE(caught, message(sent));
        break;
    case Stall::Unknown:
        QVERIFY2(message(sent).startsWith(caught), qPrintable(caught.toHex(' ')));
        break;
    }
}
