/*
 * Splits CSV text into records in one forward pass over a shared position. read() loops over
 * records, readRecord() over the fields of one, and readPlain() or readQuoted() takes a single
 * field and stops just behind it. readRecord() then decides by the next character whether another
 * field follows, the record ends or the text is wrong. The first error ends the reading.
 */
#include "CsvReader.h"

namespace {

class Reader
{
public:
    // Keeps a view and no copy, so the text must outlive the reader. A UTF-8 byte order mark is
    // skipped, or it would become part of the first field.
    explicit Reader(std::string_view text)
        : m_text(text)
    {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_text.remove_prefix(3);
    }

    CsvTable read()
    {
        CsvTable table;
        while (m_at < m_text.size() && !table.error) {
            // Blank lines give no record but still count: "a\n\nb" gives records for rows 1 and 3.
            if (atLineEnd()) {
                skipLineEnd();
                ++m_row;
                continue;
            }
            CsvRecord record{m_row, {}};
            table.error = readRecord(record);
            // Added even after an error, with the fields completed before it.
            table.records.push_back(std::move(record));
        }
        return table;
    }

private:
    // Reads m_text[m_at], so the caller must first make sure that the end is not reached. A lone
    // '\r' is no line end and stays in the field.
    bool atLineEnd() const
    {
        return m_text[m_at] == '\n' || m_text.substr(m_at).starts_with("\r\n");
    }
    void skipLineEnd() { m_at += m_text[m_at] == '\r' ? 2 : 1; }

    std::optional<CsvError> readRecord(CsvRecord &record)
    {
        // Kept because m_row moves on inside a quoted field with line breaks; errors name the row
        // where the record began.
        const int row = m_row;
        for (;;) {
            const int column = static_cast<int>(record.fields.size()) + 1;
            std::string field;
            if (m_at < m_text.size() && m_text[m_at] == '"') {
                if (auto error = readQuoted(field, row, column))
                    return error;
            } else if (auto error = readPlain(field, row, column)) {
                return error;
            }
            record.fields.push_back(std::move(field));
            if (m_at >= m_text.size())
                return std::nullopt;
            // A comma always promises another field, even at the end of the text: "a," gives "a"
            // and an empty field.
            if (m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (atLineEnd()) {
                skipLineEnd();
                ++m_row;
                return std::nullopt;
            }
            // Only a quoted field gets here, as in "a"b; a plain one stops at nothing but a comma,
            // a line end or the end.
            return CsvError{row, column, "text after the closing quote"};
        }
    }

    std::optional<CsvError> readPlain(std::string &field, int row, int column)
    {
        while (m_at < m_text.size() && m_text[m_at] != ',' && !atLineEnd()) {
            if (m_text[m_at] == '"')
                return CsvError{row, column, "a quote inside a field that does not start with one"};
            field += m_text[m_at++];
        }
        return std::nullopt;
    }

    std::optional<CsvError> readQuoted(std::string &field, int row, int column)
    {
        ++m_at;
        for (;;) {
            if (m_at >= m_text.size())
                return CsvError{row, column, "a quoted field that never ends"};
            const char c = m_text[m_at++];
            if (c == '"') {
                // A doubled quote stands for one: "a""b" is read as a"b.
                if (m_at < m_text.size() && m_text[m_at] == '"') {
                    field += '"';
                    ++m_at;
                    continue;
                }
                return std::nullopt;
            }
            // Counting '\n' alone counts a "\r\n" inside quotes once; both characters stay in the
            // field.
            if (c == '\n')
                ++m_row;
            field += c;
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    int m_row = 1;
};

} // namespace

CsvTable readCsv(std::string_view text)
{
    return Reader(text).read();
}
