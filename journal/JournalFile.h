#pragma once

#include "Made.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The file a journal appends to, as the system has it: a regular file that other programs may
// append to at the same time, or standard output. One implementation per system.
class JournalFile
{
public:
    // `path` opened to append to, created when missing; "-" is standard output, on which a
    // reader that has gone fails the write (EPIPE) instead of ending the program (SIGPIPE is
    // ignored from then on). Anything but a regular file is refused without waiting: a FIFO
    // or a device would hold the program until something reads it, or take rows that no one
    // keeps. The error is the system's reason, a sentence.
    static MadeObject<JournalFile> open(const QString &path);
    ~JournalFile();

    // False for standard output, which is written as a stream: no lock, no size, no undo.
    bool isRegular() const { return m_regular; }

    // Takes the lock that every writer of a journal holds while it looks at the file and
    // appends to it (flock on Linux, LockFileEx on Windows), waiting for another writer's
    // row; released by unlock() or when the file is closed. Standard output has none.
    bool lock();
    void unlock();

    // Whether a new row may start where the file ends: empty, or its last byte a line feed.
    // Always true for standard output.
    bool endsWithLineBreak();

    enum class Append
    {
        Whole,   // every byte is written
        Nothing, // none is: a part that was written is undone
        Part,    // a part is written and cannot be taken back (a stream)
    };
    // Writes `bytes` at the end. A write that stops short, on a full disk, is undone, so that
    // a regular file never keeps part of it; the system's reason is then in error().
    Append append(const QByteArray &bytes);

    QString error() const { return m_error; }

private:
    JournalFile() = default;

    qintptr m_handle = -1; // a file descriptor, or a Windows HANDLE
    bool m_regular = false;
    bool m_locked = false;
    QString m_error;
};
