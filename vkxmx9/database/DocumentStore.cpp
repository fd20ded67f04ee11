/*
 * Stores documents in the Documents table and prepares them for the desktop's opener.
 * StoredDocument packs a file name and its bytes into one blob and unpacks it again. Blobs without
 * the header come out as Legacy, and empty blobs as Empty. DocumentRow reads and writes single
 * rows with prepared statements and throws DatabaseError on any failure. DocumentFiles reads a
 * file from disk with size and type checks before it is stored, and writes a stored document to a
 * per-process temporary folder for opening. Both paths use isOpenableType, which checks the type
 * given by the name against the type given by the content.
 */
#include "DocumentStore.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtEndian>

#include <memory>

namespace {

// Blob layout: magic (8 bytes), name length (32-bit little-endian), UTF-8 name, file bytes.
const QByteArray Magic("MX9DOC\x01\x00", 8);
// Bounds the length field that describe() trusts, so a damaged blob cannot claim a name larger
// than this.
constexpr quint32 MaxNameBytes = 4096;

QString sqlError(const QSqlQuery& q) {
    return QStringLiteral("Documents: ") + q.lastError().text().trimmed();
}

// A file name safe to create in our folder: the last path component, without control characters.
QString safeFileName(const QString& name) {
    QString base = name;
    // Backslashes are unified with slashes first, so Windows-style and POSIX paths are both cut
    // down to their last component.
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    QString clean;
    for (const QChar c : base)
        if (c.unicode() >= 0x20 && c != QChar(0x7F))
            clean += c;
    clean = clean.trimmed();
    // Example: "C:\\docs\\" leaves an empty last component, so the fixed name is used; "." and
    // ".." are replaced because they would name a folder.
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("Dokument");
    // Caps the name at 200 UTF-16 units, which keeps its UTF-8 form well below MaxNameBytes.
    return clean.left(200);
}

} // namespace

StoredDocument StoredDocument::describe(const QByteArray& blob, qsizetype* contentSize) {
    StoredDocument doc;
    *contentSize = blob.size();
    if (blob.isEmpty())
        return doc;
    // Any non-empty blob is Legacy unless the complete header checks below pass.
    doc.kind = Kind::Legacy;
    if (!blob.startsWith(Magic) || blob.size() < Magic.size() + 4)
        return doc;
    const quint32 nameLength = qFromLittleEndian<quint32>(blob.constData() + Magic.size());
    const qsizetype nameStart = Magic.size() + 4;
    // The first check in the condition guarantees at least nameStart bytes, so the subtraction
    // cannot go negative. Example: a 117-byte blob with length 5 leaves 105 bytes after the
    // header; the name is 5 bytes and the content 100.
    if (nameLength > MaxNameBytes || nameLength > static_cast<quint32>(blob.size() - nameStart))
        return doc;
    doc.kind = Kind::File;
    doc.fileName = QString::fromUtf8(blob.constData() + nameStart, nameLength);
    *contentSize = blob.size() - nameStart - nameLength;
    return doc;
}

StoredDocument StoredDocument::fromBlob(const QByteArray& blob) {
    qsizetype size = 0;
    StoredDocument doc = describe(blob, &size);
    if (doc.kind == Kind::File)
        doc.content = blob.right(size);
    return doc;
}

QByteArray StoredDocument::toBlob(const QString& fileName, const QByteArray& content) {
    QByteArray name = fileName.toUtf8();
    if (name.size() > static_cast<qsizetype>(MaxNameBytes))
        name = safeFileName(fileName).toUtf8().left(MaxNameBytes);
    QByteArray blob = Magic;
    char len[4];
    qToLittleEndian<quint32>(static_cast<quint32>(name.size()), len);
    blob.append(len, 4);
    blob += name;
    blob += content;
    return blob;
}

DocumentRow DocumentRow::load(const QSqlDatabase& db, qlonglong id) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Description, Info, Document FROM Documents WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q));
    if (!q.next())
        throw DatabaseError(QStringLiteral("Documents: ID %1").arg(id));
    DocumentRow row;
    row.id = id;
    row.description = q.value(0).toString();
    row.info = q.value(1).toString();
    row.document = q.value(2).toByteArray();
    return row;
}

void DocumentRow::saveTexts(const QSqlDatabase& db) const {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE Documents SET Description = ?, Info = ? WHERE ID = ?"));
    q.addBindValue(description);
    q.addBindValue(info);
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q));
}

void DocumentRow::saveDocument(const QSqlDatabase& db) const {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE Documents SET Document = ? WHERE ID = ?"));
    q.addBindValue(document);
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q));
}

qlonglong DocumentRow::insert(const QSqlDatabase& db, qlonglong incNo) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO Documents (IncNo, Description, Info, Document) VALUES (?, ?, ?, ?)"));
    q.addBindValue(incNo);
    q.addBindValue(description);
    q.addBindValue(info);
    q.addBindValue(document);
    if (!q.exec())
        throw DatabaseError(sqlError(q));
    // The new row's ID is also kept in this row, so later saveTexts or saveDocument calls update
    // the inserted row.
    id = q.lastInsertId().toLongLong();
    return id;
}

void DocumentRow::remove(const QSqlDatabase& db, qlonglong id) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM Documents WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec())
        throw DatabaseError(sqlError(q));
}

namespace DocumentFiles {

StoredDocument readFile(const QString& path, ReadRefusal* refusal, QString* detail) {
    // Every refusal sets *refusal and, when asked for, *detail, and returns an empty Empty
    // document.
    const auto refuse = [&](ReadRefusal why, const QString& text) {
        *refusal = why;
        if (detail)
            *detail = text;
        return StoredDocument();
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return refuse(ReadRefusal::NotAFile, path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(ReadRefusal::Unreadable, f.errorString());
    // The size is taken from the open file, which a rename of the path no longer changes.
    if (f.size() > MaxDocumentSize)
        return refuse(ReadRefusal::TooLarge, path);
    StoredDocument doc;
    // Reads at most one byte past the limit, so a file that grew after the size check is still
    // caught below without reading all of it.
    doc.content = f.read(MaxDocumentSize + 1);
    if (doc.content.size() > MaxDocumentSize)
        return refuse(ReadRefusal::TooLarge, path);
    // The stored name is the cleaned last path component, not the path given.
    doc.fileName = safeFileName(info.fileName());
    QString type;
    if (!isOpenableType(doc.fileName, doc.content, &type))
        return refuse(ReadRefusal::NotOpenable, type);
    doc.kind = StoredDocument::Kind::File;
    *refusal = ReadRefusal::None;
    if (detail)
        *detail = type;
    return doc;
}

QString writePrivateCopy(const StoredDocument& doc, QString* error) {
    // One temporary folder per process (mode 0700), removed when the program ends; each copy in a folder of
    // its own so equal names never meet.
    static std::unique_ptr<QTemporaryDir> root;
    if (!root || !root->isValid())
        root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mx9-documents-XXXXXX"));
    if (!root->isValid()) {
        if (error)
            *error = root->errorString();
        return {};
    }
    QTemporaryDir sub(root->path() + QStringLiteral("/XXXXXX"));
    if (!sub.isValid()) {
        if (error)
            *error = sub.errorString();
        return {};
    }
    // The per-copy folder must outlive this function for the opener to read the file; the root's
    // own removal at process end clears it.
    sub.setAutoRemove(false);
    const QString path = sub.path() + u'/' + safeFileName(doc.fileName);
    QFile f(path);
    // NewOnly fails instead of overwriting, and only the owner may read or write the file. A short
    // write counts as a failure, and the partial file is removed.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(doc.content) != doc.content.size()) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        f.close();
        QFile::remove(path);
        return {};
    }
    f.close();
    return path;
}

namespace {

bool isAllowedDocumentType(const QString& name) {
    static const QStringList exact = {
        QStringLiteral("application/pdf"),
        // office documents without macros
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/rtf"),
        // text
        QStringLiteral("text/plain"),
        QStringLiteral("text/csv"),
        // mail
        QStringLiteral("message/rfc822"),
        QStringLiteral("application/vnd.ms-outlook"),
    };
    static const QStringList prefixes = {
        QStringLiteral("application/vnd.openxmlformats-officedocument."),
        QStringLiteral("application/vnd.oasis.opendocument."),
    };
    if (exact.contains(name))
        return true;
    for (const QString& p : prefixes)
        if (name.startsWith(p))
            return true;
    // Pictures, except the scriptable vector format that desktops may show in a web browser.
    return name.startsWith(QLatin1String("image/")) && !name.startsWith(QLatin1String("image/svg"));
}

// Types that content sniffing gives for data that could be anything of its kind.
bool isGenericContentType(const QString& name) {
    static const QStringList generic = {
        QStringLiteral("application/octet-stream"),
        QStringLiteral("application/x-zerosize"),
        QStringLiteral("text/plain"),
        QStringLiteral("application/zip"),
        QStringLiteral("application/x-ole-storage"),
        QStringLiteral("application/xml"),
    };
    return generic.contains(name);
}

} // namespace

bool isOpenableType(const QString& fileName, const QByteArray& content, QString* mimeType) {
    const QMimeDatabase mimes;
    const QString type = mimes.mimeTypeForFileNameAndData(fileName, content).name();
    const QString byContent = mimes.mimeTypeForData(content).name();
    const bool nameOk = isAllowedDocumentType(type);
    // The content-only type passes when it is one of the generic types or itself an allowed type.
    const bool contentOk = isGenericContentType(byContent) || isAllowedDocumentType(byContent);
    if (mimeType)
        *mimeType = nameOk && !contentOk ? byContent : type;
    return nameOk && contentOk;
}

} // namespace DocumentFiles
