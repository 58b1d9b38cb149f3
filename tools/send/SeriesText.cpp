/*
 * Brings a file's bytes to UTF-8 and tests bytes for being UTF-8. decodeSeriesText goes by the
 * first two bytes, then by isUtf8, and turns to the local code page just when that test fails.
 * Errors are given for UTF-16 that cannot be read; other bytes that stay undecoded are handed on
 * as they are, and cellFault can then name the cell.
 */
#include "SeriesText.h"

#include <QStringDecoder>

namespace {

bool startsWith(const QByteArray &raw, std::string_view prefix)
{
    return raw.startsWith(QByteArrayView(prefix.data(), static_cast<qsizetype>(prefix.size())));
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
            // Reached by stray continuation bytes, by C0 and C1, which could start only overlong
            // forms, and by F5 and up, beyond Unicode's range.
            return false;
        }
        if (bytes.size() - i < static_cast<std::size_t>(length))
            return false;
        // Keeps the lead byte's payload bits: for C3 A9, C3 leaves 3, and (3 << 6) | 0x29 makes
        // 0xE9, é.
        unsigned code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms fail here (E0 80 80 gives 0, below 0x800), as do surrogates and F4 90 80
        // 80, which gives 0x110000.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

SeriesText decodeSeriesText(QByteArray raw)
{
    const bool little = startsWith(raw, "\xFF\xFE");
    if (little || startsWith(raw, "\xFE\xFF")) {
        QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // The two bytes of the mark are cut off, as they have already chosen the byte order.
        const QString text = decoder(QByteArrayView(raw).sliced(2));
        if (decoder.hasError())
            return {{},
                    QStringLiteral("the file starts as UTF-16 but is not UTF-16 text; %1.")
                        .arg(QString::fromUtf16(saveAsUtf8))};
        return {text.toUtf8(), {}};
    }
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
