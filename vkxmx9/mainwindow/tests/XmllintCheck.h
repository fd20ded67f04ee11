#pragma once

#include <QProcess>
#include <QString>

#include <utility>

// xmllint's verdict on a file (well-formed XML in its declared encoding): its exit code and what it said.
inline std::pair<int, QString> xmllintVerdict(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("xmllint did not finish")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}
