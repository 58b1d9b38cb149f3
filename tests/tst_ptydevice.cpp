// The pty fixture is what every serial test trusts, so it must itself catch each kind of
// wrong delivery.
#include "PtyDevice.h"

#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the program: writes to the slave through its own descriptor.
class Writer
{
public:
    // O_NOCTTY keeps the slave from becoming the controlling terminal of a test that was started
    // without one.
    explicit Writer(const PtyDevice &device)
        : m_fd(::open(device.slavePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY))
    {
        // The slave's settings are read first and then changed to raw, so the speeds stay as found
        // while line editing and output processing, which could alter the bytes, go off.
        termios raw{};
        ::tcgetattr(m_fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_fd, TCSANOW, &raw);
    }
    ~Writer() { ::close(m_fd); }
    bool ok() const { return m_fd >= 0; }
    void write(const QByteArray &bytes)
    {
        // A short write fails here too, as the count must equal the size. The check leaves only
        // this helper: the test is marked failed but runs on.
        QCOMPARE(::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size())),
                 static_cast<ssize_t>(bytes.size()));
    }

private:
    // Owned from constructor to destructor; -1 when the slave did not open, which ok() tells.
    int m_fd;
};

} // namespace

class TestPtyDevice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exactBytesPass()
    {
        PtyDevice device;
        Writer writer(device);
        QVERIFY(writer.ok());
        // The literal is split after \x01 because a hex escape would take the digits of 12 as its
        // own.
        writer.write(QByteArray("\x01"
                                "12.5",
                                5));
        QCOMPARE(device.expectExactly(QByteArray("\x01"
                                                 "12.5",
                                                 5)),
                 QString());
    }

    void wrongBytesAreCaught()
    {
        PtyDevice device;
        Writer writer(device);
        writer.write("abc");
        QVERIFY(device.expectExactly("abd").startsWith("wrong bytes"));
    }

    void extraBytesAreCaught()
    {
        PtyDevice device;
        Writer writer(device);
        writer.write("abcdef");
        const QString verdict = device.expectExactly("abcde");
        QVERIFY2(verdict.startsWith("extra bytes"), qPrintable(verdict));
        // The byte left over is f, 0x66, so the verdict must show what came too much.
        QVERIFY(verdict.endsWith("66"));
    }

    void passingDeadlineIsCaught()
    {
        PtyDevice device;
        Writer writer(device);
        writer.write("ab");
        QElapsedTimer clock;
        clock.start();
        const QString verdict = device.expectExactly("abcde", 200ms);
        QVERIFY2(verdict.startsWith("deadline passed"), qPrintable(verdict));
        // 10 ms under the deadline leaves room for timer rounding; the upper bound catches a wait
        // that runs far past it.
        QVERIFY(clock.elapsed() >= 190);
        QVERIFY(clock.elapsed() < 1500);
    }

    void silenceIsEmpty() { QCOMPARE(PtyDevice().readFor(50ms), QByteArray()); }

    void lineSettingsAreTheSlaves()
    {
        PtyDevice device;
        Writer writer(device);
        const termios settings = device.lineSettings();
        QCOMPARE(settings.c_lflag & ICANON, 0u); // cfmakeraw of the writer shows on the device
    }

    void stoppedDeviceTakesNoData()
    {
        PtyDevice device;
        // Without O_NONBLOCK the write to a stopped device could block the test instead of
        // returning EAGAIN.
        const int fd =
            ::open(device.slavePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        device.stopReading();
        QCOMPARE(::write(fd, "x", 1), ssize_t(-1));
        QCOMPARE(errno, EAGAIN);
        device.resumeReading();
        QCOMPARE(::write(fd, "y", 1), ssize_t(1));
        // Only y arrives: the refused x was not queued anywhere.
        QCOMPARE(device.read(1), QByteArray("y"));
        ::close(fd);
    }

    void hangUpFailsTheWriter()
    {
        PtyDevice device;
        const int fd = ::open(device.slavePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        QVERIFY(fd >= 0);
        device.hangUp();
        // Once the master is closed, the slave's descriptor stays open but a write to it fails
        // with EIO.
        QCOMPARE(::write(fd, "x", 1), ssize_t(-1));
        QCOMPARE(errno, EIO);
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestPtyDevice)
#include "tst_ptydevice.moc"
