#include "SendCommand.h"

#include "LineSettings.h"

#include <QStringList>

#include <algorithm>
#include <utility>

QString sendDescription()
{
    const QString port = QStringLiteral("rs232-send --port ") + examplePortName();
    const std::pair<QString, QString> examples[] = {
        {port + QStringLiteral(" U2=12.5 I3=\" -3.5\""), QStringLiteral("one message per value")},
        {port + QStringLiteral(" --all U1=12 U2=5"), QStringLiteral("one all-channels message")},
        {port + QStringLiteral(" --clear"), QStringLiteral("the clear-all byte")},
        {port + QStringLiteral(" --play ramp.csv --every 500ms"), {}},
        {{}, QStringLiteral("a series, a row per step")},
    };
    // The notes start in one column, after the widest command that has its note beside it.
    qsizetype column = 0;
    for (const auto &[command, note] : examples)
        if (!note.isEmpty())
            column = std::max(column, command.size() + 3);
    QStringList lines;
    for (const auto &[command, note] : examples)
        lines << QStringLiteral("  ") + (note.isEmpty() ? command : command.leftJustified(column)) +
                     note;
    // The journal is opened first, then the port; a journal that fails later is a warning.
    return QStringLiteral("Sends the RS232 tester's messages to a device at %1.\n\n%2\n\n"
                          "Exit status: 0 sent, 1 the journal or the port could not be opened, "
                          "or the port could not be written, 2 usage error (nothing is sent), %3.")
        .arg(lineText(), lines.join(QLatin1Char('\n')), stoppedPlayStatus());
}
