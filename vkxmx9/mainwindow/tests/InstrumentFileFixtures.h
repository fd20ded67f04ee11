#pragma once
// Instrument files written by python3 (tests/make_instrument_file.py), independently of the program's reader.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <string>

namespace instrumenttest {

// Writes the file the recipe describes to path; the empty text on success, else what went wrong.
inline QString makeFile(const QString& path, const QJsonObject& recipe) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MX9_INSTRUMENT_FILE_SCRIPT), path,
             QString::fromUtf8(QJsonDocument(recipe).toJson(QJsonDocument::Compact))});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError()) + QStringLiteral("python3 failed");
    return {};
}

// Writes bytes to a file (images handed to the script).
inline bool writeBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

} // namespace instrumenttest
