#include "DvxSharedRoutines.h"

#include "AppFolders.h"
#include "DisplayText.h"
#include "ProgramVersion.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkInformation>
#include <QRegularExpression>

QString MD5HexOfText(const QString& text) {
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
    return {};
}

QString TempFolderPath() {
    return QDir::tempPath();
}

bool IsCachedInTemp(const QString& text) {
    return QFileInfo::exists(TempFolderPath() + u'/' + MD5HexOfText(text) + QStringLiteral(".bin"));
}

QString DateTimeToStr(const QDateTime& time) {
    return DisplayText::dateTime(time);
}
