// Several programs that append to new journals at the same moment, on each system: each
// journal gets one header, and every row whole.
#include "JournalFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestJournalWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writersAtOnceWriteOneHeaderAndWholeRows()
    {
        constexpr int writers = 3;
        constexpr int journals = 2000; // the race is at a journal's start: met in a few hundred
        QTemporaryDir dir;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < writers; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            processes.back()->start(QStringLiteral(RS232_JOURNALWRITER),
                                    {dir.path(), QString::number(journals)});
            QVERIFY(processes.back()->waitForStarted());
        }
        writeFile(dir.filePath("go"), {});
        for (const auto &process : processes) {
            QVERIFY(process->waitForFinished(60'000));
            QCOMPARE(process->exitCode(), 0);
        }
        const QByteArray row = ",Clear all,,,,,,,,,,,,,,,,,11,sent";
        int twice = 0;
        for (int journal = 1; journal <= journals; ++journal) {
            const QByteArray text =
                fileContents(dir.filePath(QString("journal-%1.csv").arg(journal)));
            twice += text.count("t,time,message,") != 1;
            const QList<QByteArray> lines = text.split('\n');
            QVERIFY2(lines.last().isEmpty(), text.constData());
            for (QByteArray line : lines.mid(1, lines.size() - 2)) {
                // Windows ends a journal's lines in CRLF.
                if (line.endsWith('\r'))
                    line.chop(1);
                QVERIFY2(line.endsWith(row) && line.count(',') == 20, text.constData());
            }
        }
        QCOMPARE(twice, 0);
    }
};

QTEST_GUILESS_MAIN(TestJournalWriters)
#include "tst_journalwriters.moc"
