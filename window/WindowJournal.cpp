#include "WindowJournal.h"

#include "ErrorBox.h"
#include "Unit1.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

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
    if (parser.isSet(journal) && parser.value(journal).isEmpty()) {
        std::fprintf(stderr, "rs232-tester: %s\n", qPrintable(emptyJournalText()));
        std::exit(2);
    }
    return parser.value(journal);
}

std::unique_ptr<Journal> startJournal(const QString &path)
{
    OpenedJournal opened = Journal::open(path);
    if (!opened.journal) {
        std::fprintf(stderr, "rs232-tester: %s\n", qPrintable(opened.error));
        showErrorBox(nullptr, opened.error);
    } else if (const QString notice = opened.journal->notice(); !notice.isEmpty()) {
        std::fprintf(stderr, "rs232-tester: warning: %s\n", qPrintable(notice));
    }
    return std::move(opened.journal);
}

void recordMessages(TForm1 &window, Journal &journal)
{
    QObject::connect(&window, &TForm1::messageAttempted, &window,
                     [&window, &journal](const SentMessage &message, const QString &error) {
                         journal.record(message, error);
                         if (const QString notice = journal.notice(); !notice.isEmpty())
                             showErrorBox(&window, notice);
                     });
}
