#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Comma-separated values as RFC 4180 has them, and as spreadsheets save them: records end in
// CRLF, LF or a lone CR (old Mac line ends), the last one optionally; a field in double
// quotes may hold separators, line breaks and quotes doubled (""). The separator is a comma,
// a semicolon (Excel in locales with a decimal comma) or a tab ("Unicode text"). Blank lines
// are counted but hold no record, and a quoted line break stays inside its row, so that row
// numbers are the ones a spreadsheet shows.

struct CsvRecord
{
    int row = 0; // 1 for the first line
    std::vector<std::string> fields;
};

struct CsvError
{
    int row;
    int column; // 1 for the first field
    std::string message;
};

// Reads one record at a time, so that a fault stops the reading where it is and a large file
// is never held twice.
class CsvReader
{
public:
    CsvReader(std::string_view text, char separator);

    // The next record; false at the end of the text or at a fault, which error() then holds.
    bool next(CsvRecord &record);
    // From now on a record with more than `fields` fields is a fault, found at the first
    // field too many, so that a line of a million commas is never held.
    void limitFields(std::size_t fields, std::string message)
    {
        m_fieldLimit = fields;
        m_tooMany = std::move(message);
    }
    const std::optional<CsvError> &error() const { return m_error; }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    std::optional<CsvError> readQuoted(std::string &field, int column);
    std::optional<CsvError> readPlain(std::string &field, int column);

    std::string_view m_text;
    char m_separator;
    std::size_t m_at = 0;
    int m_row = 1;
    std::optional<CsvError> m_error;
    std::size_t m_fieldLimit = std::string::npos;
    std::string m_tooMany;
};

// The separator that the header row, the first line of `text`, uses: the first comma,
// semicolon or tab outside quotes; a comma when it has none (a single column).
char csvSeparator(std::string_view text);

struct CsvTable
{
    std::vector<CsvRecord> records;
    std::optional<CsvError> error; // set when the text is not CSV; `records` is then partial
};

// The whole text at once, for small texts and tests.
CsvTable readCsv(std::string_view text, char separator = ',');
