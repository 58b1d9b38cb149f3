#include "ValueText.h"

#include <windows.h>

std::optional<QByteArray> valueBytes(const QString &text)
{
    // With UTF-8 as the "ANSI" code page, only ASCII has a single byte.
    const bool utf8 = GetACP() == CP_UTF8;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (utf8) {
            if (c.unicode() > 0x7F)
                return std::nullopt;
            bytes.append(static_cast<char>(c.unicode()));
            continue;
        }
        // A surrogate half is never one byte of an ANSI code page.
        if (c.isSurrogate())
            return std::nullopt;
        const wchar_t wide = static_cast<wchar_t>(c.unicode());
        char out[4];
        BOOL usedDefault = FALSE;
        // No best-fit mapping: a character the code page lacks must be refused, not replaced
        // by a look-alike that the device would take for what the operator typed.
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out,
                                          nullptr, &usedDefault);
        if (n != 1 || usedDefault)
            return std::nullopt;
        bytes.append(out[0]);
    }
    return bytes;
}
