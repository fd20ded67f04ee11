/*
 * Small helpers over Qt and POSIX calls: an upper-case MD5 digest of text, a network reachability
 * probe, the program version, a folder lookup and the cache path and checks for a downloaded file.
 * CachedFilePath names the file by MD5HexOfText, and IsCachedInTemp checks the file at that same
 * path.
 */
#include "DvxSharedRoutines.h"

#include "AppFolders.h"
#include "DisplayText.h"
#include "ProgramVersion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkInformation>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

QString MD5HexOfText(const QString& text) {
    // toHex gives 32 lower-case digits for the 16 digest bytes; toUpper makes them upper case.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

bool IsInternetConnected() {
    // Without a backend for the system's network state nothing is known, which counts as connected: the
    // request itself then tells.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QString GetOwnFileVersion() {
    return ProgramVersion::fileVersion(ProgramVersion::programVersion());
}

QString GetKnownFolderPath(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::PublicDocuments:
        return AppFolders::publicDocumentsFolder();
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString CachedFilePath(const QString& text) {
    const QString folder = AppFolders::privateCacheFolder();
    return folder.isEmpty() ? QString() : folder + u'/' + MD5HexOfText(text) + QStringLiteral(".bin");
}

bool IsCachedInTemp(const QString& text) {
    // Larger than the web client takes: not one of its downloads.
    constexpr qint64 largestDownload = qint64(64) << 20;
    const QString path = CachedFilePath(text);
    struct stat st {};
    // lstat reports a symbolic link as the link itself, so a link fails S_ISREG below instead of
    // being followed to its target.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // 022 selects the group and other write bits: mode 0600 or 0644 passes, 0664 or 0666 fails.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0 && st.st_size > 0 &&
           st.st_size <= largestDownload;
}

QString DateTimeToStr(const QDateTime& time) {
    return DisplayText::dateTime(time);
}
