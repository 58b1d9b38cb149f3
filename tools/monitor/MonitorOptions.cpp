/*
 * Turns the argument list into a MonitorOptions whose kind tells the caller whether to listen,
 * print text or report an error. The checks run in a fixed order and the first that applies
 * returns: parse errors, help, version, --link together with --port, then the range of --gap.
 * Nothing is printed here and the process is not ended; the outcome and its wording go back as a
 * value.
 */
#include "MonitorOptions.h"

#include "LineSettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// Serves the outcomes that carry only text: gap stays 0 and both paths stay empty, so such a
// result must not be used to listen.
MonitorOptions answer(MonitorOptions::Kind kind, const QString &text)
{
    MonitorOptions options;
    options.kind = kind;
    options.text = text;
    return options;
}

} // namespace

MonitorOptions parseMonitorOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A virtual device: makes a serial port that RS232 tester can open, and prints every "
        "message sent to it, with what it means.\n\n"
        "Exit status: 0 stopped by a signal or by a reader that closed the output, 1 the port "
        "failed or went away, 2 usage error."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Also make PATH a symlink to the virtual port; a link that a killed "
                       "monitor left there is replaced."),
        QStringLiteral("PATH"));
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("Listen on this real port instead, such as the far end of a null-modem "
                       "cable."),
        QStringLiteral("NAME"));
    const QCommandLineOption gapOption(
        QStringLiteral("gap"),
        QStringLiteral("Idle time that ends a message, %1 to %2 ms (default %3).")
            .arg(shortestGap.count())
            .arg(longestGap.count())
            .arg(defaultGap().count()),
        QStringLiteral("MS"));
    parser.addOptions({linkOption, portOption, gapOption});
    // parse() only returns false on bad arguments, where process() would print and exit by itself.
    // That is why help and version are tested by hand below.
    if (!parser.parse(arguments))
        return answer(MonitorOptions::UsageError, parser.errorText());
    if (parser.isSet(help))
        return answer(MonitorOptions::Help, parser.helpText());
    if (parser.isSet(version))
        return answer(MonitorOptions::Version,
                      QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion()));
    if (parser.isSet(linkOption) && parser.isSet(portOption))
        return answer(MonitorOptions::UsageError,
                      QStringLiteral("--link makes a virtual port; --port uses a real one."));
    MonitorOptions options;
    options.gap = defaultGap();
    if (parser.isSet(gapOption)) {
        bool ok = false;
        const int ms = parser.value(gapOption).toInt(&ok);
        // toInt() clears `ok` for input such as "abc", "2.5" or a number too large for an int, so
        // the range is judged only for a real number. Both bounds are themselves accepted; a gap
        // equal to messageGap is refused, as longestGap is 1 ms less.
        if (!ok || ms < shortestGap.count() || ms > longestGap.count())
            return answer(MonitorOptions::UsageError,
                          QStringLiteral("--gap takes a whole number of ms, %1 to %2, below the "
                                         "%3 ms pause a sender leaves between messages.")
                              .arg(shortestGap.count())
                              .arg(longestGap.count())
                              .arg(messageGap.count()));
        options.gap = std::chrono::milliseconds(ms);
    }
    // value() is empty for an option that was not given, and main() takes an empty realPort to
    // mean the virtual port.
    options.linkPath = parser.value(linkOption);
    options.realPort = parser.value(portOption);
    return options;
}
