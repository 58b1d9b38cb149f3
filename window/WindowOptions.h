#pragma once

#include <QString>
#include <QStringList>

// rs232-tester's command line: --journal FILE, --help and --version.
struct WindowOptions
{
    enum Kind
    {
        Run,        // show the window
        Help,       // `text` is the help, for standard output
        Version,    // `text` is "rs232-tester 1.0.0"
        UsageError, // `text` says what is wrong, for standard error
    };
    Kind kind = Run;
    QString text;    // ends in a line break
    QString journal; // the journal that --journal names; empty for none
};

// Reads `arguments`, the program's name first, as Qt's programs do.
WindowOptions parseWindowOptions(const QStringList &arguments);

// rs232-tester's exit status when it shows no window: 0 for help and version, 2 for a usage
// error, as rs232-send has it.
int optionsExitStatus(WindowOptions::Kind kind);
