#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// The backup archive (".zdvx"): a 7z archive holding the DVX database file as "MX9_DVX.mxk" and the main
// database file as "MX9.mxk", in that order and without folders. Written and read with libarchive.
namespace BackupArchive {

inline const QString DvxEntry = QStringLiteral("MX9_DVX.mxk");
inline const QString MainEntry = QStringLiteral("MX9.mxk");

// "MX9_yyyy_MM_dd_hh_mm.zdvx" for a local date and time.
QString proposedFileName(const QDateTime& when);

// The kinds of file a restore accepts, by the upper-cased extension.
enum class Kind { LegacyMX9, CopyMXK, Archive, Other };
Kind kindOf(const QString& fileName);

struct Entry {
    QString name; // entry name in the archive
    QString file; // file on disk
};

// Writes the files as entries, in the given order, into a new 7z archive at target. The archive is made
// beside the target and takes its place only when complete, so an existing file stays untouched on failure.
// progress(done, total) reports bytes read from the files. False with *error on failure.
bool write(const QString& target, const QList<Entry>& entries,
           const std::function<void(qint64 done, qint64 total)>& progress = {}, QString* error = nullptr);

// Extracts the entries of these names (compared exactly) from a 7z archive into the given files, which are
// written anew. Every wanted entry must be present once, as a regular file and not empty; other entries are
// skipped. The entries are streamed to disk; together they may not unpack to more than 200 times the archive's
// size plus 64 MiB, nor an entry to more than its stated size or the free disk space: an entry that states
// more is refused before anything of it is written, one that brings more is cut off and refused. False with
// *error when the archive cannot be read or an entry is missing, empty, repeated or too large; the output
// files may then hold partial data and are the caller's to remove.
bool extract(const QString& archive, const QList<Entry>& wanted, QString* error = nullptr);

} // namespace BackupArchive
