#include "ProgramUpdate.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#ifndef MX9_VERSION_MAJOR
#define MX9_VERSION_MAJOR 0
#define MX9_VERSION_MINOR 0
#define MX9_VERSION_RELEASE 0
#define MX9_VERSION_BUILD 0
#endif
#ifndef MX9_VERSION_FLAGS
#define MX9_VERSION_FLAGS 0
#endif

namespace ProgramUpdate {

namespace {
const QString Section = QStringLiteral("UPDATE");
const QString NoFolder = QStringLiteral("ERROR");
} // namespace

NetworkUpdate readNetworkUpdate(const QString& programFolder) {
    NetworkUpdate update;
    const QString file = QDir(programFolder).filePath(QStringLiteral("MX9NWU.INI"));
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

bool onlineCheckWanted(const NetworkUpdate& update, bool checkSwitch) {
    return checkSwitch && (update.folder.isEmpty() || update.folder == NoFolder);
}

QString networkUpdateProgram() {
    return QStringLiteral("NWUpdate.exe");
}

Version programVersion() {
    return {MX9_VERSION_MAJOR, MX9_VERSION_MINOR, MX9_VERSION_RELEASE, MX9_VERSION_BUILD, MX9_VERSION_FLAGS};
}

QString versionText(const Version& version) {
    QString text = QStringLiteral("%1.%2.%3.%4")
                       .arg(version.major)
                       .arg(version.minor)
                       .arg(version.release)
                       .arg(version.build);
    const struct {
        unsigned flag;
        const char* suffix;
    } suffixes[] = {{1, " debug"}, {2, " beta"}, {8, " private"}, {32, " special"}};
    for (const auto& s : suffixes)
        if (version.flags & s.flag)
            text += QLatin1String(s.suffix);
    return text;
}

std::optional<int> versionNumber(const Version& version) {
    for (const int part : {version.minor, version.release, version.build})
        if (part < 0 || part > 99)
            return std::nullopt;
    if (version.major < 0 || version.major > 2000)
        return std::nullopt;
    return ((version.major * 100 + version.minor) * 100 + version.release) * 100 + version.build;
}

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
    if (v < 0 || v > 2147483647.0 || v != static_cast<double>(static_cast<int>(v)))
        return std::nullopt;
    return UpdateOffer{static_cast<int>(v), file.toString()};
}

bool isBrowserAddress(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty() && url.userInfo().isEmpty();
}

} // namespace ProgramUpdate
