#include "RegistryPorts.h"

#include "WideText_win.h"

#include <windows.h>

#include <algorithm>
#include <optional>

namespace {

constexpr wchar_t serialCommKey[] = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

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

PortListFailure cannotList(LONG result)
{
    return {
        PortListFailure::Code::Unreadable, {}, systemMessage(static_cast<unsigned long>(result))};
}

// The names of the key's values, or why they cannot be listed.
std::optional<PortListFailure> valueNames(HKEY key, std::vector<std::wstring> &names)
{
    DWORD longest = 0;
    if (const LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, &longest, nullptr, nullptr, nullptr);
        result != ERROR_SUCCESS)
        return cannotList(result);
    std::wstring name(longest + 1, L'\0');
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG result =
            RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) {
            // A value was added while listing; make room and ask for the same index again.
            name.resize(name.size() * 2 + 256);
            --index;
            continue;
        }
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            return cannotList(result);
        names.emplace_back(name.data(), length);
    }
    return std::nullopt;
}

// The text of value `name` into `text`, or why it is no port name.
std::optional<PortListFailure> textValue(HKEY key, const std::wstring &name, std::string &text)
{
    text.clear();
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return std::nullopt;
    // One spare wide character, so that data without a final NUL still ends in one.
    std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = size;
    const LONG result = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE *>(data.data()), &got);
    const std::string shownName = utf8(name.data(), name.size());
    if (result != ERROR_SUCCESS)
        return PortListFailure{PortListFailure::Code::ValueUnreadable, shownName, {}};
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return PortListFailure{PortListFailure::Code::ValueNotText, shownName, {}};
    const std::size_t characters = std::min<std::size_t>(got / sizeof(wchar_t), data.size());
    std::size_t end = 0;
    while (end < characters && data[end] != L'\0')
        ++end;
    text = utf8(data.data(), end);
    return std::nullopt;
}

} // namespace

PortNames registryPortNames()
{
    return registryPortNames(HKEY_LOCAL_MACHINE, serialCommKey);
}

PortNames registryPortNames(HKEY root, const wchar_t *path)
{
    HKEY raw = nullptr;
    if (const LONG result = RegOpenKeyExW(root, path, 0, KEY_READ, &raw); result != ERROR_SUCCESS) {
        if (result == ERROR_FILE_NOT_FOUND)
            return {};
        return {{}, cannotList(result)};
    }
    const OpenKey key(raw);
    std::vector<std::wstring> names;
    if (std::optional<PortListFailure> failure = valueNames(key.get(), names))
        return {{}, failure};
    PortNames ports;
    for (const std::wstring &name : names) {
        std::string text;
        if (std::optional<PortListFailure> failure = textValue(key.get(), name, text))
            return {{}, failure};
        ports.names.push_back(std::move(text));
    }
    return ports;
}
