// Any list of port names must come back from its comma list text unchanged, and no text at
// all may upset the reader.
#include "CommaList.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // The input read as text: the reader must cope, and what it yields must survive a round.
    const std::vector<std::string> read = fromCommaText(input);
    if (fromCommaText(toCommaText(read)) != read)
        std::abort();

    // The input as a list: entries split at 0xFF, so that every other byte, commas, quotes and
    // control characters included, lands inside names.
    std::vector<std::string> entries(1);
    for (char c : input) {
        if (static_cast<unsigned char>(c) == 0xFF)
            entries.emplace_back();
        else
            entries.back() += c;
    }
    if (size == 0)
        entries.clear();
    if (fromCommaText(toCommaText(entries)) != entries)
        std::abort();
    return 0;
}
