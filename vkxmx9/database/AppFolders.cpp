/*
 * Finds the folders the program uses: the data root (replaced by MX9_DATA_ROOT when set), the
 * settings folder below it, a cache folder only its owner may enter, and the folder holding the
 * program's files. makePrivatePath creates missing folders from the top down with owner-only
 * rights. isPrivateFolder checks that a folder belongs to the effective user and is closed to
 * group and others, and can close it. privateCacheFolder needs both, since an existing folder
 * keeps the rights it was found with.
 */
#include "AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace AppFolders {

QString publicDocumentsFolder() {
    QString root = qEnvironmentVariable("MX9_DATA_ROOT");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(root);
}

QString settingsFolder() {
    return publicDocumentsFolder() + QStringLiteral("/ValmorGmbH/MX9_Version3");
}

bool makePrivatePath(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // An existing folder is accepted as it is, its rights untouched.
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    // Parents are made first; at the root the parent equals the path itself, which ends the
    // recursion.
    if (parent != clean && !makePrivatePath(parent))
        return false;
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // If mkdir fails because another process made the folder meanwhile, the isDir check still
    // reports success.
    return QDir().mkdir(clean, ownerOnly) || QFileInfo(clean).isDir();
}

bool isPrivateFolder(const QString& path, bool repair) {
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a symbolic link is refused even when it points to a folder.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    // Repair keeps only the owner's bits: 0755 becomes 0700.
    return repair && ::chmod(name.constData(), st.st_mode & 0700) == 0;
}

QString privateCacheFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir::cleanPath(QDir(base).absolutePath()) + QStringLiteral("/VKXMX9");
    if (!makePrivatePath(folder) || !isPrivateFolder(folder, true))
        return {};
    return folder;
}

bool ensureSettingsFolder() {
    return makePrivatePath(settingsFolder());
}

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or without one): the link to the running executable.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString programFolder() {
    const QString exeFolder = executableFolder();
    const QString marker = QStringLiteral("/SET.INI");
    // A SET.INI beside the executable makes its folder the program folder; otherwise the data
    // folder at MX9_PROGRAM_DATA_RELDIR below it, if that holds one; otherwise the executable's
    // folder.
    if (QFileInfo(exeFolder + marker).isFile())
        return exeFolder;
    const QString installed = QDir::cleanPath(exeFolder + QStringLiteral("/" MX9_PROGRAM_DATA_RELDIR));
    if (QFileInfo(installed + marker).isFile())
        return installed;
    return exeFolder;
}

QString programFile(const QString& name) {
    return programFolder() + u'/' + name;
}

} // namespace AppFolders
