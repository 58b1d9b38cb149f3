#include "AppTitle.h"
#include "ConsoleText.h"
#include "Unit1.h"
#include "WindowJournal.h"
#include "WindowOptions.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rs232-tester"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QApplication::setApplicationDisplayName(applicationTitle());

    const WindowOptions options = parseWindowOptions(QApplication::arguments());
    if (options.kind != WindowOptions::Run) {
        tellStarter(options.text, options.kind == WindowOptions::UsageError);
        return optionsExitStatus(options.kind);
    }

    // The journal is opened before the window, so that a file it cannot have stops the
    // program before any port is opened.
    std::unique_ptr<Journal> journal;
    if (!options.journal.isEmpty()) {
        journal = startJournal(options.journal);
        if (!journal)
            return 1;
    }

    TForm1 Form1;
    if (journal)
        recordMessages(Form1, *journal);
    Form1.show();
    return app.exec();
}
