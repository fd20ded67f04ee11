/*
 * Holds the widget-free update rules. readNetworkUpdate reads MX9NWU.INI beside the program. Its
 * result drives hasUpdateFolder, networkUpdateOffered and onlineCheckWanted.
 * copyNetworkUpdateProgram checks the network folder and update program through descriptors opened
 * once, then copies the program into a private folder of the user and checks the copy before
 * handing back its path. parseUpdateAnswer and isBrowserAddress check what the online update
 * server returns.
 */
#include "ProgramUpdate.h"

#include "AppFolders.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramUpdate {

namespace {
const QString Section = QStringLiteral("UPDATE");
// Default for a missing PATH key, so a missing key and a literal "ERROR" are treated alike
// everywhere below.
const QString NoFolder = QStringLiteral("ERROR");
} // namespace

NetworkUpdate readNetworkUpdate(const QString& programFolder) {
    NetworkUpdate update;
    const QString file = QDir(programFolder).filePath(QStringLiteral("MX9NWU.INI"));
    // Without the file the result stays unconfigured, with an empty folder and lastVersion 0.
    if (!QFileInfo::exists(file))
        return update;
    const IniFile ini(file);
    update.configured = true;
    update.folder = ini.readString(Section, QStringLiteral("PATH"), NoFolder);
    update.lastVersion = ini.readInteger(Section, QStringLiteral("LASTVERSION"), 0);
    return update;
}

bool hasUpdateFolder(const NetworkUpdate& update) {
    return update.configured && !update.folder.isEmpty() && update.folder != NoFolder;
}

bool networkUpdateOffered(const NetworkUpdate& update, bool checkSwitch) {
    if (!checkSwitch || !hasUpdateFolder(update))
        return false;
    const QString file = QDir(update.folder).filePath(QStringLiteral("update.ini"));
    if (!QFileInfo::exists(file))
        return false;
    return IniFile(file).readInteger(Section, QStringLiteral("VERSION"), 0) > update.lastVersion;
}

// An unconfigured update also has an empty folder, so it leads to the online check. Any usable
// folder suppresses the check, even when that folder offers nothing.
bool onlineCheckWanted(const NetworkUpdate& update, bool checkSwitch) {
    return checkSwitch && (update.folder.isEmpty() || update.folder == NoFolder);
}

QString networkUpdateProgram() {
    return QStringLiteral("NWUpdate.exe");
}

QString localUpdateFolder() {
    return AppFolders::settingsFolder() + QStringLiteral("/NetworkUpdate");
}

namespace {

// The C library's message for errno, converted from the local 8-bit encoding.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when the scope ends.
class Descriptor {
public:
    // Owns at most one descriptor. Copying is deleted so that no two objects close the same
    // number.
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when the system reports a failure (a delayed write error).
    bool close() {
        // m_fd is cleared first so the destructor does not close the descriptor a second time.
        // Nothing open counts as success.
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Only the owner may change it: it belongs to root or to this user, and neither group nor others may write.
bool onlyOwnerWrites(const struct stat& st) {
    // Mode 0755 owned by root passes; 0775 or 0757 fails whatever the owner.
    return (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

PreparedUpdate refused(UpdateRefusal refusal, const QString& path, const QString& detail = {}) {
    return PreparedUpdate{refusal, path, detail};
}

// Partial writes are continued and EINTR is retried. A write of zero bytes ends the loop as a
// failure instead of spinning.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Copies the opened source into fd; the bytes copied, or -1 with errno (EFBIG when the source grew beyond
// the limit while it was read).
qint64 copyContent(int source, int target) {
    // The total is checked after every read, before the chunk is written. A source that grows past
    // maxProgramBytes after its size was checked therefore stops with EFBIG, and at most that many
    // bytes are written.
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return total;
        total += n;
        if (total > maxProgramBytes) {
            errno = EFBIG;
            return -1;
        }
        if (!writeAll(target, buffer, n))
            return -1;
    }
}

} // namespace

PreparedUpdate copyNetworkUpdateProgram(const QString& networkFolder, const QString& targetFolder) {
    const QString name = networkUpdateProgram();
    // Refused before any file system access.
    if (networkFolder.isEmpty() || networkFolder == NoFolder)
        return refused(UpdateRefusal::NoFolder, networkFolder);
    const QString sourcePath = QDir(networkFolder).filePath(name);

    // The folder, then the file in it, each checked on what was opened, so that nothing can be put in
    // between the check and the read.
    const Descriptor folder(
        ::open(QFile::encodeName(networkFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // O_DIRECTORY makes a path that is not a folder fail here as FolderMissing, with the system's
    // reason.
    if (folder.get() < 0)
        return refused(UpdateRefusal::FolderMissing, networkFolder, systemReason(errno));
    struct stat folderStat {};
    if (::fstat(folder.get(), &folderStat) != 0)
        return refused(UpdateRefusal::FolderMissing, networkFolder, systemReason(errno));
    // The folder is judged before the file, so a writable folder is refused even when the program
    // file itself passes.
    if (!onlyOwnerWrites(folderStat))
        return refused(UpdateRefusal::FolderWritable, networkFolder);

    const QByteArray fileName = QFile::encodeName(name);
    struct stat entry {};
    // AT_SYMLINK_NOFOLLOW examines the entry itself, so a symbolic link is not S_ISREG and is
    // refused as NotExecutable.
    if (::fstatat(folder.get(), fileName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? refused(UpdateRefusal::Missing, sourcePath)
                               : refused(UpdateRefusal::NotExecutable, sourcePath, systemReason(errno));
    // Pipes and devices are not even opened.
    if (!S_ISREG(entry.st_mode))
        return refused(UpdateRefusal::NotExecutable, sourcePath);
    // O_NOFOLLOW refuses a link put in after fstatat. O_NONBLOCK keeps the open from waiting on a
    // pipe put in meanwhile. The fstat of this descriptor is what decides.
    const Descriptor source(
        ::openat(folder.get(), fileName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (source.get() < 0)
        return errno == ENOENT ? refused(UpdateRefusal::Missing, sourcePath)
                               : refused(UpdateRefusal::NotExecutable, sourcePath, systemReason(errno));
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        return refused(UpdateRefusal::NotExecutable, sourcePath, systemReason(errno));
    // Any one execute bit is enough.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return refused(UpdateRefusal::NotExecutable, sourcePath);
    if (!onlyOwnerWrites(st))
        return refused(UpdateRefusal::FileWritable, sourcePath);
    // Checked on the opened file; copyContent enforces the same limit again while reading.
    if (st.st_size > maxProgramBytes)
        return refused(UpdateRefusal::TooLarge, sourcePath);

    // The user's own folder, reachable by nobody else.
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (!AppFolders::makePrivatePath(target) || !AppFolders::isPrivateFolder(target, true))
        return refused(UpdateRefusal::CopyFailed, target);
    const QString finalPath = target + u'/' + name;
    // A hidden name in the same folder keeps the final rename within one file system. mkostemp
    // replaces XXXXXX and creates the file exclusively.
    QByteArray temporary =
        QFile::encodeName(target + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    Descriptor copy(::mkostemp(temporary.data(), O_CLOEXEC));
    if (copy.get() < 0)
        return refused(UpdateRefusal::CopyFailed, finalPath, systemReason(errno));
    // Every failure after mkostemp removes the temporary file. errno is passed in because unlink
    // may change it.
    const auto fail = [&temporary, &finalPath](int error) {
        ::unlink(temporary.constData());
        return refused(UpdateRefusal::CopyFailed, finalPath, systemReason(error));
    };
    // The mode is set to 0700 before any content is written.
    if (::fchmod(copy.get(), S_IRWXU) != 0)
        return fail(errno);
    const qint64 copied = copyContent(source.get(), copy.get());
    if (copied < 0)
        return fail(errno);
    // close() is checked because a delayed write error can show up only there. It also releases
    // the descriptor so the destructor does not close it again.
    if (::fsync(copy.get()) != 0 || !copy.close())
        return fail(errno);
    // rename replaces a copy left from an earlier run in one step.
    if (::rename(temporary.constData(), QFile::encodeName(finalPath).constData()) != 0)
        return fail(errno);

    // The copy that is started: a regular file of this user that only the user can change, as written.
    const Descriptor check(
        ::open(QFile::encodeName(finalPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat copyStat {};
    // errno comes from whichever of open or fstat failed.
    if (check.get() < 0 || ::fstat(check.get(), &copyStat) != 0)
        return refused(UpdateRefusal::CopyFailed, finalPath, systemReason(errno));
    // The mode bits, including setuid, setgid and sticky, must be exactly 0700. The size must
    // match the bytes copied, and the folder must still be private.
    if (!S_ISREG(copyStat.st_mode) || copyStat.st_uid != ::geteuid() ||
        (copyStat.st_mode & 07777) != S_IRWXU || copyStat.st_size != copied ||
        !AppFolders::isPrivateFolder(target))
        return refused(UpdateRefusal::CopyFailed, finalPath);
    return PreparedUpdate{UpdateRefusal::None, finalPath, {}};
}

// The version must be a JSON number that is whole and within 0..2147483647. 1203.5, -1 and the
// string "1203" all give no value. Only "version" and "file" are read.
std::optional<UpdateOffer> parseUpdateAnswer(const QByteArray& answer, const QString& softwareName) {
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue member = doc.object().value(softwareName);
    if (!member.isObject())
        return std::nullopt;
    const QJsonObject entry = member.toObject();
    const QJsonValue version = entry.value(QStringLiteral("version"));
    const QJsonValue file = entry.value(QStringLiteral("file"));
    if (!version.isDouble() || !file.isString())
        return std::nullopt;
    const double v = version.toDouble();
    // The range is tested before the cast, so the int conversion is defined for every value that
    // gets that far.
    if (v < 0 || v > 2147483647.0 || v != static_cast<double>(static_cast<int>(v)))
        return std::nullopt;
    return UpdateOffer{static_cast<int>(v), file.toString()};
}

bool isBrowserAddress(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

} // namespace ProgramUpdate
