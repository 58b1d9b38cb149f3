/*
 * Lists serial port names from a registry key. The value names are collected first, then the data
 * of each is read as one port name, in the same order. A key that does not exist gives an empty
 * list, while any other failure to open or enumerate it throws PortListError.
 */
#include "RegistryPorts.h"

#include "SerialPortList.h"
#include "WideText_win.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr wchar_t serialCommKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

// Closes the key even when valueNames() or textValue() throws. Copying is deleted because two
// owners would close the same handle twice.
class OpenKey
{
public:
    explicit OpenKey(HKEY key)
        : m_key(key)
    {}
    ~OpenKey() { RegCloseKey(m_key); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key;
};

[[noreturn]] void cannotList(LONG result)
{
    throw PortListError("The serial port list cannot be read: " +
                        systemMessage(static_cast<unsigned long>(result)));
}

std::vector<std::wstring> valueNames(HKEY key)
{
    std::vector<std::wstring> names;
    DWORD longest = 0;
    if (const LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, &longest, nullptr, nullptr, nullptr);
        result != ERROR_SUCCESS)
        cannotList(result);
    // The reported longest length leaves out the final NUL, which RegEnumValueW also writes: a
    // name of 15 characters needs room for 16.
    std::wstring name(longest + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG result =
            RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            // A value was added while listing; make room and ask for the same index again.
            name.resize(name.size() * 2 + 256);
            // Cancels the loop's ++index. At index 0 the unsigned value wraps round and comes back
            // to 0.
            --index;
            continue;
        }
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            cannotList(result);
        names.emplace_back(name.data(), length);
    }
    return names;
}

// Queries twice, first for the size and then for the data, so the buffer fits the value.
std::string textValue(HKEY key, const std::wstring &name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};
    // One spare wide character, so that data without a final NUL still ends in one.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    // Counted in bytes and without the spare character, so the call cannot overwrite that last
    // NUL.
    DWORD got = size;
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE *>(data.data()), &got);
    const std::string shownName = utf8(name.data(), name.size());
    if (result != ERROR_SUCCESS)
        throw PortListError("The serial port list cannot be read: the data of registry value \"" +
                            shownName + "\" cannot be read.");
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw PortListError("The serial port list cannot be read: registry value \"" + shownName +
                            "\" is not text.");
    // The byte count may include a final NUL: "COM3" stored with one is 10 bytes, so characters is
    // 5 and end stops at 4.
    const std::size_t characters = std::min<std::size_t>(got / sizeof(wchar_t), data.size());
    std::size_t end = 0;
    while (end < characters && data[end] != L'\0')
        ++end;
    return utf8(data.data(), end);
}

} // namespace

std::vector<std::string> registryPortNames()
{
    return registryPortNames(HKEY_LOCAL_MACHINE, serialCommKey);
}

std::vector<std::string> registryPortNames(HKEY root, const wchar_t *path)
{
    HKEY raw = nullptr;
    if (const LONG result = RegOpenKeyExW(root, path, 0, KEY_READ, &raw); result != ERROR_SUCCESS) {
        if (result == ERROR_FILE_NOT_FOUND)
            return {};
        cannotList(result);
    }
    const OpenKey key(raw);
    std::vector<std::string> ports;
    for (const std::wstring &name : valueNames(key.get()))
        ports.push_back(textValue(key.get(), name));
    return ports;
}
