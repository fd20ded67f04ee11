#pragma once

#include <QString>
#include <QStringList>

// The program's diagnostic log: a plain-text file that receives every diagnostic message while it is switched
// on. Off by default; the first command-line argument "DEBUG1" (any case) switches it on.
namespace DiagnosticLog {

// File name of the log in the program folder.
inline const QString FileName = QStringLiteral("LogFile.csl");
// Size in KiB above which the log starts a new file (the previous one is kept as LogFile.csl.1).
constexpr qint64 MaxSizeKiB = 8192;

// True when the arguments (program name first, as QCoreApplication::arguments()) switch the log on.
bool isRequested(const QStringList& arguments);

// Starts writing diagnostic messages to <folder>/LogFile.csl. False when the file cannot be opened.
bool start(const QString& folder);
// Stops writing; messages go to the standard error output again.
void stop();
bool isActive();
QString filePath();

} // namespace DiagnosticLog
