/*
 * Turns the command line into a kind of run, a text to print and a journal name, without printing
 * or exiting itself. The caller prints the text and takes its exit status from the kind.
 */
#include "WindowOptions.h"

#include "Journal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

WindowOptions parseWindowOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A window that sends channel values to a device over RS-232."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption journal(
        QStringLiteral("journal"),
        QStringLiteral("Add a row to FILE (- for standard output) for every message sent: its "
                       "time, values, bytes and outcome. rs232-send --play FILE sends them "
                       "again."),
        QStringLiteral("FILE"));
    parser.addOption(journal);
    const QString program = QStringLiteral("rs232-tester");
    // parse() only reports failure, where process() would print and end the program. A bad option
    // is a usage error even beside --help.
    if (!parser.parse(arguments))
        return {WindowOptions::UsageError,
                QStringLiteral("%1: %2\nTry %1 --help.\n").arg(program, parser.errorText()),
                {}};
    // Tested before the version, so --help --version gives the help.
    if (parser.isSet(help))
        return {WindowOptions::Help, parser.helpText(), {}};
    if (parser.isSet(version))
        return {WindowOptions::Version,
                QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()),
                {}};
    // An empty name would show the window with no journal kept, which the operator asked for.
    if (parser.isSet(journal) && parser.value(journal).isEmpty())
        return {WindowOptions::UsageError,
                QStringLiteral("%1: %2\n").arg(program, emptyJournalText()),
                {}};
    // Without --journal the value is empty, which the caller takes as no journal.
    return {WindowOptions::Run, {}, parser.value(journal)};
}

int optionsExitStatus(WindowOptions::Kind kind)
{
    // Run would also give 0, but main asks only when no window is shown.
    return kind == WindowOptions::UsageError ? 2 : 0;
}
