#include "WindowJournal.h"

#include "ErrorBox.h"
#include "Unit1.h"

#include <cstdio>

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
    QObject::connect(&window, &TForm1::messageAttempted, &window,
                     [&window, &journal](const SentMessage &message, const QString &error) {
                         if (!journal.record(message, error))
                             showErrorBox(&window, journal.lastError());
                     });
}
