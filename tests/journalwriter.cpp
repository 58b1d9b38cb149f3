// Writers of journals, for the suites that start several at once:
//   rs232-journalwriter FOLDER JOURNALS
// waits until FOLDER holds the file "go", then opens FOLDER/journal-1.csv … journal-JOURNALS.csv
// in turn and records a clear-all row in each, so that writers started together meet on
// many new journals. Exits 1, with the reason on standard error, when a journal cannot be
// opened or written.
#include "Journal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    const QDir folder(arguments[1]);
    // Started one after another, the writers set off together.
    while (!QFileInfo::exists(folder.filePath(QStringLiteral("go"))))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    for (int journal = 1; journal <= arguments[2].toInt(); ++journal) {
        const MadeObject<Journal> opened =
            Journal::open(folder.filePath(QStringLiteral("journal-%1.csv").arg(journal)));
        if (!opened.made) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error));
            return 1;
        }
        if (!opened.made->record(clearAllSend(), {})) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.made->lastError()));
            return 1;
        }
    }
    return 0;
}
