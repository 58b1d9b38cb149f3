#include "ConsoleText.h"

#include "AppTitle.h"

#include <QString>

#include <windows.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// A console takes the text as it is, in UTF-16, whatever its code page.
bool writeConsole(HANDLE console, const QString &text)
{
    DWORD mode = 0;
    DWORD written = 0;
    return GetConsoleMode(console, &mode) &&
           WriteConsoleW(console, text.utf16(), static_cast<DWORD>(text.size()), &written,
                         nullptr) &&
           written == static_cast<DWORD>(text.size());
}

// A file or a pipe takes UTF-8 with CRLF, as rs232-send writes.
bool writeFile(HANDLE file, const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = lines.toUtf8();
    DWORD written = 0;
    return WriteFile(file, bytes.constData(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(bytes.size());
}

bool writeStandard(DWORD which, const QString &text)
{
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
        return writeFile(handle, text);
    case FILE_TYPE_CHAR:
        return writeConsole(handle, text) || writeFile(handle, text);
    default:
        return false;
    }
}

// The console of the program that started this one, such as cmd, when it has one.
bool writeParentConsole(const QString &text)
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    // cmd has shown its prompt already, since it does not wait for a window program: the text
    // starts on a line of its own.
    const bool written =
        console != INVALID_HANDLE_VALUE && writeConsole(console, QLatin1Char('\n') + text);
    if (console != INVALID_HANDLE_VALUE)
        CloseHandle(console);
    FreeConsole();
    return written;
}

} // namespace

void tellStarter(const QString &text, bool error)
{
    if (writeStandard(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, text) ||
        writeParentConsole(text))
        return;
    MessageBoxW(nullptr, wide(text.trimmed()), wide(applicationTitle()),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}
