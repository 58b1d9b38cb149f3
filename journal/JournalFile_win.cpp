/*
 * Appends rows to a journal through Win32 handles. open() yields a disk file or standard output,
 * and m_regular, set for the disk file alone, decides whether locking, the line-end test and undo
 * apply. A caller holds lock() across endsWithLineBreak() and append(), since append() looks up
 * the end of the file itself and another writer could move it in between.
 */
#include "JournalFile.h"

#include "SystemText.h"
#include "WideText_win.h"

#include <windows.h>

namespace {

QString reason(DWORD code)
{
    return sentence(QString::fromStdString(systemMessage(code)));
}

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The lock is one byte far past any journal's end: Windows' locks keep other handles from
// reading and writing what they cover, and the rows must stay readable while a writer holds
// it.
OVERLAPPED lockedByte()
{
    OVERLAPPED place{};
    // Together the halves give offset 0x7FFFFFFFFFFFFFFE. lock() and unlock() must name the same
    // range, so both take it from here.
    place.Offset = 0xFFFFFFFE;
    place.OffsetHigh = 0x7FFFFFFF;
    return place;
}

} // namespace

MadeObject<JournalFile> JournalFile::open(const QString &path)
{
    std::unique_ptr<JournalFile> file(new JournalFile);
    if (path == QLatin1String("-")) {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output == nullptr || output == INVALID_HANDLE_VALUE)
            return {nullptr, QStringLiteral("standard output is closed.")};
        file->m_handle = reinterpret_cast<qintptr>(output);
        return {std::move(file), {}};
    }
    // Sharing lets other writers open the file too, which is why lock() is needed. OPEN_ALWAYS
    // creates a missing file and keeps the content of an existing one.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {nullptr, reason(GetLastError())};
    // Stored before the type check, so that the destructor closes the handle on a refusal.
    file->m_handle = reinterpret_cast<qintptr>(handle);
    // NUL, CON, a COM port or a named pipe opens too, but is no file to keep rows in.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return {nullptr, QStringLiteral("it is a device or a pipe, not a regular file. Name a "
                                        "file, or - for standard output.")};
    file->m_regular = true;
    return {std::move(file), {}};
}

JournalFile::~JournalFile()
{
    if (m_handle != -1 && handleOf(m_handle) != GetStdHandle(STD_OUTPUT_HANDLE))
        CloseHandle(handleOf(m_handle));
}

bool JournalFile::lock()
{
    // Calls do not nest: a second one succeeds at once, and a single unlock() releases the lock.
    if (!m_regular || m_locked)
        return true;
    OVERLAPPED place = lockedByte();
    if (!LockFileEx(handleOf(m_handle), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
        m_error = reason(GetLastError());
        return false;
    }
    m_locked = true;
    return true;
}

void JournalFile::unlock()
{
    if (m_locked) {
        OVERLAPPED place = lockedByte();
        UnlockFileEx(handleOf(m_handle), 0, 1, 0, &place);
    }
    m_locked = false;
}

bool JournalFile::endsWithLineBreak()
{
    if (!m_regular)
        return true;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(m_handle), &size) || size.QuadPart == 0)
        return true;
    OVERLAPPED place{};
    // The 64-bit position of the last byte is split in two: a size of 0x100000001 gives Offset 0
    // and OffsetHigh 1.
    place.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
    place.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    char last = 0;
    DWORD read = 0;
    return ReadFile(handleOf(m_handle), &last, 1, &read, &place) && read == 1 && last == '\n';
}

JournalFile::Append JournalFile::append(const QByteArray &bytes)
{
    const HANDLE handle = handleOf(m_handle);
    LARGE_INTEGER before{};
    // The handle is not in append mode, and the read in endsWithLineBreak() moves its pointer, so
    // it is set to the end here. `before` is also the size an undo restores.
    if (m_regular && (!GetFileSizeEx(handle, &before) ||
                      !SetFilePointerEx(handle, before, nullptr, FILE_BEGIN))) {
        m_error = reason(GetLastError());
        return Append::Nothing;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        DWORD done = 0;
        if (WriteFile(handle, bytes.constData() + written,
                      static_cast<DWORD>(bytes.size() - written), &done, nullptr) &&
            done > 0) {
            written += done;
            continue;
        }
        const DWORD code = GetLastError();
        // A write can report success yet take no bytes; it counts as a failure, so that the loop
        // cannot spin.
        m_error = reason(code != ERROR_SUCCESS ? code : ERROR_WRITE_FAULT);
        if (written == 0)
            return Append::Nothing;
        // Cuts the file back: with 500 bytes before and 30 of 80 written, it ends at 500 again.
        // Without the lock, this would also cut a row another writer had added.
        if (m_regular && SetFilePointerEx(handle, before, nullptr, FILE_BEGIN) &&
            SetEndOfFile(handle))
            return Append::Nothing;
        return Append::Part;
    }
    return Append::Whole;
}
