#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Files named by the user are read only when they are regular files, and only up to the size their kind can
// have: a link to /dev/zero or a named pipe neither fills the memory nor blocks the program.
namespace RegularFile {

// The whole content of a regular file of at most maxBytes bytes; empty with *error (file name and reason)
// when the file cannot be opened, is no regular file or is larger. Opening never waits on a pipe or device.
std::optional<QByteArray> read(const QString& fileName, qint64 maxBytes, QString* error = nullptr);

// The file a format keeps beside fileName under the same base name with another suffix (".cpg", ".blb"),
// found in its folder whatever the case of its name (*found: its name), read as read() reads; empty where
// there is none, and an empty optional with *error where it is there but cannot be read.
std::optional<QByteArray> readBeside(const QString& fileName, const QString& suffix, qint64 maxBytes,
                                     QString* error = nullptr, QString* found = nullptr);

// Opens a regular file for reading; -1 with *error otherwise. The descriptor is the caller's to close.
int openForReading(const QString& fileName, QString* error = nullptr);

} // namespace RegularFile
