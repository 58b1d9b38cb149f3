#include "FullStop.h"

#include <cctype>

namespace {

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

// Stops and white space are stripped together, so "Access denied.\r\n" becomes "Access denied"
// before the one stop is added.
std::string withFullStop(std::string reason)
{
    while (!reason.empty() && (reason.back() == '.' || isSpace(reason.back())))
        reason.pop_back();
    std::size_t start = 0;
    while (start < reason.size() && isSpace(reason[start]))
        ++start;
    return reason.substr(start) + '.';
}
