#include "ProgramUpdate.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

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
