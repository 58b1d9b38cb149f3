#pragma once

#include "LineSettings.h"
#include "TBlockSerial.h"
#include "TestDevice.h"

#include <QElapsedTimer>
#include <QTest>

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
    QVERIFY2(link.writeByte(0x11), qPrintable(link.lastError()));
    QCOMPARE(device.expectExactly("\x11"), QString());
}
