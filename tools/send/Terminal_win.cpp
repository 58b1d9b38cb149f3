#include "Terminal.h"

#include <cstdio>
#include <io.h>
#include <stdio.h>
#include <windows.h>

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

// Windows has no SIGPIPE: a write to a closed pipe fails already.
void ignoreBrokenPipe() {}

namespace {

bool inputOpen = true;

} // namespace

void noteStandardInput()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    inputOpen = input != nullptr && input != INVALID_HANDLE_VALUE;
}

bool standardInputWasOpen()
{
    return inputOpen;
}

namespace {

char32_t codePoint(const QString &text, qsizetype i)
{
    const QChar first = text.at(i);
    if (first.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(i + 1));
    return first.unicode();
}

// `text` in the ANSI code page, each character it cannot hold as \x{…}: Windows' own
// conversion would put a look-alike in its place (best fit), such as 5 for ５.
QByteArray ansiText(const QString &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const auto *wide = reinterpret_cast<const wchar_t *>(text.constData() + i);
        char converted[8];
        BOOL lossy = FALSE;
        const int size =
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(units),
                                converted, sizeof converted, nullptr, &lossy);
        if (size > 0 && !lossy)
            bytes.append(converted, size);
        else
            bytes += QStringLiteral("\\x{%1}").arg(codePoint(text, i), 0, 16).toLatin1();
        i += units - 1;
    }
    return bytes;
}

} // namespace

void printError(const QString &line)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
        const QString text = line + QLatin1Char('\n');
        DWORD written = 0;
        WriteConsoleW(error, text.utf16(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = ansiText(line) + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}
