/*
 * Reads files named by the user only when they are regular files, and only up to a byte limit.
 * openForReading opens without blocking, checks the opened descriptor's type with fstat and then
 * restores blocking reads. read builds on it: it checks the reported size first and then counts
 * the bytes as they arrive. readBeside looks for a companion file in the same folder, ignoring
 * case, and hands it to read. Each failure puts the file name and the reason into *error when
 * error is given.
 */
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("RegularFile", source);
}

// Always false; error may be null, and then only the caller's own result tells of the failure.
bool fail(QString* error, const QString& fileName, const QString& reason) {
    if (error)
        *error = fileName + QStringLiteral(": ") + reason;
    return false;
}

} // namespace

int openForReading(const QString& fileName, QString* error) {
    // Non-blocking, so that opening a named pipe returns at once; the type is then checked on what was
    // opened.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(error, fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    // fstat on the descriptor, not stat on the name, so the type checked is that of the file
    // actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(error, fileName, text("keine gewöhnliche Datei"));
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The non-blocking flag was cleared just above, so the caller's reads are ordinary blocking
    // reads.
    return fd;
}

std::optional<QByteArray> read(const QString& fileName, qint64 maxBytes, QString* error) {
    const int fd = openForReading(fileName, error);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    ::fstat(fd, &st);
    // A size above the limit is refused before anything is read; with maxBytes 1000, a 1001-byte
    // file fails here.
    if (st.st_size > maxBytes) {
        ::close(fd);
        fail(error, fileName, text("größer als %1 Bytes").arg(maxBytes));
        return std::nullopt;
    }
    // The size may change while it is read: never more than the limit is taken.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, fileName, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        // Checked before appending: with maxBytes 100000 and 90000 bytes held, a chunk of 65536
        // would make 155536 and ends the reading, so a file that grew after fstat is refused as
        // well.
        if (bytes.size() + n > maxBytes) {
            ::close(fd);
            fail(error, fileName, text("größer als %1 Bytes").arg(maxBytes));
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

std::optional<QByteArray> readBeside(const QString& fileName, const QString& suffix, qint64 maxBytes,
                                     QString* error, QString* found) {
    const QFileInfo info(fileName);
    const QString wanted = info.completeBaseName() + suffix;
    const QDir folder = info.absoluteDir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = entry;
            return read(folder.filePath(entry), maxBytes, error);
        }
    // No such file gives an empty array, not an empty optional, so the caller can tell a missing
    // file from an unreadable one.
    return QByteArray();
}

} // namespace RegularFile
