// The watch on an open port's device and name, and the keeper that opens the same adapter
// again, on ptys and on folders of the test's own.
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

using namespace std::chrono_literals;

namespace {

// Every device the keeper is asked about is the same adapter.
AdapterIdentity sameAdapterEverywhere(const QString &)
{
    return {"adapter A"};
}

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
        QTest::qWait(100);
        QCOMPARE(gone.count(), 0);
        device.hangUp();
        QTRY_COMPARE(gone.count(), 1);
        QTest::qWait(100);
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
        QTemporaryDir dir;
        const QString node = dir.filePath("node");
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        DeviceWatch watch;
        QSignalSpy gone(&watch, &DeviceWatch::deviceGone);
        QSignalSpy changed(&watch, &DeviceWatch::nameChanged);
        watch.watch(dir.filePath(name), node);

        QVERIFY(QFile(dir.filePath("other")).open(QIODevice::WriteOnly));
        QTest::qWait(100);
        QCOMPARE(changed.count(), 0);
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path()));
        QVERIFY(QFile::link(node, dir.filePath(name)));
        QTRY_VERIFY(changed.count() > 0);
        QCOMPARE(gone.count(), 0);

        QVERIFY(QFile::remove(node));
        QTRY_COMPARE(gone.count(), 1);
        QFile::remove(dir.filePath(name));
    }

    void stoppedWatchTellsNothing()
    {
        QTemporaryDir dir;
        const QString node = dir.filePath("node");
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        DeviceWatch watch;
        QSignalSpy gone(&watch, &DeviceWatch::deviceGone);
        QSignalSpy changed(&watch, &DeviceWatch::nameChanged);
        watch.watch(node, node);
        watch.stop();
        QVERIFY(QFile::remove(node));
        QVERIFY(QFile(node).open(QIODevice::WriteOnly));
        QTest::qWait(100);
        QCOMPARE(gone.count() + changed.count(), 0);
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
        PortKeeper keeper(sameAdapterEverywhere,
                          [&](const QString &portName, QString *error) -> std::optional<QString> {
                              if (++tries <= failures) {
                                  *error = "Cannot open port " + portName + ": permission denied.";
                                  return std::nullopt;
                              }
                              return QFile::symLinkTarget(portName);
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
        QTest::qWait(300);
        QCOMPARE(tries, opened ? failures + 1 : reopenTries);
    }
};

QTEST_GUILESS_MAIN(TestPortKeeper)
#include "tst_portkeeper.moc"
