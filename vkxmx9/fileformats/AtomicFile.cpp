#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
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
    QSaveFile f(fileName);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = failureText(fileName, f.errorString());
    f.cancelWriting();
    return false;
}

Replacement::Replacement(const QString& target, const QString& suffix) : m_target(target), m_suffix(suffix) {}

Replacement::~Replacement() {
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool Replacement::create(QString* error) {
    const QFileInfo info(m_target);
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
