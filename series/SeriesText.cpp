#include "SeriesText.h"

#include <QChar>

namespace {

bool startsWith(const QByteArray &raw, std::string_view prefix)
{
    return raw.startsWith(QByteArrayView(prefix.data(), static_cast<qsizetype>(prefix.size())));
}

// Stands for a code unit that is no character; 0xFF is never part of UTF-8.
constexpr char notText = '\xFF';

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 as UTF-8, each code unit that is no character as notText. Qt's decoder would drop a
// last odd byte and turn a lone surrogate into U+FFFD, and the cell would play.
QByteArray utf16ToUtf8(QByteArrayView bytes, bool little)
{
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&bytes, little](qsizetype i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
    };
    QByteArray out;
    out.reserve(units * 3 / 2 + 1);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t code = unit(i);
        if (QChar::isHighSurrogate(code) && i + 1 < units && QChar::isLowSurrogate(unit(i + 1)))
            appendUtf8(out, QChar::surrogateToUcs4(code, unit(++i)));
        else if (QChar::isSurrogate(code))
            out += notText;
        else
            appendUtf8(out, code);
    }
    if (bytes.size() % 2 != 0)
        out += notText;
    return out;
}

} // namespace

bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned smallest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            smallest = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < static_cast<std::size_t>(length))
            return false;
        unsigned code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

SeriesText decodeSeriesText(QByteArray raw)
{
    const bool little = startsWith(raw, "\xFF\xFE");
    if (little || startsWith(raw, "\xFE\xFF"))
        return {utf16ToUtf8(QByteArrayView(raw).sliced(2), little), {}, true};
    // UTF-16 without its mark puts a NUL beside each letter of the header.
    if (raw.size() >= 2 && (raw[0] == '\0') != (raw[1] == '\0'))
        return {{},
                QStringLiteral("the file looks like UTF-16 without a byte order mark; %1.")
                    .arg(QString::fromUtf16(saveAsUtf8))};
    if (!isUtf8(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())))) {
        if (std::optional<QByteArray> text = fromLocalCodePage(raw))
            return {std::move(*text), {}};
    }
    return {std::move(raw), {}};
}
