/*
 * Sends each request as a line on standard output and blocks in ask() until its answer line comes
 * on standard input. Answers carry no tag, so they match requests by order alone: even a reply
 * nobody uses must be read.
 */
#include "RemoteDevice.h"

#include "DeviceHost.h"

#include <cstdio>

QString RemoteDevice::portName()
{
    return qEnvironmentVariable(devicePortVariable);
}

QByteArray RemoteDevice::ask(const QByteArray &request)
{
    std::fputs((request + '\n').constData(), stdout);
    // Output to a pipe is buffered: unflushed, the request would stay here while fgets() waits for
    // its answer.
    std::fflush(stdout);
    // An answer of many bytes is a long line: it is read whole, or the rest of it would be
    // taken for the next answer.
    QByteArray answer;
    char chunk[4096];
    while (!answer.endsWith('\n')) {
        // At the end of input, the error text matches neither "bytes" nor "ok", so callers get
        // empty bytes or false.
        if (!std::fgets(chunk, sizeof chunk, stdin))
            return answer.isEmpty() ? QByteArray("error: no device host") : answer.trimmed();
        answer += chunk;
    }
    return answer.trimmed();
}

QByteArray RemoteDevice::bytesAnswer(const QByteArray &request)
{
    const QByteArray answer = ask(request);
    // "bytes 3132" gives "12". A failed request gives empty bytes too, just as silence does.
    return answer.startsWith("bytes") ? QByteArray::fromHex(answer.mid(5).trimmed()) : QByteArray();
}

QByteArray RemoteDevice::read(qsizetype count, std::chrono::milliseconds deadline)
{
    return bytesAnswer("read " + QByteArray::number(count) + ' ' +
                       QByteArray::number(deadline.count()));
}

QByteArray RemoteDevice::readFor(std::chrono::milliseconds window)
{
    return bytesAnswer("quiet " + QByteArray::number(window.count()));
}

QString RemoteDevice::lineSettings()
{
    return QString::fromLatin1(ask("line"));
}

void RemoteDevice::stopReading()
{
    ask("stop");
}

void RemoteDevice::resumeReading()
{
    ask("resume");
}

void RemoteDevice::unplug()
{
    ask("unplug");
}

void RemoteDevice::plug()
{
    ask("plug");
}

bool RemoteDevice::xInput(const QByteArray &command)
{
    return ask("xdotool " + command) == "ok";
}

void RemoteDevice::record()
{
    ask("record");
}

QByteArray RemoteDevice::recorded(qsizetype count, std::chrono::milliseconds deadline,
                                  QList<qint64> *microseconds)
{
    const QList<QByteArray> words =
        ask("recorded " + QByteArray::number(count) + ' ' + QByteArray::number(deadline.count()))
            .split(' ');
    if (words.value(0) != "stamps")
        return {};
    // Left untouched if the answer is an error. In "stamps 3132 0,150," the last comma leaves an
    // empty piece, which is skipped.
    microseconds->clear();
    for (const QByteArray &stamp : words.value(2).split(','))
        if (!stamp.isEmpty())
            microseconds->append(stamp.toLongLong());
    return QByteArray::fromHex(words.value(1));
}

bool RemoteDevice::xType(const QByteArray &text)
{
    // Hex keeps text with spaces one word, as the host splits requests at spaces: "a b" goes as
    // 612062.
    return ask("xtype " + text.toHex()) == "ok";
}
