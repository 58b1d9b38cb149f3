#include "DeviceOrder_linux.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// A number of a path component, or one character of its text.
struct Token
{
    bool number;
    std::uint64_t value; // the number, or the character
    bool operator<(const Token &other) const
    {
        // Digits sort before letters in plain text too.
        return number != other.number ? number : value < other.value;
    }
    bool operator==(const Token &other) const = default;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

int hexValue(char c)
{
    return isDigit(c) ? c - '0' : c - 'a' + 10;
}

// Reads `width` hexadecimal digits (any number with width 0) at `at`; false if they are not.
bool readHex(std::string_view text, std::size_t &at, std::size_t width, std::vector<Token> &out)
{
    std::size_t end = at;
    while (end < text.size() && isHexDigit(text[end]) && (width == 0 || end - at < width))
        ++end;
    if (end == at || (width != 0 && end - at != width))
        return false;
    std::uint64_t value = 0;
    for (std::size_t i = at; i < end; ++i)
        value = value > (UINT64_MAX >> 4) ? UINT64_MAX : value * 16 + hexValue(text[i]);
    out.push_back({true, value});
    at = end;
    return true;
}

bool readChar(std::string_view text, std::size_t &at, char c, std::vector<Token> &out)
{
    if (at >= text.size() || text[at] != c)
        return false;
    out.push_back({false, static_cast<unsigned char>(c)});
    ++at;
    return true;
}

// The hexadecimal fields at the start of a component, in the forms the kernel writes them;
// none when the component starts with no such form.
std::size_t hexPrefix(std::string_view text, std::vector<Token> &out)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    // "pci0000:00", a PCI root: domain and bus
    if (text.substr(0, 3) == "pci") {
        for (char c : text.substr(0, 3))
            tokens.push_back({false, static_cast<unsigned char>(c)});
        at = 3;
        if (readHex(text, at, 4, tokens) && readChar(text, at, ':', tokens) &&
            readHex(text, at, 2, tokens)) {
            out.insert(out.end(), tokens.begin(), tokens.end());
            return at;
        }
        return 0;
    }
    // "0000:00:1e.0", a PCI function: domain, bus, device and function
    tokens.clear();
    at = 0;
    if (readHex(text, at, 4, tokens) && readChar(text, at, ':', tokens) &&
        readHex(text, at, 2, tokens) && readChar(text, at, ':', tokens) &&
        readHex(text, at, 2, tokens) && readChar(text, at, '.', tokens) &&
        readHex(text, at, 1, tokens)) {
        out.insert(out.end(), tokens.begin(), tokens.end());
        return at;
    }
    // "00:0a", a PNP device: protocol and device
    tokens.clear();
    at = 0;
    if (readHex(text, at, 2, tokens) && readChar(text, at, ':', tokens) &&
        readHex(text, at, 2, tokens) && (at == text.size() || text[at] == ':')) {
        out.insert(out.end(), tokens.begin(), tokens.end());
        return at;
    }
    // "PNP0501:0a", an ACPI device: its id and instance
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0 && colon + 3 == text.size()) {
        bool id = true;
        for (char c : text.substr(0, colon))
            id = id && (isDigit(c) || (c >= 'A' && c <= 'Z'));
        tokens.clear();
        at = colon + 1;
        if (id && readHex(text, at, 2, tokens)) {
            for (char c : text.substr(0, colon + 1))
                out.push_back({false, static_cast<unsigned char>(c)});
            out.insert(out.end(), tokens.begin(), tokens.end());
            return at;
        }
    }
    // "fe201000.serial", a device-tree node at its unit address
    const std::size_t dot = text.find('.');
    if (dot != std::string_view::npos && dot > 0) {
        tokens.clear();
        at = 0;
        if (readHex(text, at, 0, tokens) && at == dot) {
            out.insert(out.end(), tokens.begin(), tokens.end());
            return at;
        }
    }
    return 0;
}

std::vector<Token> tokens(std::string_view path)
{
    std::vector<Token> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, slash - start);
        std::size_t at = hexPrefix(component, out);
        while (at < component.size()) {
            if (!isDigit(component[at])) {
                out.push_back({false, static_cast<unsigned char>(component[at++])});
                continue;
            }
            std::uint64_t value = 0;
            for (; at < component.size() && isDigit(component[at]); ++at)
                value =
                    value > UINT64_MAX / 10 - 9 ? UINT64_MAX : value * 10 + (component[at] - '0');
            out.push_back({true, value});
        }
        if (slash < path.size())
            out.push_back({false, '/'});
        start = slash + 1;
    }
    return out;
}

} // namespace

bool deviceOrderLess(const std::string &a, const std::string &b)
{
    const std::vector<Token> ta = tokens(a);
    const std::vector<Token> tb = tokens(b);
    if (ta != tb)
        return std::lexicographical_compare(ta.begin(), ta.end(), tb.begin(), tb.end());
    return a < b;
}
