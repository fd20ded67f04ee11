#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The process's file-creation mask, read without changing it (umask() would change it for every thread).
mode_t creationMask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
    return 022;
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool syncPath(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString failureText(const QString& fileName, const QString& reason) {
    return fileName + QStringLiteral(": ") + reason;
}

bool write(const QString& fileName, const QByteArray& bytes, QString* error) {
    Replacement replacement(fileName);
    if (!replacement.create(error))
        return false;
    const QByteArray path = QFile::encodeName(replacement.path());
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    replacement.useCreationMask();
    bool ok = fd >= 0 && writeAll(fd, bytes.constData(), bytes.size());
    if (!ok && error)
        *error = failureText(fileName, systemError());
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        if (error)
            *error = failureText(fileName, systemError());
    }
    return ok && replacement.commit(error);
}

QString reasonWritesFail(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    struct stat st {};
    QString reason;
    if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        reason = systemError();
    } else {
        // A megabyte in blocks: a disk without room refuses the first.
        static const QByteArray block(64 << 10, '\0');
        for (int i = 0; i < 16 && reason.isEmpty(); ++i)
            if (!writeAll(fd, block.constData(), block.size()))
                reason = systemError();
        if (::ftruncate(fd, st.st_size) != 0 && reason.isEmpty())
            reason = systemError();
    }
    ::close(fd);
    return reason;
}

Replacement::Replacement(const QString& target, const QString& suffix) : m_target(target), m_suffix(suffix) {
    // A link is followed: the file it names is replaced, the link stays.
    QFileInfo info(target);
    for (int depth = 0; info.isSymLink() && depth < 40; ++depth)
        info.setFile(info.symLinkTarget());
    if (!info.isSymLink())
        m_target = info.filePath();
}

Replacement::~Replacement() {
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool Replacement::create(QString* error) {
    const QFileInfo info(m_target);
    // A file its owner protected against writing is not replaced either.
    if (info.exists() && !info.isWritable()) {
        if (error)
            *error = failureText(m_target, QString::fromLocal8Bit(std::strerror(EACCES)));
        return false;
    }
    QTemporaryFile part(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX") + (m_suffix.isEmpty() ? QString() : u'.' + m_suffix));
    part.setAutoRemove(false);
    if (!part.open()) {
        if (error)
            *error = failureText(m_target, part.errorString());
        return false;
    }
    m_path = part.fileName();
    return true;
}

bool Replacement::commit(QString* error) {
    // The target's permissions stay (a file only its owner may read stays so), changed only where they
    // differ: a file that holds secrets is never seen with another mode first.
    struct stat target {};
    struct stat part {};
    const bool exists = ::stat(QFile::encodeName(m_target).constData(), &target) == 0 && S_ISREG(target.st_mode);
    const mode_t wanted = exists ? target.st_mode & 07777 : 0666 & ~creationMask();
    if ((exists || m_creationMask) &&
        (::stat(QFile::encodeName(m_path).constData(), &part) != 0 ||
         ((part.st_mode & 07777) != wanted && ::chmod(QFile::encodeName(m_path).constData(), wanted) != 0))) {
        if (error)
            *error = failureText(m_target, systemError());
        return false;
    }
    // On disk before it takes the target's place, so that not even a power cut leaves a half file there.
    if (!syncPath(m_path, O_RDONLY) ||
        std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0) {
        if (error)
            *error = failureText(m_target, systemError());
        return false;
    }
    m_path.clear();
    syncPath(QFileInfo(m_target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace AtomicFile
