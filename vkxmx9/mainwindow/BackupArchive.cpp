/*
 * Packs files into a 7z archive and unpacks chosen entries from one, both through libarchive,
 * moving data in 64 KiB chunks. write adds up the source sizes for progress and builds the archive
 * in a temporary file beside the target. It renames that file over the target only once every
 * entry is written and the archive has closed. extract first screens the 7z headers with
 * checkSevenZipHeaders against a byte budget derived from the archive's size, then lets libarchive
 * read the same open descriptor. Each wanted entry is streamed into its file and its bytes are
 * charged against that budget. Every failure goes through fail, which fills the optional error
 * text and returns false.
 */
#include "BackupArchive.h"

#include "SevenZipCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace BackupArchive {

namespace {

// These deleters let unique_ptr free the libarchive handles on every early return.
struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Returns false so that call sites can write "return fail(...)"; a null error pointer only drops
// the text.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// The fallback text covers a handle that reports no message.
QString archiveError(archive* a) {
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("archive error");
}

// 65536 bytes is used as the read size for source files, the block size given to
// archive_read_open_fd and the extract buffer.
constexpr qint64 ChunkSize = 1 << 16;

// Database files pack into 7z at a modest ratio (measured data is stored compressed already); an archive whose
// entries would unpack to far more than this is built to fill the disk, not a backup.
constexpr qint64 MaxPackingRatio = 200;
// 64 MiB. It lets small archives still hold a database, since the ratio term alone is tiny for
// them.
constexpr qint64 UnpackAllowance = qint64(64) << 20;

} // namespace

QString proposedFileName(const QDateTime& when) {
    return QStringLiteral("MX9_") + when.toString(QStringLiteral("yyyy_MM_dd_hh_mm")) +
           QStringLiteral(".zdvx");
}

// The extension is upper-cased, so "mx9" and "Mx9" both give LegacyMX9. Only the part after the
// last dot counts, so "x.tar.zdvx" is an Archive, and a name without a dot is Other.
Kind kindOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == QLatin1String("MX9"))
        return Kind::LegacyMX9;
    if (suffix == QLatin1String("MXK"))
        return Kind::CopyMXK;
    if (suffix == QLatin1String("ZDVX"))
        return Kind::Archive;
    return Kind::Other;
}

bool write(const QString& target, const QList<Entry>& entries,
           const std::function<void(qint64, qint64)>& progress, QString* error) {
    // All sources are checked before anything is created, so a missing file fails with nothing
    // left on disk.
    qint64 total = 0;
    for (const Entry& e : entries) {
        const QFileInfo info(e.file);
        if (!info.isFile())
            return fail(error, e.file + QStringLiteral(": ") + QStringLiteral("file not found"));
        total += info.size();
    }
    // Written under a name of its own beside the target, which it replaces only when complete.
    QTemporaryFile part(target + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return fail(error, target + QStringLiteral(": ") + part.errorString());
    // The name is kept and the file is closed so that libarchive can open it by path. The
    // QTemporaryFile object still deletes the file when it goes out of scope, which removes a
    // partial archive on every failure return below.
    const QString tmp = part.fileName();
    part.close();

    std::unique_ptr<archive, WriteDeleter> a(archive_write_new());
    if (archive_write_set_format_7zip(a.get()) != ARCHIVE_OK ||
        archive_write_open_filename(a.get(), QFile::encodeName(tmp).constData()) != ARCHIVE_OK) {
        return fail(error, target + QStringLiteral(": ") + archiveError(a.get()));
    }
    qint64 done = 0;
    // The first call reports zero done, so the caller sees the total before the first chunk.
    if (progress)
        progress(done, total);
    // Failures are recorded rather than returned at once, so that archive_write_close still runs
    // on the handle.
    bool ok = true;
    QString problem;
    for (const Entry& e : entries) {
        QFile in(e.file);
        if (!in.open(QIODevice::ReadOnly)) {
            ok = false;
            problem = e.file + QStringLiteral(": ") + in.errorString();
            break;
        }
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        const QByteArray name = e.name.toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), name.constData());
        archive_entry_set_size(entry.get(), in.size());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // Entries get owner-only read/write permission and the source file's modification time in
        // whole seconds.
        archive_entry_set_perm(entry.get(), 0600);
        archive_entry_set_mtime(entry.get(), QFileInfo(e.file).lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) {
            ok = false;
            problem = archiveError(a.get());
            break;
        }
        while (ok && !in.atEnd()) {
            const QByteArray chunk = in.read(ChunkSize);
            // An empty read counts as a failure only when the device reports an error.
            if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
                ok = false;
                problem = e.file + QStringLiteral(": ") + in.errorString();
            } else if (archive_write_data(a.get(), chunk.constData(), static_cast<size_t>(chunk.size())) !=
                       chunk.size()) {
                ok = false;
                problem = archiveError(a.get());
            } else {
                done += chunk.size();
                if (progress)
                    progress(done, total);
            }
        }
        if (!ok)
            break;
    }
    // The close always runs. Its error replaces the problem only when nothing failed earlier, so
    // the first cause is the one reported.
    if (archive_write_close(a.get()) != ARCHIVE_OK && ok) {
        ok = false;
        problem = archiveError(a.get());
    }
    // Freeing the handle here releases the temporary file before it is renamed or deleted.
    a.reset();
    if (!ok)
        return fail(error, problem);
    // rename(2) replaces an existing target in one step.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(error, target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    // After the rename the temporary path no longer exists, so auto-removal is switched off.
    part.setAutoRemove(false);
    return true;
}

bool extract(const QString& archivePath, const QList<Entry>& wanted, QString* error) {
    QFile file(archivePath);
    // The file is opened unbuffered because the header check reads through this QFile and
    // libarchive then reads the same descriptor through file.handle().
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(error, archivePath + QStringLiteral(": ") + file.errorString());
    // What all wanted entries together may unpack to, by the archive's size; checked against each entry's
    // stated size before it is written and against the bytes as they come, since the stated size can lie.
    qint64 budget = file.size() * MaxPackingRatio + UnpackAllowance;
    // The library allocates what the headers announce before it reads what they describe: they are checked
    // first, and the library then reads the same open file.
    const QString refused = checkSevenZipHeaders(file, budget);
    // A refusal from the header check ends the call before libarchive parses the file.
    if (!refused.isEmpty())
        return fail(error, archivePath + QStringLiteral(": ") + refused);
    std::unique_ptr<archive, ReadDeleter> a(archive_read_new());
    archive_read_support_format_7zip(a.get());
    // ChunkSize is libarchive's read block size.
    if (archive_read_open_fd(a.get(), file.handle(), ChunkSize) != ARCHIVE_OK)
        return fail(error, archivePath + QStringLiteral(": ") + archiveError(a.get()));
    // Both overflow cases, a stated size too large and too many bytes arriving, share this one
    // message.
    const auto tooLarge = [&](const QString& name) {
        return fail(error, name + QStringLiteral(": ") +
                               QStringLiteral("entry larger than a database in an archive of this size can be"));
    };
    // Maps each entry name written to its byte count. It is used to reject repeats and afterwards
    // to check that each wanted entry is present and non-empty.
    QHash<QString, qint64> written;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        // ARCHIVE_WARN still yields a usable header; any other result is fatal.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return fail(error, archivePath + QStringLiteral(": ") + archiveError(a.get()));
        // Falls back to the local 8-bit name when the library gives no UTF-8 form.
        const char* raw = archive_entry_pathname_utf8(entry);
        const QString name =
            raw ? QString::fromUtf8(raw) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        const Entry* target = nullptr;
        // The loop does not stop at the first match, so if wanted lists a name twice, the later
        // Entry's file receives the data.
        for (const Entry& w : wanted)
            if (w.name == name)
                target = &w;
        // The data of an unwanted entry is passed over by the next archive_read_next_header.
        if (!target)
            continue;
        if (written.contains(name))
            return fail(error, name + QStringLiteral(": ") + QStringLiteral("entry repeated"));
        if (archive_entry_filetype(entry) != AE_IFREG)
            return fail(error, name + QStringLiteral(": ") + QStringLiteral("not a file"));
        // A size of -1 means none was stated. Then only the running budget limits the entry, and
        // the disk-space check is skipped because it needs stated > 0.
        const qint64 stated = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        if (stated > budget)
            return tooLarge(name);
        const qint64 free = QStorageInfo(QFileInfo(target->file).absolutePath()).bytesAvailable();
        // A negative free value means the storage information was unavailable, and the check is
        // skipped.
        if (stated > 0 && free >= 0 && stated > free)
            return fail(error, target->file + QStringLiteral(": ") + QStringLiteral("not enough disk space"));
        QFile out(target->file);
        // Truncate drops any old contents before data arrives. A failure after this point leaves
        // partial data.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(error, target->file + QStringLiteral(": ") + out.errorString());
        qint64 size = 0;
        QByteArray buffer(ChunkSize, Qt::Uninitialized);
        for (;;) {
            const la_ssize_t n =
                archive_read_data(a.get(), buffer.data(), static_cast<size_t>(buffer.size()));
            if (n < 0)
                return fail(error, name + QStringLiteral(": ") + archiveError(a.get()));
            if (n == 0)
                break;
            // The budget is shared by all entries. For a 1 MiB archive it starts at 1048576 × 200
            // + 67108864 = 276824064 bytes, and each chunk reduces it. A chunk larger than what
            // remains, or one that pushes an entry past its stated size, stops the entry.
            if (n > budget || (stated >= 0 && size + n > stated))
                return tooLarge(name);
            budget -= n;
            if (out.write(buffer.constData(), n) != n)
                return fail(error, target->file + QStringLiteral(": ") + out.errorString());
            size += n;
        }
        if (!out.flush())
            return fail(error, target->file + QStringLiteral(": ") + out.errorString());
        written.insert(name, size);
    }
    // Checks run in wanted order after the whole archive has been read, so the first missing or
    // empty name is the one reported.
    for (const Entry& w : wanted) {
        if (!written.contains(w.name))
            return fail(error, w.name + QStringLiteral(": ") + QStringLiteral("entry missing"));
        if (written.value(w.name) == 0)
            return fail(error, w.name + QStringLiteral(": ") + QStringLiteral("entry empty"));
    }
    return true;
}

} // namespace BackupArchive
