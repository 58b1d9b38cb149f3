#pragma once

#include <cstddef>
#include <string>

// Windows' UTF-16 text as UTF-8; `length` counts wide characters.
std::string utf8(const wchar_t *text, std::size_t length);

// UTF-8 text as Windows' UTF-16.
std::wstring wide(const std::string &text);

// The text in capitals, as Windows compares port names.
std::wstring upper(std::wstring text);

// The system's own words for a Win32 error code, such as "Access is denied.", as UTF-8.
std::string systemMessage(unsigned long code);
