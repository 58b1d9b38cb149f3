/*
 * Reads CSV text record by record, and picks a separator from the first line. next() moves m_at
 * through the text, hands each field to readQuoted() or readPlain() by its first character, and
 * decides from the character after the field whether the record goes on, ends or is faulty. The
 * first error stays in m_error and stops later calls. The text is viewed, not copied, so it must
 * outlive the reader.
 */
#include "CsvReader.h"

CsvReader::CsvReader(std::string_view text, char separator)
    : m_text(text)
    , m_separator(separator)
{
    // A UTF-8 byte order mark would otherwise become part of the first field and hide a quote at
    // its start.
    if (m_text.starts_with("\xEF\xBB\xBF"))
        m_text.remove_prefix(3);
}

bool CsvReader::atLineEnd() const
{
    return m_text[m_at] == '\n' || m_text[m_at] == '\r';
}

void CsvReader::skipLineEnd()
{
    m_at += m_text.substr(m_at).starts_with("\r\n") ? 2 : 1;
    ++m_row;
}

bool CsvReader::next(CsvRecord &record)
{
    record.fields.clear();
    // Blank lines give no record but still count as rows: in "a\n\nb" the row of "b" is two above
    // that of "a".
    while (!m_error && m_at < m_text.size() && atLineEnd())
        skipLineEnd();
    if (m_error || m_at >= m_text.size())
        return false;
    record.row = m_row;
    for (;;) {
        const int column = static_cast<int>(record.fields.size()) + 1;
        if (record.fields.size() >= m_fieldLimit) {
            m_error = CsvError{m_row, column, CsvError::Code::TooManyFields};
            return false;
        }
        std::string field;
        m_error = m_text[m_at] == '"' ? readQuoted(field, column) : readPlain(field, column);
        if (m_error)
            return false;
        record.fields.push_back(std::move(field));
        if (m_at >= m_text.size())
            return true;
        if (m_text[m_at] == m_separator) {
            ++m_at;
            // A separator at the very end still owes an empty field: "a," gives "a" and an empty
            // one. Before a line break, readPlain() makes that field.
            if (m_at >= m_text.size()) {
                if (record.fields.size() >= m_fieldLimit) {
                    m_error = CsvError{m_row, column + 1, CsvError::Code::TooManyFields};
                    return false;
                }
                record.fields.emplace_back();
                return true;
            }
            continue;
        }
        if (atLineEnd()) {
            skipLineEnd();
            return true;
        }
        m_error = CsvError{m_row, column, CsvError::Code::TextAfterQuote};
        return false;
    }
}

std::optional<CsvError> CsvReader::readPlain(std::string &field, int column)
{
    const std::size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != m_separator && !atLineEnd()) {
        if (m_text[m_at] == '"')
            return CsvError{m_row, column, CsvError::Code::QuoteInPlainField};
        ++m_at;
    }
    field.assign(m_text.substr(start, m_at - start));
    return std::nullopt;
}

std::optional<CsvError> CsvReader::readQuoted(std::string &field, int column)
{
    ++m_at;
    for (;;) {
        const std::size_t quote = m_text.find('"', m_at);
        if (quote == std::string_view::npos)
            return CsvError{m_row, column, CsvError::Code::UnendedQuote};
        field.append(m_text.substr(m_at, quote - m_at));
        m_at = quote + 1;
        // Two quotes in a row stand for one, so "a""b" is read as a"b; a single one closes the
        // field.
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            field += '"';
            ++m_at;
            continue;
        }
        return std::nullopt;
    }
}

char csvSeparator(std::string_view text)
{
    // A doubled quote flips this twice and so changes nothing. In "a,b";c the comma is passed over
    // and the semicolon returned.
    bool quoted = false;
    for (const char c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && (c == ',' || c == ';' || c == '\t'))
            return c;
    }
    return ',';
}

std::string csvErrorText(const CsvError &error)
{
    switch (error.code) {
    case CsvError::Code::TooManyFields:
        return "too many fields";
    case CsvError::Code::TextAfterQuote:
        return "text after the closing quote";
    case CsvError::Code::QuoteInPlainField:
        return "a quote inside a field that does not start with one";
    case CsvError::Code::UnendedQuote:
        return "a quoted field that never ends";
    }
    return {};
}
