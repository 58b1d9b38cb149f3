#include "WindowJournal.h"

#include "ErrorBox.h"
#include "Unit1.h"

#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <optional>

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
    OpenedJournal opened = Journal::open(path);
    if (!opened.journal) {
        std::fprintf(stderr, "rs232-tester: %s\n", qPrintable(opened.error));
        showErrorBox(nullptr, opened.error);
    }
    return std::move(opened.journal);
}

void recordMessages(TForm1 &window, Journal &journal)
{
    // When the write began; none for a message that was never written ("No port is open.").
    auto began = std::make_shared<std::optional<std::chrono::microseconds>>();
    QObject::connect(&window, &TForm1::writeBeginning, &window,
                     [&journal, began] { *began = journal.steadyNow(); });
    QObject::connect(&window, &TForm1::messageAttempted, &window,
                     [&window, &journal, began](const SentMessage &message, const QString &error) {
                         const bool recorded = journal.record(message, error, *began);
                         began->reset();
                         if (!recorded)
                             showErrorBox(&window, journal.lastError());
                     });
}
