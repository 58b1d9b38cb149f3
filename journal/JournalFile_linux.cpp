#include "JournalFile.h"

#include "SystemText.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int code)
{
    return sentence(QString::fromLocal8Bit(std::strerror(code)));
}

// What a file that is not a regular one is, for the refusal; empty for a regular file or a
// folder, which opening itself refuses in the system's words.
QString notRegular(mode_t mode)
{
    if (S_ISREG(mode) || S_ISDIR(mode))
        return {};
    const QString what = S_ISFIFO(mode)   ? QStringLiteral("a FIFO (named pipe)")
                         : S_ISSOCK(mode) ? QStringLiteral("a socket")
                                          : QStringLiteral("a device");
    return QStringLiteral("it is %1, not a regular file. Name a file, or - for standard output.")
        .arg(what);
}

} // namespace

MadeObject<JournalFile> JournalFile::open(const QString &path)
{
    std::unique_ptr<JournalFile> file(new JournalFile);
    if (path == QLatin1String("-")) {
        // A reader that has gone, such as head, fails a row instead of ending the program.
        std::signal(SIGPIPE, SIG_IGN);
        file->m_handle = STDOUT_FILENO;
        return {std::move(file), {}};
    }
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened, since opening a device can do harm (a serial port raises
    // its modem lines); non-blocking, so that a FIFO that turns up meanwhile is not waited for.
    struct stat before = {};
    if (::stat(name.constData(), &before) == 0) {
        if (const QString refusal = notRegular(before.st_mode); !refusal.isEmpty())
            return {nullptr, refusal};
    }
    const int fd = ::open(name.constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return {nullptr, reason(errno)};
    file->m_handle = fd;
    struct stat opened = {};
    if (::fstat(fd, &opened) != 0)
        return {nullptr, reason(errno)};
    if (const QString refusal = notRegular(opened.st_mode); !refusal.isEmpty())
        return {nullptr, refusal};
    file->m_regular = true;
    return {std::move(file), {}};
}

JournalFile::~JournalFile()
{
    if (m_handle >= 0 && m_handle != STDOUT_FILENO)
        ::close(static_cast<int>(m_handle));
}

bool JournalFile::lock()
{
    if (!m_regular || m_locked)
        return true;
    // flock, not fcntl: its lock belongs to the open file, so two journals on one file in one
    // program keep each other out too.
    int done = 0;
    do
        done = ::flock(static_cast<int>(m_handle), LOCK_EX);
    while (done != 0 && errno == EINTR);
    if (done != 0) {
        m_error = reason(errno);
        return false;
    }
    m_locked = true;
    return true;
}

void JournalFile::unlock()
{
    if (m_locked)
        ::flock(static_cast<int>(m_handle), LOCK_UN);
    m_locked = false;
}

bool JournalFile::endsWithLineBreak()
{
    if (!m_regular)
        return true;
    const int fd = static_cast<int>(m_handle);
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || status.st_size == 0)
        return true;
    char last = 0;
    return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last == '\n';
}

JournalFile::Append JournalFile::append(const QByteArray &bytes)
{
    const int fd = static_cast<int>(m_handle);
    struct stat before = {};
    if (m_regular && ::fstat(fd, &before) != 0) {
        m_error = reason(errno);
        return Append::Nothing;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(fd, bytes.constData() + written,
                                     static_cast<std::size_t>(bytes.size() - written));
        if (done > 0) {
            written += done;
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        // A short write says nothing of why; the write after it, here, does (ENOSPC, EFBIG).
        m_error = reason(done < 0 ? errno : EIO);
        if (written == 0)
            return Append::Nothing;
        if (m_regular && ::ftruncate(fd, before.st_size) == 0)
            return Append::Nothing;
        return Append::Part;
    }
    return Append::Whole;
}
