// A device that fails while its port is open: one that goes away, the same adapter that comes
// back, and one that stops taking data.
#include "CaughtUp.h"
#include "WindowSession.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;

class TestWindowDeviceFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unplugIsShownOnceAndCloses_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::newRow("idle") << "";
        QTest::newRow("sending a channel") << "Button2";
        QTest::newRow("sending all") << "Button17";
        QTest::newRow("clearing all") << "Button18";
    }

    // The pty's own node under /dev/pts goes with its master, as /dev/ttyUSB0 goes with its
    // adapter; a click before the window has heard of it finds the line gone.
    void unplugIsShownOnceAndCloses()
    {
        QFETCH(QString, sender);
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.device.hangUp();
        if (!sender.isEmpty())
            s.click(sender);
        QTRY_COMPARE(s.errors.boxes().size(), 1);
        QCOMPARE(s.errors.texts().front(), goneText.arg(s.device.slavePath()));
        QVERIFY(s.noLinkShown());
        // Once the watch has read the unplug, the next box is the next click's own, after the
        // pause of the write that failed, if one did.
        letEveryWatchCatchUp();
        s.click("Button2");
        QTRY_COMPARE(s.errors.texts(),
                     (QStringList{goneText.arg(s.device.slavePath()), "No port is open."}));
    }

    void onlyTheSameAdapterIsOpenedAgain()
    {
        Session s;
        PtyDevice other;
        PtyDevice same;
        PortLink link;
        QTest::keyClicks(s.edit(2), "12.5");
        const QString accessibleBefore = findPortBox(s.window)->accessibleDescription();
        s.openThenUnplug(link);
        const QString label = QString("%1 (%2)").arg(link.path(), s.device.slavePath());
        QCOMPARE(s.errors.texts().front(), goneText.arg(label) + comesBackText);
        QVERIFY(s.noLinkShown());
        const QString waiting = "Port " + link.path() +
                                " is gone; it opens again by itself when the same adapter "
                                "comes back.";
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), waiting + " " + accessibleBefore);

        s.adapters[other.slavePath()] = "adapter B";
        QVERIFY(link.pointAt(other));
        const QString refused = "A different adapter is on " + link.path() +
                                " now; it is not opened by itself, and nothing is written to it.";
        QTRY_VERIFY2(findPortBox(s.window)->toolTip().contains(refused),
                     qPrintable(findPortBox(s.window)->toolTip()));
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), refused + " " + accessibleBefore);
        QVERIFY(s.noLinkShown());
        s.click("Button2");
        QCOMPARE(s.errors.texts().last(), QString("No port is open."));

        link.remove();
        s.adapters[same.slavePath()] = "adapter A";
        QVERIFY(link.pointAt(same));
        QTRY_VERIFY(!s.noLinkShown());
        const QString reopened =
            "Opened again by itself: the same adapter came back on " + link.path() + ".";
        QVERIFY2(findPortBox(s.window)->toolTip().contains(reopened),
                 qPrintable(findPortBox(s.window)->toolTip()));
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), reopened + " " + accessibleBefore);
        s.click("Button2");
        QCOMPARE(same.expectExactly(bytes({0x01, '1', '2', '.', '5'})), QString());
        QCOMPARE(s.errors.boxes().size(), 2);
        // The window writes at once or not at all: had it written to the other adapter, that
        // would be there before what went to the same one.
        QCOMPARE(other.read(1, 0ms), QByteArray());

        // Close is the operator's again, and says nothing more.
        s.click("CloseRS");
        QVERIFY(s.noLinkShown());
        QCOMPARE(findPortBox(s.window)->accessibleDescription(), accessibleBefore);
    }

    void anotherNameInTheBoxEndsTheWait()
    {
        Session s;
        PtyDevice same;
        PortLink link;
        s.openThenUnplug(link);
        const QString label = QString("%1 (%2)").arg(link.path(), s.device.slavePath());
        QCOMPARE(s.errors.texts().front(), goneText.arg(label) + comesBackText);
        QTest::keyClicks(findPortBox(s.window)->lineEdit(), "x");

        s.adapters[same.slavePath()] = "adapter A";
        QVERIFY(link.pointAt(same));
        letEveryWatchCatchUp();
        QVERIFY(s.noLinkShown());
        QCOMPARE(findPortBox(s.window)->toolTip(), QString());
    }

    // A message still waiting for its pause when the device goes away is not sent, is told
    // to the journal as not sent, and adds no box of its own.
    void unplugWhileAMessageWaits()
    {
        QStringList outcomes; // outlives the window, which tells what it drops as it closes
        Session s;
        connect(&s.window, &TForm1::messageAttempted, this,
                [&outcomes](const SentMessage &, const QString &error) { outcomes << error; });
        s.open();
        s.click("Button18");
        s.click("Button18");
        s.device.hangUp();
        QTRY_COMPARE(s.errors.boxes().size(), 1);
        QCOMPARE(s.errors.texts().front(), goneText.arg(s.device.slavePath()));
        QTRY_COMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes.front(), QString());
        // Dropped at the unplug, or failed on the line if its pause ended first.
        QVERIFY(!outcomes.back().isEmpty());
        QVERIFY(s.noLinkShown());
        letEveryWatchCatchUp();
        s.click("Button18");
        // After the pause of the write that failed, if one did.
        QTRY_COMPARE(s.errors.texts(),
                     (QStringList{goneText.arg(s.device.slavePath()), "No port is open."}));
    }

    void stalledDeviceIsReportedAndGetsNoStaleBytes()
    {
        Session s;
        s.open();
        QTest::keyClicks(s.edit(2), "12.5");
        s.device.stopReading();
        QElapsedTimer clock;
        clock.start();
        s.click("Button2");
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(s.errors.boxes().size(), 1);
        QVERIFY2(s.errors.texts().front().contains("took no data"),
                 qPrintable(s.errors.texts().front()));

        // What the stalled write left queued would arrive ahead of the next message.
        s.device.resumeReading();
        s.click("Button18");
        QCOMPARE(s.device.expectExactly(bytes({0x11})), QString());
    }

    // A message that has begun when the device stops reading is kept: once the device reads
    // again, the next send puts the rest of it on the line, whole, before its own message, and
    // a send while the rest still waits goes out neither then nor later.
    void stalledMessageThatHasBegunGoesOutWholeBeforeTheNext()
    {
        QStringList outcomes;
        Session s;
        connect(&s.window, &TForm1::messageAttempted, this,
                [&outcomes](const SentMessage &, const QString &error) { outcomes << error; });
        s.open();
        QByteArray all(1, '\0');
        for (int k = 1; k <= 16; ++k) {
            const QString value = QString("%1.234567").arg(k % 10);
            QTest::keyClicks(s.edit(k), value);
            all += value.toLatin1();
        }
        const qsizetype begun = 64;
        const QByteArray filler = s.device.fillLeavingRoom(begun);
        QVERIFY(!filler.isEmpty());

        s.click("Button17");
        const QString cannot = "Cannot write to port " + s.device.slavePath() + ": ";
        const QString kept = cannot +
                             "the device took no data for 1135 ms. This message has begun: it is "
                             "kept whole and goes out when the device takes data again, before "
                             "the next one.";
        QTRY_COMPARE(s.errors.texts(), QStringList{kept});
        s.click("Button18");
        const QString pending = cannot +
                                "the device has not yet taken the rest of an earlier message. "
                                "This message was not sent.";
        QTRY_COMPARE(s.errors.texts(), (QStringList{kept, pending}));

        QCOMPARE(s.device.read(filler.size() + begun), filler + all.first(begun));
        s.click("Button2");
        QCOMPARE(s.device.expectExactly(all.sliced(begun) + "\x01"
                                                            "2.234567"),
                 QString());
        QCOMPARE(outcomes, (QStringList{kept, pending, QString()}));
        QCOMPARE(s.errors.boxes().size(), 2);
    }
};

QTEST_MAIN(TestWindowDeviceFaults)
#include "tst_windowdevicefaults.moc"
