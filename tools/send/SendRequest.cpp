/*
 * Turns CHANNEL=VALUE arguments into the messages to send, or into one usage error. Each argument
 * is split and its channel looked up; in EachChannel mode it becomes a message at once, in
 * AllChannels mode the values are gathered first and built into a single message. Any error
 * returns a request without messages, so a half-built list never gets out.
 */
#include "SendRequest.h"

#include "Messages.h"
#include "ShownText.h"

namespace {

// `error` is empty exactly when the argument was understood; only then does `channel` hold a
// number, counted from 1.
struct Assignment
{
    int channel = 0;
    QString value;
    QString error;
};

Assignment parseAssignment(const QString &argument)
{
    // Splits at the first equals sign, so later ones belong to the value: "U2=a=b" gives U2 and
    // "a=b".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {0, {}, QStringLiteral("\"%1\" is not CHANNEL=VALUE.").arg(shownText(argument))};
    const QString name = argument.left(equals);
    const std::optional<Channel> found = channelNamed(name.toStdString());
    if (!found)
        return {0,
                {},
                QStringLiteral("\"%1\" is no channel; the channels are U1-U4, I1-I4, T1-T4 and "
                               "H1-H4.")
                    .arg(shownText(name))};
    return {found->number, argument.mid(equals + 1), {}};
}

} // namespace

SendRequest buildSendRequest(SendMode mode, const QStringList &assignments)
{
    if (mode == SendMode::ClearAll) {
        if (!assignments.isEmpty())
            return {{}, QStringLiteral("--clear takes no channel values.")};
        return {{clearAllSend()}, {}};
    }

    // AllChannels passes without arguments; its values then all stay unset.
    if (mode == SendMode::EachChannel && assignments.isEmpty())
        return {{}, QStringLiteral("Nothing to send: give CHANNEL=VALUE, --all or --clear.")};

    QStringList values(channelCount, QString());
    QList<bool> named(channelCount, false);
    SendRequest request;
    for (const QString &argument : assignments) {
        const Assignment assignment = parseAssignment(argument);
        if (!assignment.error.isEmpty())
            return {{}, assignment.error};
        // Messages keep the order of the arguments, and a channel may be named more than once,
        // giving a message each time.
        if (mode == SendMode::EachChannel) {
            const SentMessage message = channelSend(assignment.channel, assignment.value);
            if (!message.built.ok())
                return {{}, message.built.error};
            request.messages << message;
            continue;
        }
        // Channel numbers start at 1, list places at 0. `named` is kept apart from `values`
        // because an empty value, as in "U1=", would look like none given.
        const qsizetype index = assignment.channel - 1;
        if (named[index])
            return {{},
                    QStringLiteral("%1 is given twice.")
                        .arg(QString::fromLatin1(channel(assignment.channel).name))};
        named[index] = true;
        values[index] = assignment.value;
    }
    if (mode == SendMode::AllChannels) {
        const SentMessage message = allChannelsSend(values);
        if (!message.built.ok())
            return {{}, message.built.error};
        request.messages << message;
    }
    return request;
}
