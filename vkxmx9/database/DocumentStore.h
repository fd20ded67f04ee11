#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// Documents are held in memory and in one blob; larger files are not stored.
inline constexpr qint64 MaxDocumentSize = qint64(256) * 1024 * 1024;

// Documents stored in table Documents. A stored document is a file: its name and its bytes, kept in the
// Document blob in a small format of our own. Blobs in any other form (embedded objects written by older
// program versions) are kept untouched and reported as not openable.
struct StoredDocument {
    enum class Kind { Empty, File, Legacy };
    Kind kind = Kind::Empty;
    QString fileName;
    QByteArray content;

    static StoredDocument fromBlob(const QByteArray& blob);
    // The kind, the file name and the size of the content of a stored blob, without copying the content
    // (for the list of documents).
    static StoredDocument describe(const QByteArray& blob, qsizetype* contentSize);
    static QByteArray toBlob(const QString& fileName, const QByteArray& content);
};

// The editable fields of one Documents row.
struct DocumentRow {
    qlonglong id = 0;
    QString description;
    QString info;
    QByteArray document; // the blob as stored

    // Reads the row with this ID; failures and a missing row throw DatabaseError.
    static DocumentRow load(const QSqlDatabase& db, qlonglong id);
    // Writes Description and Info only.
    void saveTexts(const QSqlDatabase& db) const;
    // Writes Document only.
    void saveDocument(const QSqlDatabase& db) const;
    // Appends a row for the measurement with key incNo from description, info and document; returns its ID.
    // Failures throw DatabaseError.
    qlonglong insert(const QSqlDatabase& db, qlonglong incNo);
    // Deletes the row with this ID; failures throw DatabaseError.
    static void remove(const QSqlDatabase& db, qlonglong id);
};

namespace DocumentFiles {

// Writes the document into a new private folder below this process's own temporary folder (mode 0700, file
// mode 0600, never executable) under its file name, for the desktop's opener. Returns the file's path; an
// empty text and *error on failure.
QString writePrivateCopy(const StoredDocument& doc, QString* error);

// True when the document is of a kind that is handed to the desktop's opener: PDF, a picture, an office
// document, plain text or a mail. The kind is the MIME type the desktop sees (by the file name, by the
// content where the name tells nothing); content that shows a more specific type than the generic ones (text,
// binary data, a ZIP or compound container) must be of an allowed kind too, so a program never passes under a
// document's name. *mimeType receives the type the decision was made on.
bool isOpenableType(const QString& fileName, const QByteArray& content, QString* mimeType = nullptr);

// Why a file is not taken as a document.
enum class ReadRefusal { None, NotAFile, TooLarge, Unreadable, NotOpenable };
// Reads a file to be stored as a document: a regular file of at most MaxDocumentSize bytes, of a kind that
// isOpenableType accepts. On refusal the document is empty, *refusal says why and *detail holds the error
// text or the MIME type the decision was made on.
StoredDocument readFile(const QString& path, ReadRefusal* refusal, QString* detail = nullptr);

} // namespace DocumentFiles
