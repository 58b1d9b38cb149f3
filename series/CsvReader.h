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

// Where the text stops being CSV, and how.
struct CsvError
{
    enum class Code
    {
        TooManyFields,     // more fields than limitFields() allows
        TextAfterQuote,    // "a"b
        QuoteInPlainField, // a"b
        UnendedQuote,      // "a… to the end of the text
    };
    int row = 0;
    int column = 0; // 1 for the first field
    Code code = Code::TooManyFields;

    bool operator==(const CsvError &) const = default;
};

// The fault in words, "a quoted field that never ends"; TooManyFields has none of its own,
// since only the reader's caller knows what the limit stands for.
std::string csvErrorText(const CsvError &error);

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
    void limitFields(std::size_t fields) { m_fieldLimit = fields; }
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
};

// The separator that the header row, the first line of `text`, uses: the first comma,
// semicolon or tab outside quotes; a comma when it has none (a single column).
char csvSeparator(std::string_view text);
