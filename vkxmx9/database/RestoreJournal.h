#pragma once

#include <QString>
#include <QStringList>

// A restore replaces database files (the main database, with a backup archive the DVX database too) as one
// step that survives a crash at any point. Each replacement is prepared beside its target under a fixed name
// (partName); a marker file in the settings folder names the targets while the restore is under way and says
// whether the replacements are still being prepared or already going in. A start after a crash finishes a
// restore that was going in and removes the prepared files of one that was not, before any database is
// opened: the files are then either all old or all new, never a mix and never missing.
namespace RestoreJournal {

// Where the replacement of a target is prepared.
QString partName(const QString& target);
// The marker file of a settings folder.
QString markerFile(const QString& settingsFolder);

// Marks that replacements for these targets are being prepared; to be called before the first is written.
bool begin(const QString& settingsFolder, const QStringList& targets, QString* error);
// Makes an empty, owner-only file for the replacement of a target (an older one is removed first).
bool createPart(const QString& target, QString* error);
// Prepares the replacement of a target as a copy of a file.
bool copyToPart(const QString& source, const QString& target, QString* error);

// Puts every prepared replacement in place of its target, the old file kept under
// DatabaseFiles::keptCopyName and the target's SQLite journals removed. A failure puts the old files back.
bool commit(const QString& settingsFolder, const QStringList& targets, QString* error);
// Removes the prepared replacements and the marker (the restore was declined or refused).
void abandon(const QString& settingsFolder, const QStringList& targets);

// Finishes or rolls back a restore that a crash interrupted. Returns what the user is to be told, empty when
// there was nothing to do.
QString recover(const QString& settingsFolder);

} // namespace RestoreJournal
