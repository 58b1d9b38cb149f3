/*
 * Writes the text in the locale's encoding, adding no line end, and flushes at once.
 */
#include "ConsoleText.h"

#include <QString>

#include <cstdio>

void tellStarter(const QString &text, bool error)
{
    FILE *stream = error ? stderr : stdout;
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}
