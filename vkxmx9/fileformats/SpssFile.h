#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// SPSS data files (".sav", also compressed ".zsav") through ReadStat. The export's writer is
// ExportWriters::sav.
namespace SpssFile {

// The variables' names, then one record per case: numbers with a decimal comma, the SPSS date formats as
// dates "dd.MM.yyyy" (and date-times with their time), system- and user-missing values empty. Empty with
// *error when the file is damaged, of another kind or makes more cells than an address source may.
std::optional<QList<QStringList>> read(const QByteArray& bytes, const QString& fileName, QString* error,
                                       qint64 maxRecords = -1);

} // namespace SpssFile
