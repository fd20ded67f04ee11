#pragma once

#include <QByteArray>
#include <QString>

// Files the program writes over are written beside their target under a name of their own and put in its
// place in one step (a rename) only when they are complete and on disk: a full disk, a failure or a crash on
// the way leaves the old file as it was, never an empty or half-written one.
namespace AtomicFile {

// Writes bytes as the whole new content of a file. False with *error (the file and the system's reason, for
// example that the disk is full); the old file is then untouched. A file written over keeps its permissions,
// a new one gets those the user's file-creation mask leaves.
bool write(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);

// A replacement built by other means (an SQLite file, a PDF): it is made at path(), beside the target, and
// put in place by commit(). Without a commit it is removed when the object ends. A suffix ends the
// replacement's own name, for libraries that choose what they write by the file's ending.
class Replacement {
public:
    explicit Replacement(const QString& target, const QString& suffix = {});
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // False with *error when no file could be made beside the target (the folder is missing or not
    // writable) or the target may not be written; path() is then empty. A link as target is followed.
    bool create(QString* error = nullptr);
    QString path() const { return m_path; }
    QString target() const { return m_target; }
    // A new target gets the permissions the user's file-creation mask leaves, as any file the user makes
    // (without this call only its owner may read it).
    void useCreationMask() { m_creationMask = true; }
    // Puts the replacement in place of the target (which it replaces in one step, an existing one as well);
    // an existing target's permissions stay.
    bool commit(QString* error = nullptr);

private:
    QString m_target;
    QString m_suffix;
    QString m_path;
    bool m_creationMask = false;
};

// The text of a failed write for the user: the file and the reason.
QString failureText(const QString& fileName, const QString& reason);

// Why writing into a file fails now, for libraries that do not say why their writes failed: the system's
// reason (the disk is full, the file may not grow) for a write beyond the file's end, which is taken back;
// empty when such a write succeeds.
QString reasonWritesFail(const QString& path);

} // namespace AtomicFile
