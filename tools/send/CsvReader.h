#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 has them: records end in CRLF or LF, the last one
// optionally; a field in double quotes may hold commas, line breaks and quotes doubled ("").
// A UTF-8 byte order mark at the start is dropped. Blank lines are counted but hold no record,
// so that row numbers are the ones a spreadsheet shows.

struct CsvRecord
{
    int row; // 1 for the first line
    std::vector<std::string> fields;
};

struct CsvError
{
    int row;
    int column; // 1 for the first field
    std::string message;
};

struct CsvTable
{
    std::vector<CsvRecord> records;
    std::optional<CsvError> error; // set when the text is not CSV; `records` is then partial
};

CsvTable readCsv(std::string_view text);
