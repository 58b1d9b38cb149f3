// The watch on an open port's device and name, and the keeper that opens the same adapter
// again, on ptys and on folders of the test's own.
#include "CaughtUp.h"
#include "DeviceWatch.h"
#include "PortKeeper.h"
#include "PortLink.h"
#include "PtyDevice.h"
#include "Reconnect.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Every device the keeper is asked about is the same adapter.
AdapterIdentity sameAdapterEverywhere(const QString &)
{
    return {"adapter A"};
}

// A watch on a folder of the test's, with a file in it as the device, and what it told.
struct WatchedFolder
{
    QTemporaryDir dir;
    QString node = dir.filePath("node");
    DeviceWatch watch;
    QSignalSpy gone{&watch, &DeviceWatch::deviceGone};
    QSignalSpy changed{&watch, &DeviceWatch::nameChanged};

    explicit WatchedFolder(const QString &name)
    {
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        watch.watch(dir.filePath(name), node);
    }
};

} // namespace

class TestPortKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Closing a pty's master takes its node out of /dev/pts, as an unplug takes /dev/ttyUSB0.
    void ptyNodeGoingIsToldOnce()
    {
        PtyDevice device;
        DeviceWatch watch;
        QSignalSpy gone(&watch, &DeviceWatch::deviceGone);
        watch.watch(device.slavePath(), device.slavePath());
        PtyDevice neighbour; // another node made and gone in the same folder says nothing
        neighbour.hangUp();
        letEveryWatchCatchUp();
        QCOMPARE(gone.count(), 0);
        device.hangUp();
        QTRY_COMPARE(gone.count(), 1);
        letEveryWatchCatchUp();
        QCOMPARE(gone.count(), 1);
    }

    void nameComingBackIsTold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("in its folder") << "port";
        QTest::newRow("in folders made after the watch") << "by-id/serial/port";
    }

    void nameComingBackIsTold()
    {
        QFETCH(QString, name);
        WatchedFolder w(name);
        QVERIFY(QFile(w.dir.filePath("other")).open(QIODevice::WriteOnly));
        letEveryWatchCatchUp();
        QCOMPARE(w.changed.count(), 0);
        QVERIFY(QDir(w.dir.path()).mkpath(QFileInfo(w.dir.filePath(name)).path()));
        QVERIFY(QFile::link(w.node, w.dir.filePath(name)));
        QTRY_VERIFY(w.changed.count() > 0);
        QCOMPARE(w.gone.count(), 0);

        QVERIFY(QFile::remove(w.node));
        QTRY_COMPARE(w.gone.count(), 1);
    }

    void stoppedWatchTellsNothing()
    {
        WatchedFolder w("node");
        w.watch.stop();
        QVERIFY(QFile::remove(w.node));
        QVERIFY(QFile(w.node).open(QIODevice::WriteOnly));
        letEveryWatchCatchUp();
        QCOMPARE(w.gone.count() + w.changed.count(), 0);
    }

    // udev gives a new node its group a moment after the kernel made it: until then, opening
    // fails and is tried again, for a while.
    void portThatCameBackIsTriedAgain_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opens on the fourth try") << 3 << true;
        QTest::newRow("never opens") << 1000 << false;
    }

    void portThatCameBackIsTriedAgain()
    {
        QFETCH(int, failures);
        QFETCH(bool, opened);
        PtyDevice first;
        PtyDevice second;
        PortLink link;
        const QString name = link.path();
        QVERIFY(link.pointAt(first));
        int tries = 0;
        PortKeeper keeper(sameAdapterEverywhere, [&](const QString &portName) {
            if (++tries <= failures)
                return LinkOpening::failure("Cannot open port " + portName +
                                            ": permission denied.");
            return LinkOpening{QFile::symLinkTarget(portName), {}};
        });
        QSignalSpy gone(&keeper, &PortKeeper::gone);
        QSignalSpy noted(&keeper, &PortKeeper::noted);
        keeper.follow(name, first.slavePath());
        link.remove();
        first.hangUp();
        QTRY_COMPARE(gone.count(), 1);

        QVERIFY(link.pointAt(second));
        const QString reopened =
            "Opened again by itself: the same adapter came back on " + name + ".";
        const QString refused = "The same adapter came back on " + name +
                                " but did not open. Cannot open port " + name +
                                ": permission denied.";
        QTRY_VERIFY_WITH_TIMEOUT(noted.count() > 0 && (noted.last().first() == reopened ||
                                                       noted.last().first() == refused),
                                 5000);
        QCOMPARE(noted.last().first(), opened ? reopened : refused);
        QCOMPARE(tries, opened ? failures + 1 : reopenTries);
        // A timer started now for longer than the pause between tries ends after any next try.
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy ended(&later, &QTimer::timeout);
        later.start(2 * reopenPause);
        QVERIFY(ended.wait());
        QCOMPARE(tries, opened ? failures + 1 : reopenTries);
    }
};

QTEST_GUILESS_MAIN(TestPortKeeper)
#include "tst_portkeeper.moc"
