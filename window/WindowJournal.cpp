#include "WindowJournal.h"

#include "ErrorBox.h"
#include "Unit1.h"

#include <QCommandLineParser>

#include <cstdio>

QString journalOption(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A window that sends channel values to a device over RS-232."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption journal(
        QStringLiteral("journal"),
        QStringLiteral("Add a row to FILE (- for standard output) for every message sent: its "
                       "time, values, bytes and outcome. rs232-send --play FILE sends them "
                       "again."),
        QStringLiteral("FILE"));
    parser.addOption(journal);
    parser.process(app);
    return parser.value(journal);
}

std::unique_ptr<Journal> startJournal(const QString &path)
{
    QString error;
    std::unique_ptr<Journal> journal = Journal::open(path, &error);
    if (!journal) {
        std::fprintf(stderr, "rs232-tester: %s\n", qPrintable(error));
        showErrorBox(nullptr, error);
    }
    return journal;
}

void recordMessages(TForm1 &window, Journal &journal)
{
    QObject::connect(&window, &TForm1::messageAttempted, &window,
                     [&window, &journal](const SentMessage &message, const QString &error) {
                         if (!journal.record(message, error))
                             showErrorBox(&window, journal.lastError());
                     });
}
