/*
 * Converts text between UTF-8 and the UTF-16 of Windows, and puts system error codes into words.
 * Both conversions call the system twice, first for the size and then for the text.
 */
#include "WideText_win.h"

#include <windows.h>

#include <cwctype>

std::string utf8(const wchar_t *text, std::size_t length)
{
    // WideCharToMultiByte() treats a length of 0 as an error, so empty text is answered here.
    if (length == 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    // With an explicit length the size counts no terminator, so the string holds just the text's
    // bytes.
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring wide(const std::string &text)
{
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring upper(std::wstring text)
{
    for (wchar_t &c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::string systemMessage(unsigned long code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string message = length ? utf8(text, length) : "system error " + std::to_string(code);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER leaves the buffer to the caller, who may free it only after
    // utf8() has copied the text.
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}
