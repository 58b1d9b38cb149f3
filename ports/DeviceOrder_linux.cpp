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

// Each form below reads its fields at the start of a component into `out` and returns where
// they end; it returns 0, and leaves `out` as it was, when the component starts otherwise.

std::size_t taken(std::vector<Token> &out, const std::vector<Token> &tokens, std::size_t at)
{
    out.insert(out.end(), tokens.begin(), tokens.end());
    return at;
}

// Reads the fields of `pattern` at `at`: a digit stands for that many hexadecimal digits,
// any other character for itself.
bool readPattern(std::string_view text, std::size_t &at, std::string_view pattern,
                 std::vector<Token> &out)
{
    for (const char p : pattern) {
        if (!(isDigit(p) ? readHex(text, at, p - '0', out) : readChar(text, at, p, out)))
            return false;
    }
    return true;
}

// A form of fixed fields: "pci4:2" for a PCI root, "pci0000:00" (domain and bus), and
// "4:2:2.1" for a PCI function, "0000:00:1e.0" (domain, bus, device and function).
std::size_t fixedForm(std::string_view text, std::string_view pattern, std::vector<Token> &out)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    return readPattern(text, at, pattern, tokens) ? taken(out, tokens, at) : 0;
}

// "00:0a", a PNP device: protocol and device, the whole component or before a colon
std::size_t pnpDevice(std::string_view text, std::vector<Token> &out)
{
    std::vector<Token> tokens;
    std::size_t at = 0;
    if (readPattern(text, at, "2:2", tokens) && (at == text.size() || text[at] == ':'))
        return taken(out, tokens, at);
    return 0;
}

// "PNP0501:0a", an ACPI device: its id and instance
std::size_t acpiDevice(std::string_view text, std::vector<Token> &out)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 3 != text.size())
        return 0;
    std::vector<Token> tokens;
    for (char c : text.substr(0, colon)) {
        if (!isDigit(c) && !(c >= 'A' && c <= 'Z'))
            return 0;
        tokens.push_back({false, static_cast<unsigned char>(c)});
    }
    tokens.push_back({false, ':'});
    std::size_t at = colon + 1;
    if (readHex(text, at, 2, tokens))
        return taken(out, tokens, at);
    return 0;
}

// "fe201000.serial", a device-tree node at its unit address
std::size_t deviceTreeNode(std::string_view text, std::vector<Token> &out)
{
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0;
    std::vector<Token> tokens;
    std::size_t at = 0;
    if (readHex(text, at, 0, tokens) && at == dot)
        return taken(out, tokens, at);
    return 0;
}

// The hexadecimal fields at the start of a component, in the forms the kernel writes them;
// none when the component starts with no such form.
std::size_t hexPrefix(std::string_view text, std::vector<Token> &out)
{
    if (text.starts_with("pci"))
        return fixedForm(text, "pci4:2", out);
    if (const std::size_t at = fixedForm(text, "4:2:2.1", out))
        return at;
    for (const auto form : {pnpDevice, acpiDevice, deviceTreeNode}) {
        if (const std::size_t at = form(text, out))
            return at;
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
