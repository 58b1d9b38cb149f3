#pragma once

#include "CsvReader.h"

#include <optional>
#include <string_view>
#include <vector>

// A small CSV text read whole, record by record as the reader hands them out.
struct CsvTable
{
    std::vector<CsvRecord> records;
    std::optional<CsvError> error; // set when the text is not CSV; `records` is then partial
};

inline CsvTable readCsv(std::string_view text, char separator = ',')
{
    CsvTable table;
    CsvReader reader(text, separator);
    CsvRecord record;
    while (reader.next(record))
        table.records.push_back(record);
    table.error = reader.error();
    if (table.error)
        table.records.push_back(record); // as far as it was read
    return table;
}
