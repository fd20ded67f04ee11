/*
 * Replaces database files as one step that a crash cannot leave half done, using a marker file in
 * the settings folder and a ".restore-part" file beside each target. begin writes a "preparing"
 * marker, then createPart or copyToPart fill the parts. commit syncs the parts, switches the
 * marker to "replacing" and moves each part in through replaceOne, keeping the old file under its
 * kept-copy name; on failure it puts the kept copies back and abandons. recover, run at start,
 * drops the parts of a "preparing" marker and repeats replaceOne for each target of a "replacing"
 * one.
 */
#include "RestoreJournal.h"

#include "DatabaseFiles.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace RestoreJournal {

namespace {

QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

// The two words allowed on a marker's first line; readMarker ignores a file that starts with
// anything else.
const QByteArray Preparing = "preparing";
const QByteArray Replacing = "replacing";

bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

bool renameOver(const QString& from, const QString& to) {
    // std::rename replaces an existing destination in one step, so a crash leaves either the old
    // file or the new one under that name.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Makes the renames in a folder durable before the next step relies on them.
void syncFolder(const QString& file) {
    // The folder itself is fsynced, so its renames reach the disk; if the folder cannot be opened,
    // the sync is skipped silently.
    const int fd =
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void syncFile(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void removeJournals(const QString& databaseFile) {
    // The old database's rollback journal, WAL and shared-memory files go, so SQLite does not
    // apply them to the file that replaces it.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(databaseFile + QLatin1String(suffix));
}

// Written under a fixed name beside the marker and renamed over it, so a kill leaves the old marker or the
// new one and nothing that the next start would not remove.
bool writeMarker(const QString& settingsFolder, const QByteArray& state, const QStringList& targets,
                 QString* error) {
    // The state line comes first, then one absolute target path per line, each ending in a
    // newline.
    QByteArray text = state + '\n';
    for (const QString& t : targets)
        text += QFile::encodeName(QFileInfo(t).absoluteFilePath()) + '\n';
    const QString marker = markerFile(settingsFolder);
    QFile f(marker + QStringLiteral(".new"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        f.write(text) == text.size() && f.flush() && ::fsync(f.handle()) == 0) {
        f.close();
        if (renameOver(f.fileName(), marker)) {
            syncFolder(marker);
            return true;
        }
    }
    // A QFile error is reported when there is one; otherwise errno from the failed fsync or
    // rename.
    if (error)
        *error = marker + QStringLiteral(": ") +
                 (f.error() != QFileDevice::NoError ? f.errorString()
                                                    : QString::fromLocal8Bit(std::strerror(errno)));
    f.close();
    QFile::remove(f.fileName());
    return false;
}

struct Marker {
    QByteArray state;
    QStringList targets;
};

// The marker as written by writeMarker; a file of another shape is no marker of ours and is left alone.
std::optional<Marker> readMarker(const QString& settingsFolder) {
    // Anything that cannot be read as a regular file of at most 64 KiB counts as no marker.
    const std::optional<QByteArray> bytes = RegularFile::read(markerFile(settingsFolder), 64 * 1024);
    if (!bytes)
        return std::nullopt;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.size() < 2 || (lines[0] != Preparing && lines[0] != Replacing))
        return std::nullopt;
    Marker m{lines[0], {}};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The trailing newline leaves an empty last element after the split.
        if (lines[i].isEmpty())
            continue;
        const QString path = QFile::decodeName(lines[i]);
        // A single relative or uncleaned path makes the whole marker be ignored.
        if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
            return std::nullopt;
        m.targets << path;
    }
    if (m.targets.isEmpty())
        return std::nullopt;
    return m;
}

// Puts one prepared replacement in place, from whatever point an earlier try reached.
bool replaceOne(const QString& target) {
    const QString part = partName(target);
    const QString kept = DatabaseFiles::keptCopyName(target);
    // With no part left, the replacement is already done, or the target vanished and its kept copy
    // is moved back.
    if (!exists(part))
        return exists(target) || (exists(kept) && renameOver(kept, target)); // in place already, or lost
    // An existing kept copy means an earlier try already moved the old file aside, so it is not
    // overwritten.
    if (exists(target) && !exists(kept) && !renameOver(target, kept))
        return false;
    removeJournals(target);
    return renameOver(part, target);
}

} // namespace

QString partName(const QString& target) {
    return target + QStringLiteral(".restore-part");
}

QString markerFile(const QString& settingsFolder) {
    return QDir(settingsFolder).filePath(QStringLiteral("MX9.restore"));
}

bool createPart(const QString& target, QString* error) {
    QFile part(partName(target));
    // Removes any earlier part, because NewOnly fails when the file already exists.
    QFile::remove(part.fileName());
    if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    if (error)
        *error = part.fileName() + QStringLiteral(": ") + part.errorString();
    return false;
}

bool copyToPart(const QString& source, const QString& target, QString* error) {
    const auto fail = [error](const QFile& f) {
        if (error)
            *error = f.fileName() + QStringLiteral(": ") + f.errorString();
        return false;
    };
    if (!createPart(target, error))
        return false;
    QFile in(source);
    QFile out(partName(target));
    if (!in.open(QIODevice::ReadOnly))
        return fail(in);
    if (!out.open(QIODevice::WriteOnly))
        return fail(out);
    while (!in.atEnd()) {
        // Copies in 1 MiB chunks; an empty read before the end counts as a read error.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            return fail(in);
        if (out.write(chunk) != chunk.size())
            return fail(out);
    }
    // Only flushes here; commit fsyncs the part before it goes in.
    return out.flush() || fail(out);
}

bool begin(const QString& settingsFolder, const QStringList& targets, QString* error) {
    return writeMarker(settingsFolder, Preparing, targets, error);
}

bool commit(const QString& settingsFolder, const QStringList& targets, QString* error) {
    // Copies kept from an earlier restore make room; from the marker on, every step can be finished.
    for (const QString& t : targets) {
        // Old kept copies are deleted first, so any kept copy present in the "replacing" state
        // comes from this restore.
        QFile::remove(DatabaseFiles::keptCopyName(t));
        syncFile(partName(t));
    }
    if (!writeMarker(settingsFolder, Replacing, targets, error))
        return false;
    QStringList done;
    for (const QString& t : targets) {
        if (!replaceOne(t)) {
            // errno still holds the failed rename's error.
            if (error)
                *error = t + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            // The old files go back; the prepared ones go.
            for (const QString& d : std::as_const(done)) {
                const QString kept = DatabaseFiles::keptCopyName(d);
                if (exists(kept)) {
                    removeJournals(d);
                    renameOver(kept, d);
                }
            }
            const QString kept = DatabaseFiles::keptCopyName(t);
            // The failing target may already have been moved aside without its part arriving; in
            // that case the old file returns.
            if (!exists(t) && exists(kept))
                renameOver(kept, t);
            // Removes the parts that have not gone in, and the marker, so recover will not redo
            // this restore.
            abandon(settingsFolder, targets);
            return false;
        }
        done << t;
    }
    for (const QString& t : targets)
        syncFolder(t);
    // The marker goes only after every folder is synced; until then a crash means recover finishes
    // the job.
    QFile::remove(markerFile(settingsFolder));
    return true;
}

void abandon(const QString& settingsFolder, const QStringList& targets) {
    for (const QString& t : targets)
        QFile::remove(partName(t));
    QFile::remove(markerFile(settingsFolder));
}

QString recover(const QString& settingsFolder) {
    // A ".new" file left by a killed writeMarker is removed, since it never replaced the marker.
    QFile::remove(markerFile(settingsFolder) + QStringLiteral(".new"));
    const std::optional<Marker> marker = readMarker(settingsFolder);
    if (!marker)
        return {};
    if (marker->state == Preparing) {
        abandon(settingsFolder, marker->targets);
        return dmText("Eine unterbrochene Wiederherstellung wurde verworfen; die Datenbank ist unverändert.");
    }
    bool ok = true;
    // The call comes before && so every target is still tried after one fails.
    for (const QString& t : marker->targets)
        ok = replaceOne(t) && ok;
    for (const QString& t : marker->targets)
        syncFolder(t);
    // The marker stays, so the next start tries again.
    if (!ok)
        return dmText("Eine unterbrochene Wiederherstellung konnte nicht abgeschlossen werden: ") +
               marker->targets.join(QStringLiteral(", "));
    QFile::remove(markerFile(settingsFolder));
    return dmText("Eine unterbrochene Wiederherstellung wurde abgeschlossen.");
}

} // namespace RestoreJournal
