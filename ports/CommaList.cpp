/*
 * Writes a list of strings as one comma-separated text and reads it back. Quoting keeps separators
 * inside an entry apart from those between entries, so writer and reader must change together.
 */
#include "CommaList.h"

#include <algorithm>

namespace {

bool needsQuotes(std::string_view entry)
{
    return std::any_of(entry.begin(), entry.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x01 && byte <= 0x20) || c == '"' || c == ',';
    });
}

std::string quoted(std::string_view entry)
{
    std::string out = "\"";
    for (char c : entry) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string toCommaText(const std::vector<std::string> &entries)
{
    // Without this case a list of one empty entry would give empty text, which fromCommaText()
    // reads as no entries.
    if (entries.size() == 1 && entries.front().empty())
        return "\"\"";
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ',';
        text += needsQuotes(entries[i]) ? quoted(entries[i]) : entries[i];
    }
    return text;
}

std::vector<std::string> fromCommaText(std::string_view text)
{
    std::vector<std::string> entries;
    if (text.empty())
        return entries;
    std::size_t pos = 0;
    for (;;) {
        std::string entry;
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            while (pos < text.size()) {
                if (text[pos] != '"') {
                    entry += text[pos++];
                } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    entry += '"';
                    pos += 2;
                } else {
                    ++pos;
                    break;
                }
            }
        }
        // Text after a closing quote joins the entry, and a final comma opens an empty one:
        // "a,b"x, gives a,bx and then an empty entry, because pos equals text.size() on the last
        // pass.
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        entry.append(text.substr(pos, comma - pos));
        entries.push_back(std::move(entry));
        if (comma == text.size())
            return entries;
        pos = comma + 1;
    }
}
