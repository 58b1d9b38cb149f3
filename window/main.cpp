#include "AppTitle.h"
#include "Unit1.h"
#include "WindowJournal.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rs232-tester"));
    QApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QApplication::setApplicationDisplayName(applicationTitle());

    // The journal is opened before the window, so that a file it cannot have stops the
    // program before any port is opened.
    std::unique_ptr<Journal> journal;
    if (const QString path = journalOption(app); !path.isEmpty()) {
        journal = startJournal(path);
        if (!journal)
            return 1;
    }

    TForm1 Form1;
    if (journal)
        recordMessages(Form1, *journal);
    Form1.show();
    return app.exec();
}
