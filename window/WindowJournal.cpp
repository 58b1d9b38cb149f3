/*
 * Opens the journal, reporting trouble on standard error and in a box, and hooks two window
 * signals so that each attempted message is recorded. The handlers share one start time.
 */
#include "WindowJournal.h"

#include "ErrorBox.h"
#include "Unit1.h"

#include <cstdio>
#include <memory>
#include <optional>

std::unique_ptr<Journal> startJournal(const QString &path)
{
    MadeObject<Journal> opened = Journal::open(path);
    if (!opened.made) {
        std::fprintf(stderr, "rs232-tester: %s\n", qPrintable(opened.error));
        showErrorBox(nullptr, opened.error);
    } else if (const QString notice = opened.made->notice(); !notice.isEmpty()) {
        std::fprintf(stderr, "rs232-tester: warning: %s\n", qPrintable(notice));
    }
    // `made` is a member, so it is not moved implicitly; after a failed open it is null.
    return std::move(opened.made);
}

void recordMessages(TForm1 &window, Journal &journal)
{
    // When the write began; none for a message that was never written ("No port is open.").
    auto began = std::make_shared<std::optional<std::chrono::microseconds>>();
    // The handler keeps a reference to `journal`, which must outlive these connections; main
    // declares it before the window.
    QObject::connect(&window, &TForm1::writeBeginning, &window,
                     [&journal, began] { *began = journal.steadyNow(); });
    QObject::connect(&window, &TForm1::messageAttempted, &window,
                     [&window, &journal, began](const SentMessage &message, const QString &error) {
                         journal.record(message, error, *began);
                         // Otherwise a later message that is never written would be recorded with
                         // this start time.
                         began->reset();
                         if (const QString notice = journal.notice(); !notice.isEmpty())
                             showErrorBox(&window, notice);
                     });
}
