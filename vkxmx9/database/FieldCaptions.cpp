#include "FieldCaptions.h"

#include "DatabaseError.h"
#include "TfrmDatenModul.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVariant>

namespace FieldCaptions {
namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// Caption files hold a line per field; anything this large is not one.
constexpr qint64 MaxCaptionFileSize = 4 * 1024 * 1024;

QString decodeCp1252(const QByteArray& bytes) {
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? ansi.decode(bytes) : QString::fromLatin1(bytes);
}

QStringList splitLines(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString decode(const QByteArray& bytes) {
    if (bytes.startsWith(Bom))
        return QString::fromUtf8(bytes.mid(Bom.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? decodeCp1252(bytes) : text;
}

QList<Entry> parse(const QString& text) {
    QList<Entry> entries;
    for (const QString& line : splitLines(text)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        entries.append({line.left(eq), line.mid(eq + 1)});
    }
    return entries;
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
std::optional<qlonglong> findRow(const QSqlDatabase& db, const QString& rowName, QByteArray* data) {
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

void writeRow(const QSqlDatabase& db, const QString& rowName, const QByteArray& data) {
    const std::optional<qlonglong> id = findRow(db, rowName, nullptr);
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

QHash<QString, QString> displayLabels(const QSqlDatabase& db, const QString& rowName,
                                      const QStringList& fields) {
    QHash<QString, QString> labels;
    for (const QString& f : fields)
        labels.insert(f, f);
    if (const std::optional<QByteArray> data = readRow(db, rowName)) {
        for (const auto& [name, caption] : parse(decode(*data)))
            if (!caption.isEmpty() && labels.contains(name))
                labels[name] = caption;
    }
    return labels;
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

QStringList FieldCaptionEditor::fieldNames() const {
    QStringList names;
    for (const TableField& f : m_dm.tableFields(TfrmDatenModul::tableOfComponent(m_tabelle)))
        names << f.name;
    return names;
}

QList<FieldCaptions::Entry> FieldCaptionEditor::currentCaptions() const {
    const QStringList fields = fieldNames();
    const QHash<QString, QString> labels =
        FieldCaptions::displayLabels(m_dm.UniConnection1(), rowName(), fields);
    QList<FieldCaptions::Entry> entries;
    for (const QString& f : fields)
        entries.append({f, labels.value(f, f)});
    return entries;
}

void FieldCaptionEditor::save(const QList<FieldCaptions::Entry>& entries) const {
    FieldCaptions::writeRow(m_dm.UniConnection1(), rowName(), FieldCaptions::encode(entries));
}

QList<FieldCaptions::Entry> FieldCaptionEditor::importFile(const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(path + QStringLiteral(": ") + f.errorString());
    if (f.size() > FieldCaptions::MaxCaptionFileSize)
        throw DatabaseError(path + QStringLiteral(": ") + QObject::tr("Die Datei ist zu groß."));
    const QString text = FieldCaptions::decode(f.readAll());
    const QString fileName = QFileInfo(path).fileName();
    const QString row = fileName.left(fileName.size() - 4) + QStringLiteral("_FIELDS");
    FieldCaptions::writeRow(m_dm.UniConnection1(), row,
                            FieldCaptions::encodeLines(FieldCaptions::splitLines(text)));

    const QStringList fields = fieldNames();
    QHash<QString, QString> captions;
    for (const QString& name : fields)
        captions.insert(name, name);
    for (const auto& [name, caption] : FieldCaptions::parse(text))
        if (!caption.isEmpty() && captions.contains(name))
            captions[name] = caption;
    QList<FieldCaptions::Entry> entries;
    for (const QString& name : fields)
        entries.append({name, captions.value(name)});
    return entries;
}
