#include "FieldCaptions.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "RegularFile.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace FieldCaptions {
namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// One entry per field of the source in field order: its name and display label.
QList<Entry> entriesOf(const TableFieldSource& source) {
    QList<Entry> entries;
    for (const FieldDef& f : source.fields())
        entries.append({f.name, f.displayName()});
    return entries;
}

// The lines whose caption is not empty, last first: as first lines they let the last of them decide.
QList<Entry> lastNonEmptyFirst(const QList<Entry>& lines) {
    QList<Entry> result;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->second.isEmpty())
            result.append(*it);
    return result;
}

QString& captionLanguage() {
    static QString language = QStringLiteral("de");
    return language;
}

// The captions of a shipped caption file by field name (the first line of a field decides); empty when the
// file is missing, no regular file or too large for one.
QHash<QString, QString> shippedCaptions(const QString& path) {
    QHash<QString, QString> captions;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > MaxCaptionFileSize)
        return captions;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return captions;
    for (const auto& [name, caption] : parseLines(decodeCaptionText(f.read(MaxCaptionFileSize))))
        if (!captions.contains(name))
            captions.insert(name, caption);
    return captions;
}

} // namespace

void setLanguage(const QString& code) {
    captionLanguage() = code;
}

QList<Entry> shownInLanguage(const QString& rowName, QList<Entry> lines) {
    const QString language = captionLanguage();
    const QString suffix = QStringLiteral("_FIELDS");
    if (language == u"de" || !rowName.endsWith(suffix))
        return lines;
    // Rows are named after the caption file they were made from: "Vortan_FIELDS" from "Vortan.CDT".
    const QString file = rowName.left(rowName.size() - suffix.size()) + QStringLiteral(".CDT");
    if (file.contains(u'/') || file.contains(u'\\'))
        return lines;
    QHash<QString, QString> german = shippedCaptions(AppFolders::programFile(file));
    if (german.isEmpty())
        german = shippedCaptions(AppFolders::programFile(QStringLiteral("DVXCDT/") + file));
    const QHash<QString, QString> translated = shippedCaptions(
        AppFolders::programFile(QStringLiteral("translations/captions_") + language + u'/' + file));
    for (Entry& line : lines) {
        const auto g = german.constFind(line.first);
        const auto t = translated.constFind(line.first);
        if (g != german.cend() && t != translated.cend() && *g == line.second && !t->isEmpty())
            line.second = *t;
    }
    return lines;
}

QList<Entry> parseLines(const QString& text) {
    QList<Entry> lines;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0)
            lines.append({line.left(eq), line.mid(eq + 1)});
    }
    return lines;
}

QString defaultLabel(const QString& fieldName) {
    if (!fieldName.startsWith(u'_'))
        return fieldName;
    const qsizetype second = fieldName.indexOf(u'_', 1);
    return second > 1 && second + 1 < fieldName.size() ? fieldName.mid(second + 1) : fieldName;
}

QHash<QString, QString> displayLabels(const QList<Entry>& lines, const QStringList& fields) {
    QHash<QString, QString> labels;
    for (const QString& f : fields)
        labels.insert(f, defaultLabel(f));
    QSet<QString> decided;
    for (const auto& [name, caption] : lines) {
        if (!labels.contains(name) || decided.contains(name))
            continue;
        decided.insert(name);
        if (!caption.isEmpty())
            labels[name] = caption;
    }
    return labels;
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out = Bom;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

QByteArray encode(const QList<Entry>& entries) {
    QStringList lines;
    for (const auto& [name, caption] : entries)
        lines << name + u'=' + caption;
    return encodeLines(lines);
}

namespace {

// ID of the first row whose name equals rowName exactly (MySQL compares names without case, so the match is
// checked here).
std::optional<qlonglong> findRow(const QSqlDatabase& db, const QString& rowName, QByteArray* data = nullptr) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT ID, Name, Data FROM Design WHERE Name = ? ORDER BY ID"));
    q.addBindValue(rowName);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("Design: ") + q.lastError().text().trimmed());
    while (q.next()) {
        if (q.value(1).toString() != rowName)
            continue;
        if (data)
            *data = q.value(2).toByteArray();
        return q.value(0).toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readRow(const QSqlDatabase& db, const QString& rowName) {
    QByteArray data;
    if (!findRow(db, rowName, &data))
        return std::nullopt;
    return data;
}

// Caption files keep their encoding; only the line ends become CR LF, each line ending with one.
QByteArray withCrLfLines(const QByteArray& bytes) {
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text.replace("\n", "\r\n");
    return text;
}

std::optional<QList<Entry>> readLines(const QSqlDatabase& db, const QString& rowName) {
    const std::optional<QByteArray> data = readRow(db, rowName);
    if (!data)
        return std::nullopt;
    return parseLines(decodeCaptionText(*data));
}

void writeRow(const QSqlDatabase& db, const QString& rowName, const QByteArray& data) {
    const std::optional<qlonglong> id = findRow(db, rowName);
    QSqlQuery q(db);
    if (id) {
        q.prepare(QStringLiteral("UPDATE Design SET Data = ? WHERE ID = ?"));
        q.addBindValue(data);
        q.addBindValue(*id);
    } else {
        q.prepare(QStringLiteral("INSERT INTO Design (Name, Data) VALUES (?, ?)"));
        q.addBindValue(rowName);
        q.addBindValue(data);
    }
    if (!q.exec())
        throw DatabaseError(QStringLiteral("Design: ") + q.lastError().text().trimmed());
}

QList<std::pair<QString, QByteArray>> shippedRows(const QString& folder) {
    const QDir dir(folder);
    QList<std::pair<QString, QByteArray>> rows;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        if (!name.endsWith(QStringLiteral(".CDT"), Qt::CaseInsensitive))
            continue;
        QString error;
        const std::optional<QByteArray> bytes =
            RegularFile::read(dir.filePath(name), MaxCaptionFileSize, &error);
        if (!bytes)
            throw DatabaseError(error);
        rows.append({name.left(name.size() - 4) + QStringLiteral("_FIELDS"), withCrLfLines(*bytes)});
    }
    return rows;
}

int addMissingServerRows(const QSqlDatabase& db, const QString& folder) {
    const QList<std::pair<QString, QByteArray>> rows = shippedRows(folder);
    const auto failed = [](const QSqlQuery& q) {
        return DatabaseError(QStringLiteral("Design: ") + q.lastError().text().trimmed());
    };
    // The names of the rows there (exactly: the server compares names without case).
    const auto presentRows = [&](QSqlQuery& q, const QString& sql) {
        if (!q.exec(sql))
            throw failed(q);
        QSet<QString> present;
        while (q.next())
            present.insert(q.value(0).toString());
        return present;
    };
    const auto lacksAny = [&](const QSet<QString>& present) {
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const auto& row) { return !present.contains(row.first); });
    };
    {
        // Mostly the rows are there: that is found without a lock (and without the right to write).
        QSqlQuery q(db);
        if (!lacksAny(presentRows(q, QStringLiteral("SELECT Name FROM Design"))))
            return 0;
    }
    QSqlDatabase connection = db;
    if (!connection.transaction())
        throw DatabaseError(QStringLiteral("Design: ") + connection.lastError().text().trimmed());
    try {
        QSqlQuery q(connection);
        // The version row is the database's one row every installation knows: holding it until the end
        // makes a second installation that starts at the same moment wait here, and then see the rows
        // added meanwhile (read as committed, not from an older view).
        if (!q.exec(QStringLiteral("SELECT MajorVersion FROM Version_MX9 FOR UPDATE")))
            throw failed(q);
        const QSet<QString> present =
            presentRows(q, QStringLiteral("SELECT Name FROM Design LOCK IN SHARE MODE"));
        int added = 0;
        for (const auto& [name, data] : rows) {
            if (present.contains(name))
                continue;
            q.prepare(QStringLiteral("INSERT INTO Design (Name, Data) VALUES (?, ?)"));
            q.addBindValue(name);
            q.addBindValue(data);
            if (!q.exec())
                throw failed(q);
            ++added;
        }
        if (!connection.commit())
            throw DatabaseError(QStringLiteral("Design: ") + connection.lastError().text().trimmed());
        return added;
    } catch (...) {
        connection.rollback();
        throw;
    }
}

} // namespace FieldCaptions

FieldCaptionEditor::FieldCaptionEditor(TfrmDatenModul& dm, QString tabelle)
    : m_dm(dm), m_tabelle(std::move(tabelle)) {
    const TVkxDeviceType* current = m_dm.Geraet ? m_dm.Geraet->AktGeraeteTyp : nullptr;
    const QString key = current ? current->Name_internal() : QString();
    if (m_tabelle == QLatin1String("Adressen")) {
        m_device = QStringLiteral("Adressen");
    } else if (m_tabelle == QLatin1String("Dokumente")) {
        m_device = key;
        m_zusatz = QStringLiteral("_DOK");
    } else {
        m_device = key;
    }
}

QString FieldCaptionEditor::rowName() const {
    return m_device + QStringLiteral("_FIELDS") + m_zusatz;
}

QList<FieldCaptions::Entry> FieldCaptionEditor::currentCaptions() const {
    TableFieldSource source(m_dm, TfrmDatenModul::tableOfComponent(m_tabelle));
    source.applyCaptionRow(rowName());
    return FieldCaptions::entriesOf(source);
}

void FieldCaptionEditor::save(const QList<FieldCaptions::Entry>& entries) const {
    FieldCaptions::writeRow(m_dm.UniConnection1(), rowName(), FieldCaptions::encode(entries));
}

QList<FieldCaptions::Entry> FieldCaptionEditor::importFile(const QString& path) const {
    // Only a regular file of a caption file's size: a link to a device or a named pipe is refused unread.
    QString error;
    const std::optional<QByteArray> bytes =
        RegularFile::read(path, FieldCaptions::MaxCaptionFileSize, &error);
    if (!bytes)
        throw DatabaseError(error);
    const QString text = decodeCaptionText(*bytes);
    const QString fileName = QFileInfo(path).fileName();
    const QString row = fileName.left(fileName.size() - 4) + QStringLiteral("_FIELDS");
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    FieldCaptions::writeRow(m_dm.UniConnection1(), row, FieldCaptions::encodeLines(lines));

    // The list shows the edited table's fields with the file's captions: every non-empty caption of a field
    // replaces the one before it, so the last of them shows.
    TableFieldSource source(m_dm, TfrmDatenModul::tableOfComponent(m_tabelle));
    source.setCaptions(FieldCaptions::lastNonEmptyFirst(FieldCaptions::parseLines(text)));
    return FieldCaptions::entriesOf(source);
}
