/*
 * Brings address records into the Addresses table, from a delimited text file read here or from
 * other sources and data sources read through SourceProcess, and loads and saves the JSON import
 * specification that drives it. SourceReader decodes the file chunk by chunk and cuts it into
 * records, honouring a quote character. readSource gives a budgeted preview or all records.
 * importRecords converts each mapped cell to its field's type and inserts every record inside one
 * transaction, so either all records go in or, on any problem, cancel or database error, none do.
 * matchColumns proposes a field for each source column, and the SourceReader must be opened before
 * next() is called.
 */
#include "AddressImport.h"

#include "PreparedSaves.h"

#include "AddressSources.h"

#include "DatabaseError.h"
#include "MeasuredDataExport.h"
#include "NativeSqlite.h"
#include "RecordCopy.h"
#include "RegularFile.h"
#include "SchemaSql.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checked by readSpecificationDocument on load and written as "format" on save, so that other JSON
// files are refused.
const QString Format = QStringLiteral("MX9-ImportSpecification");
const QString Table = QStringLiteral("Addresses");

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// A number in German form: "." groups thousands, "," separates decimals, an optional currency sign.
QString plainNumber(QString t) {
    // Example: "1.234,50 €" loses the sign and the dots, then the comma becomes a point:
    // "1234.50".
    t.remove(u'€').remove(u'.').replace(u',', u'.');
    return t.trimmed();
}

// Whether a field of the type takes a cell's text as it stands.
bool takesText(TFieldType type) {
    // ftMemo is listed here, but convert() has no case for it, so it reaches the default branch.
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftWideMemo:
        return true;
    default:
        return false;
    }
}

// The cell as the field's value; null on an empty cell; invalid (with *problem) when it does not fit. A text
// field takes a cell of spaces alone as it is; any other field takes it for empty.
QVariant convert(const QString& cell, const TableField& f, QString* problem) {
    // The trimmed text decides emptiness and is what number, date and boolean parsing see; text
    // fields keep the untrimmed cell.
    const QString t = cell.trimmed();
    // A null QVariant typed as string is the field's null; for example "   " is null in an integer
    // field but stays three spaces in a string field.
    if (cell.isEmpty() || (t.isEmpty() && !takesText(f.type)))
        return QVariant(QMetaType(QMetaType::QString));
    bool ok = false;
    switch (f.type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        // Example: "1.000" gives 1000, and "12a" fails and names the problem.
        const qlonglong v = plainNumber(t).toLongLong(&ok);
        if (ok)
            return v;
        *problem = text("keine ganze Zahl");
        return {};
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: {
        const double v = plainNumber(t).toDouble(&ok);
        if (ok)
            return v;
        *problem = text("keine Zahl");
        return {};
    }
    case TFieldType::ftBoolean:
        // Only these two words count, after trimming and ignoring case; "1" or "ja" are refused.
        if (t.compare(u"Wahr (True)", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"Falsch (False)", Qt::CaseInsensitive) == 0)
            return false;
        *problem = text("weder \"Wahr (True)\" noch \"Falsch (False)\"");
        return {};
    case TFieldType::ftDate: {
        const QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (d.isValid())
            return d;
        *problem = text("kein Datum (TT.MM.JJJJ)");
        return {};
    }
    case TFieldType::ftTime: {
        // Seconds are optional: "08:30" is tried after "08:30:00" fails.
        QTime v = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (!v.isValid())
            v = QTime::fromString(t, QStringLiteral("HH:mm"));
        if (v.isValid())
            return v;
        *problem = text("keine Uhrzeit (hh:mm:ss)");
        return {};
    }
    case TFieldType::ftDateTime: {
        // The forms are tried in order and the first valid one wins, so a date alone gives
        // midnight of that day.
        for (const char* form : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
            const QDateTime v = QDateTime::fromString(t, QString::fromLatin1(form));
            if (v.isValid())
                return v;
        }
        *problem = text("kein Zeitpunkt (TT.MM.JJJJ hh:mm:ss)");
        return {};
    }
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
        *problem = text("Binärfelder werden nicht eingelesen");
        return {};
    default:
        // The length check counts the untrimmed cell in characters; ftMemo skips it, and a size of
        // 0 means no limit.
        if (f.size > 0 && f.type != TFieldType::ftMemo && cell.size() > f.size) {
            *problem = text("länger als %1 Zeichen").arg(f.size);
            return {};
        }
        return cell;
    }
}

} // namespace

// Fields that are absent or of the wrong type keep the defaults of a fresh ImportSpecification,
// except where noted below.
std::optional<ImportSpecification> ImportSpecification::load(const QString& fileName, QString* error) {
    const std::optional<QJsonObject> document = readSpecificationDocument(
        fileName, Format, text("%1 ist keine Importvorgabe dieses Programms.").arg(fileName), error);
    if (!document)
        return std::nullopt;
    const QJsonObject& o = *document;
    ImportSpecification s;
    s.sourceFile = o.value(u"sourceFile").toString();
    s.fieldSeparator = o.value(u"fieldSeparator").toString(s.fieldSeparator);
    const QString quote = o.value(u"quote").toString(QString(s.quote));
    // Only a single character becomes the quote; an empty or longer value gives a null QChar,
    // which turns quoting off in SourceReader.
    s.quote = quote.size() == 1 ? quote[0] : QChar();
    // A missing "captions" means the first record holds captions.
    s.captions = o.value(u"captions").toBool(true);
    // An unknown encoding keeps the default instead of failing the load.
    if (AddressImport::encodings().contains(o.value(u"encoding").toString()))
        s.encoding = o.value(u"encoding").toString();
    s.table = o.value(u"table").toString();
    // A password stored in the file is stripped on load as well as on save.
    s.dataSource = SourceProcess::withoutPassword(o.value(u"dataSource").toString());
    s.user = o.value(u"user").toString();
    for (const QJsonValue& m : o.value(u"mapping").toArray()) {
        // A column number is taken only as a whole number within the range; anything else would silently
        // become another column.
        const QJsonValue column = m[u"sourceColumn"];
        const double c = column.toDouble(-1);
        // Example: 2.5 fails the whole-number test and is reported as column 3.5, since the
        // message counts from 1 while the file counts from 0.
        if (!column.isDouble() || c != std::floor(c) || c < 0 || c >= AddressImport::MaxSourceColumns ||
            !m[u"field"].isString()) {
            if (error)
                *error = text("%1: Die Spaltennummer %2 liegt nicht zwischen 1 und %3.")
                             .arg(fileName,
                                  column.isDouble()
                                      ? QString::number(c + 1, 'g', 17)
                                      : QString::fromUtf8(
                                            QJsonDocument(QJsonArray{column}).toJson(QJsonDocument::Compact)),
                                  QString::number(AddressImport::MaxSourceColumns));
            return std::nullopt;
        }
        // The column is stored zero-based, as it stands in the file.
        s.mapping.append({static_cast<int>(c), m[u"field"].toString(), m[u"caption"].toString()});
    }
    return s;
}

bool ImportSpecification::save(const QString& fileName, QString* error) const {
    QJsonArray map;
    for (const Mapping& m : mapping) {
        // sourceColumn is written zero-based, the form load() expects.
        QJsonObject entry{{"sourceColumn", m.sourceColumn}, {"field", m.field}};
        if (!m.caption.isEmpty())
            entry.insert(QStringLiteral("caption"), m.caption);
        map.append(entry);
    }
    // A null quote is written as an empty string, which load() turns back into a null quote, so no
    // quoting survives a save and load.
    QJsonObject o{{"format", Format},
                  {"version", 1},
                  {"sourceFile", sourceFile},
                  {"fieldSeparator", fieldSeparator},
                  {"quote", quote.isNull() ? QString() : QString(quote)},
                  {"captions", captions},
                  {"encoding", encoding},
                  {"mapping", map}};
    // An empty table is left out; load() then reads it back as an empty string.
    if (!table.isEmpty())
        o.insert(QStringLiteral("table"), table);
    // The password stays out, also where it was typed into the connection string.
    if (fromDataSource()) {
        // The data source and user are written only for a data-source import, and the connection
        // string goes through withoutPassword first.
        o.insert(QStringLiteral("dataSource"), SourceProcess::withoutPassword(dataSource));
        o.insert(QStringLiteral("user"), user);
    }
    return writeSpecificationDocument(fileName, o, error);
}

namespace AddressImport {

namespace {

// A record longer than this is no address: the text is malformed (most often a quote never closed).
constexpr qsizetype MaxRecordChars = qsizetype(1) << 20;
// Bytes per read() in fill(), and also the smallest amount of consumed buffer that next() ever
// drops.
constexpr qint64 ChunkBytes = 1 << 16;

} // namespace

// The only values load() accepts for "encoding".
QStringList encodings() {
    return {QStringLiteral("UTF-8"), QStringLiteral("Windows-1252")};
}

// An empty separator falls back to ";"; any encoding other than Windows-1252 is read as UTF-8.
SourceReader::SourceReader(const ImportSpecification& spec)
    : m_sep(spec.fieldSeparator.isEmpty() ? QStringLiteral(";") : spec.fieldSeparator), m_quote(spec.quote),
      m_decoder(spec.encoding == u"Windows-1252" ? QStringDecoder("windows-1252")
                                                 : QStringDecoder(QStringDecoder::Utf8)) {}

SourceReader::~SourceReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SourceReader::open(const QString& fileName, QString* error) {
    // A negative descriptor means failure, with the reason left in *error by RegularFile.
    m_fd = RegularFile::openForReading(fileName, error);
    if (m_fd < 0)
        return false;
    struct stat st {};
    ::fstat(m_fd, &st);
    // The size is taken once at open; fstat's result is not checked, so st stays zero-filled if it
    // fails.
    m_size = st.st_size;
    return true;
}

// Returns false at end of file or on a read error; either way m_eof stops further reads, and only
// an error sets m_error.
bool SourceReader::fill() {
    char chunk[ChunkBytes];
    ssize_t n = 0;
    // A read interrupted by a signal is retried instead of being taken for the end of the file.
    do
        n = ::read(m_fd, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        m_eof = true;
        if (n < 0)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_bytesRead += n;
    // The decoder keeps its state between calls, so a character split across two chunks is
    // completed on the next fill().
    QString t = m_decoder.decode(QByteArrayView(chunk, n));
    // A byte-order mark is dropped only at the very start of the decoded text, and only once.
    if (m_first && !t.isEmpty()) {
        if (t.startsWith(QChar(0xFEFF)))
            t.remove(0, 1);
        m_first = false;
    }
    m_buffer += t;
    return true;
}

// Returns false at the end of the data or on a malformed record; m_error then stays set, so every
// later call also returns false.
bool SourceReader::next(QStringList& out) {
    if (m_fd < 0 || !m_error.isEmpty())
        return false;
    // What was read is dropped once it makes up most of the buffer, not after every record: the rest of the
    // buffer would be moved each time.
    if (m_pos > ChunkBytes && m_pos > m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    QStringList record;
    // m_fields remembers the previous record's field count to size the list ahead.
    record.reserve(m_fields); // as many fields as the record before
    QString field;
    bool quoted = false;
    bool closed = false; // a quoted field just ended
    bool any = false;    // the record has content
    int quoteLine = 0;
    qsizetype i = m_pos;
    qsizetype recordStart = m_pos; // empty lines before the record do not count to its length
    // Reads more chunks until n characters from i are buffered or the file ends; true only if all
    // n are there.
    const auto available = [&](qsizetype n) {
        while (m_buffer.size() < i + n && !m_eof)
            fill();
        return m_buffer.size() >= i + n;
    };
    const auto malformed = [&](const QString& what) {
        m_error = what;
        return false;
    };
    for (;;) {
        // End of data: a last record without a line end is still returned, an open quote is an
        // error, and nothing pending means the end.
        if (!available(1)) {
            m_pos = i;
            if (!m_error.isEmpty())
                return false;
            if (quoted)
                return malformed(
                    text("Zeile %1: Ein Anführungszeichen wird nicht geschlossen.").arg(quoteLine));
            if (!any && field.isEmpty())
                return false;
            record << field;
            m_fields = record.size();
            out = std::move(record);
            return true;
        }
        // The length counts from recordStart, so blank lines before a record do not count; inside
        // quotes the message points to the line where the quote opened.
        if (i - recordStart > MaxRecordChars)
            return malformed(
                quoted ? text("Zeile %1: Ein Anführungszeichen wird nicht geschlossen.").arg(quoteLine)
                       : text("Zeile %1: Der Datensatz ist länger als %2 Zeichen.")
                             .arg(m_line)
                             .arg(MaxRecordChars));
        const QChar c = m_buffer[i];
        if (quoted) {
            // A doubled quote inside quotes is one literal quote: "a""b" gives a"b; a single one
            // ends the quoted part.
            if (c == m_quote) {
                if (available(2) && m_buffer[i + 1] == m_quote) {
                    field += c;
                    i += 2;
                } else {
                    quoted = false;
                    closed = true;
                    ++i;
                }
                continue;
            }
            // A line break inside quotes stays in the field but still advances the line counter
            // used by messages.
            if (c == u'\n')
                ++m_line;
            field += c;
            ++i;
            continue;
        }
        // The first character is compared before the whole separator, so separators of several
        // characters work and most characters are rejected at once.
        if (c == m_sep[0] && available(m_sep.size()) &&
            QStringView(m_buffer).sliced(i, m_sep.size()) == m_sep) {
            record << field;
            field.clear();
            any = true;
            closed = false;
            i += m_sep.size();
            continue;
        }
        // LF, CRLF and a lone CR each end a line; CRLF counts as one line.
        if (c == u'\n' || c == u'\r') {
            ++i;
            if (c == u'\r' && available(1) && m_buffer[i] == u'\n')
                ++i;
            ++m_line;
            // A line holding only separators still makes a record: ";" gives two empty fields.
            if (any || !field.isEmpty()) {
                record << field;
                m_pos = i;
                m_fields = record.size();
                out = std::move(record);
                return true;
            }
            // A line with nothing on it is skipped and does not reset the line count, so messages
            // keep pointing at the real line.
            closed = false; // an empty line is skipped
            recordStart = i;
            continue;
        }
        // After a closing quote only a separator or a line end may follow: "ab"c is refused.
        if (closed)
            return malformed(
                text("Zeile %1: Nach einem schließenden Anführungszeichen folgt weder Trennzeichen noch "
                     "Zeilenende.")
                    .arg(m_line));
        // A quote opens a quoted field only at the field's start; elsewhere it is an ordinary
        // character, taken below one at a time.
        if (!m_quote.isNull() && c == m_quote && field.isEmpty()) {
            quoted = true;
            any = true;
            quoteLine = m_line;
            ++i;
            continue;
        }
        // The plain characters up to the next one that means something are taken in one piece.
        qsizetype j = i + 1;
        // The run stops at the buffer's end without reading more, and at the record limit, so the
        // length check above still fires on the next pass.
        while (j < m_buffer.size() && j - recordStart <= MaxRecordChars) {
            const QChar d = m_buffer[j];
            if (d == m_sep[0] || d == u'\n' || d == u'\r' || (!m_quote.isNull() && d == m_quote))
                break;
            ++j;
        }
        field += QStringView(m_buffer).sliced(i, j - i);
        i = j;
    }
}

namespace {

// Keeps a preview's record within the preview's budget; false once the budget is used up.
bool keepPreview(QList<QStringList>& records, QStringList& record, qint64& held) {
    for (QString& cell : record) {
        if (cell.size() > PreviewCellChars)
            cell = cell.left(PreviewCellChars - 1) + u'\u2026';
        held += qint64(cell.size()) * qint64(sizeof(QChar));
    }
    records << std::move(record);
    // The record that crosses the budget is still kept; only the records after it are left out.
    return held < PreviewBytes;
}

} // namespace

// A negative maxRecords returns every record uncut; otherwise at most maxRecords records within
// the preview budget.
std::optional<QList<QStringList>> readSource(const QString& fileName, const ImportSpecification& spec,
                                             QString* error, qsizetype maxRecords,
                                             const SourceProcess::Progress& progress) {
    QList<QStringList> records;
    QStringList record;
    qint64 held = 0;
    // Data sources and every file kind other than plain text are read by a separate SourceProcess,
    // which is given the record limit itself.
    if (spec.fromDataSource() || AddressSources::kindOf(fileName) != AddressSources::Kind::Text) {
        const std::unique_ptr<SourceProcess> reader = spec.fromDataSource()
                                                          ? std::make_unique<SourceProcess>(spec.odbc(), progress)
                                                          : std::make_unique<SourceProcess>(fileName, progress);
        reader->start(spec.table, maxRecords);
        // The full read bypasses keepPreview, so no budget or cell cut applies.
        if (maxRecords < 0)
            return reader->readAll(error);
        // Stops at the reader's end or once the budget is used up; an error is checked only after
        // the loop.
        while (reader->next(record) && keepPreview(records, record, held)) {
        }
        if (!reader->error().isEmpty()) {
            if (error)
                *error = reader->error();
            return std::nullopt;
        }
        return records;
    }
    SourceReader reader(spec);
    if (!reader.open(fileName, error))
        return std::nullopt;
    // The count limit is tested before each read, so no record beyond maxRecords is decoded.
    while ((maxRecords < 0 || records.size() < maxRecords) && reader.next(record)) {
        if (maxRecords < 0)
            records << record;
        else if (!keepPreview(records, record, held))
            break;
    }
    // A read error discards the records read so far instead of returning part of the file.
    if (!reader.error().isEmpty()) {
        if (error)
            *error = reader.error();
        return std::nullopt;
    }
    return records;
}

std::optional<QStringList> sourceTables(const QString& fileName, QString* error,
                                        const SourceProcess::Progress& progress) {
    // Lists the tables of a source file; the ODBC overload below does the same for the
    // specification's data source.
    return SourceProcess(fileName, progress).tables(error);
}

std::optional<QStringList> sourceTables(const ImportSpecification& spec, QString* error,
                                        const SourceProcess::Progress& progress) {
    return SourceProcess(spec.odbc(), progress).tables(error);
}

namespace {

// Example: a`b becomes `a``b` for MySQL and "a`b" elsewhere; the quote character inside the name
// is doubled.
QString quotedName(const QString& name, bool mysql) {
    return mysql ? u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`'
                 : u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Imports records as next() gives them; readError() tells why next() stopped early, goOn() whether to go on.
Result importRecords(TfrmDatenModul& dm, const ImportSpecification& spec,
                     const std::function<bool(QStringList&)>& next, const std::function<QString()>& readError,
                     const std::function<bool()>& goOn) {
    Result result;
    QSqlDatabase db = dm.UniConnection1();
    const bool mysql = dm.providerName() == SchemaSql::ProviderMySQL;
    try {
        // SqlRow supplies the table's fields, used for the index lookup, the spelling of each name
        // and the type that convert() obeys.
        const SqlRow row(dm, Table);
        QList<int> fields;
        QStringList columns;
        // Fields are named to the user by their captions, as the address list shows them.
        QHash<QString, QString> fieldCaptions;
        {
            TableFieldSource source(dm, Table);
            source.AdressenAfterOpen();
            for (const FieldDef& f : source.fields())
                fieldCaptions.insert(f.name.toLower(), f.displayName());
        }
        const auto captionOf = [&](const QString& name) { return fieldCaptions.value(name.toLower(), name); };
        for (const ImportSpecification::Mapping& m : spec.mapping) {
            const int i = row.fieldIndex(m.field);
            // Checked before the transaction starts, so an unknown field needs no rollback.
            if (i < 0 || m.sourceColumn < 0) {
                result.message = text("Das Feld \"%1\" gibt es in der Adresstabelle nicht.").arg(m.field);
                return result;
            }
            fields << i;
            columns << quotedName(row.fieldName(i), mysql);
        }
        if (fields.isEmpty()) {
            result.message = text("Keiner Spalte ist ein Feld zugeordnet.");
            return result;
        }
        if (!db.transaction())
            throw DatabaseError(db.lastError().text());
        // One statement for all records, prepared once; on SQLite on the connection's own handle, without the
        // Qt binding layer.
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quotedName(Table, mysql), columns.join(QStringLiteral(", ")),
                     QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        QSqlQuery insert(db);
        std::optional<NativeStatement> native;
        if (!mysql)
            native.emplace(db, sql);
        else if (!insert.prepare(sql))
            throw DatabaseError(insert.lastError().text());
        QStringList captions;
        QStringList record;
        int r = 0;
        // Columns that hold a value but go to no field, so that the user is told what stayed behind. Settled:
        // a column taken by a field, or one already found.
        QList<bool> settled(MaxSourceColumns, false);
        for (const ImportSpecification::Mapping& m : spec.mapping)
            if (m.sourceColumn < MaxSourceColumns)
                settled[m.sourceColumn] = true;
        QList<int> unusedFound;
        // Only columns up to MaxSourceColumns are inspected; each unused column is noted once, the
        // first time it holds a non-blank value.
        const auto noteUnused = [&](const QStringList& values) {
            for (qsizetype c = 0; c < qMin<qsizetype>(values.size(), MaxSourceColumns); ++c)
                if (!settled[c] && !values[c].trimmed().isEmpty()) {
                    settled[c] = true;
                    unusedFound << int(c);
                }
        };
        // The statements are finished before the rollback so that no open statement holds the
        // transaction.
        const auto refuse = [&](const QString& message) {
            insert.finish();
            native.reset();
            db.rollback();
            result.imported = 0;
            result.message = message;
            return result;
        };
        while (next(record)) {
            // With captions, the first record names the columns for messages and the unused-column
            // report and is not inserted.
            if (spec.captions && r == 0) {
                captions = record;
                r = 1;
                continue;
            }
            ++r;
            // Counts data records only: with captions the first data record has r 2 and is
            // reported as record 1.
            const int number = spec.captions ? r - 1 : r;
            noteUnused(record);
            for (int k = 0; k < fields.size(); ++k) {
                const int column = spec.mapping[k].sourceColumn;
                QString problem;
                // A record shorter than the column gives an empty string, which convert() turns
                // into null.
                QVariant v = convert(record.value(column), row.fields()[fields[k]], &problem);
                if (!problem.isEmpty()) {
                    const QString name = captions.value(column);
                    return refuse(
                        text("Datensatz %1, Spalte %2%3 (Feld %4): \"%5\" ist %6. Es wurde "
                             "nichts eingelesen.")
                            .arg(number)
                            .arg(column + 1)
                            .arg(name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name))
                            .arg(captionOf(row.fieldName(fields[k])), record.value(column), problem));
                }
                // On SQLite the value is first put into the form it is stored in, then bound to
                // the connection's own statement.
                if (native)
                    native->bind(k, sqliteStoredForm(v));
                else
                    insert.bindValue(k, v);
            }
            if (native)
                native->run();
            else if (!insert.exec())
                throw DatabaseError(insert.lastError().text());
            ++result.imported;
            // The cancel question is asked every 256 counted records; r includes the caption
            // record.
            if (goOn && (r % 256) == 0 && !goOn())
                return refuse(text("Abgebrochen, es wurde nichts eingelesen."));
        }
        // A reader that stopped on an error must not leave a part of the file imported, so that
        // ends in a rollback too.
        if (!readError().isEmpty())
            return refuse(readError() + u' ' + text("Es wurde nichts eingelesen."));
        // Asked once more at the end, so a cancel after the last 256-record check still undoes
        // everything.
        if (goOn && !goOn())
            return refuse(text("Abgebrochen, es wurde nichts eingelesen."));
        // Both statements are released before the commit.
        insert.finish();
        native.reset();
        if (!db.commit())
            throw DatabaseError(db.lastError().text());
        // Unused columns are reported in column order, not in the order they were found.
        std::sort(unusedFound.begin(), unusedFound.end());
        for (const int c : unusedFound)
            result.unusedColumns.append({c, captions.value(c)});
    } catch (const DatabaseError& e) {
        db.rollback();
        result.imported = 0;
        result.message =
            text("Fehler beim Einlesen der Adressen, es wurde nichts eingelesen:") + QStringLiteral("\r\n") +
            (PreparedSaves::isLockRefusal(e.message()) ? PreparedSaves::lockedText(db) : e.message());
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

// Both paths import through importRecords; progress may cancel before the first record and again
// during the import.
Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QString& sourceFile,
           const Progress& progress) {
    if (const AddressSources::Kind kind = AddressSources::kindOf(sourceFile);
        kind != AddressSources::Kind::Text || spec.fromDataSource()) {
        // The records go into the transaction as the reader sends them; the program holds one at a time.
        SourceProcess reader = spec.fromDataSource() ? SourceProcess(spec.odbc(), progress)
                                                     : SourceProcess(sourceFile, progress);
        ImportSpecification s = spec;
        // A data source or a file kind whose first row names its columns always gives captions,
        // whatever the specification says.
        s.captions = s.captions || spec.fromDataSource() || AddressSources::namesColumns(kind);
        // progress(0, 0) is the first chance to cancel, before the reader starts.
        if (progress && !progress(0, 0))
            return {false, 0, text("Abgebrochen, es wurde nichts eingelesen.")};
        reader.start(spec.table);
        return importRecords(
            dm, s, [&](QStringList& r) { return reader.next(r); },
            [&] { return reader.cancelled() ? QString() : reader.error(); },
            [&] {
                return !reader.cancelled() && (!progress || progress(reader.received(), reader.announced()));
            });
    }
    SourceReader reader(spec);
    QString error;
    if (!reader.open(sourceFile, &error))
        return {false, 0, error};
    // The text path reports bytes read against the file size taken at open.
    if (progress && !progress(0, reader.fileSize()))
        return {false, 0, text("Abgebrochen, es wurde nichts eingelesen.")};
    // Without progress goOn is empty, and importRecords then never asks whether to cancel.
    return importRecords(
        dm, spec, [&](QStringList& r) { return reader.next(r); }, [&] { return reader.error(); },
        progress ? std::function<bool()>([&] { return progress(reader.bytesRead(), reader.fileSize()); })
                 : std::function<bool()>());
}

// Returns one entry per caption column: a field name from fields in its own spelling, or empty; no
// field is given twice and no column gets two fields.
QStringList matchColumns(const QStringList& captions, const QList<std::pair<QString, QString>>& fields,
                         const QList<ImportSpecification::Mapping>& mapping, bool sameSource) {
    const auto same = [](const QString& a, const QString& b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // Gives the field's own spelling, or empty for a name that is not a field, which give() then
    // refuses.
    const auto fieldNamed = [&](const QString& name) -> QString {
        for (const auto& [field, caption] : fields)
            if (field.compare(name, Qt::CaseInsensitive) == 0)
                return field;
        return {};
    };
    QStringList chosen(captions.size());
    QList<bool> entryUsed(mapping.size(), false);
    QStringList taken;
    const auto give = [&](qsizetype column, const QString& field) {
        // Fails on an empty field, a column already chosen or a field already taken, names
        // compared without case.
        if (field.isEmpty() || !chosen[column].isEmpty() || taken.contains(field, Qt::CaseInsensitive))
            return false;
        chosen[column] = field;
        taken << field;
        return true;
    };
    // The user's own choices first: the earlier mapping's columns of the same caption, then those it knows
    // only by position.
    for (qsizetype c = 0; c < captions.size(); ++c) {
        if (captions[c].trimmed().isEmpty())
            continue;
        // An entry whose caption matches is used up even when give() refuses it, so it cannot be
        // reused by position below.
        for (qsizetype k = 0; k < mapping.size(); ++k)
            if (!entryUsed[k] && !mapping[k].caption.trimmed().isEmpty() &&
                same(mapping[k].caption, captions[c])) {
                entryUsed[k] = true;
                if (give(c, fieldNamed(mapping[k].field)))
                    break;
            }
    }
    // Whether any column has a non-blank caption; positional entries apply only to the same source
    // or to a source without captions.
    const bool captioned = std::any_of(captions.cbegin(), captions.cend(),
                                       [](const QString& c) { return !c.trimmed().isEmpty(); });
    // Example: an entry for column 5 without a caption is applied only if the source has at least
    // six columns.
    for (qsizetype k = 0; k < mapping.size() && (sameSource || !captioned); ++k)
        if (!entryUsed[k] && mapping[k].caption.trimmed().isEmpty() && mapping[k].sourceColumn >= 0 &&
            mapping[k].sourceColumn < captions.size()) {
            entryUsed[k] = true;
            give(mapping[k].sourceColumn, fieldNamed(mapping[k].field));
        }
    // Then a caption that is a field's caption or its name.
    for (qsizetype c = 0; c < captions.size(); ++c) {
        if (!chosen[c].isEmpty() || captions[c].trimmed().isEmpty())
            continue;
        // A field's caption is preferred to its name; the name is tried only when no caption
        // matched.
        for (const auto& [field, caption] : fields)
            if (same(caption, captions[c]) && give(c, field))
                break;
        for (const auto& [field, caption] : fields)
            if (chosen[c].isEmpty() && same(field, captions[c]) && give(c, field))
                break;
    }
    return chosen;
}

// Imports records already held in memory: no read error is possible, and no cancel check is
// offered.
Result run(TfrmDatenModul& dm, const ImportSpecification& spec, const QList<QStringList>& records) {
    qsizetype at = 0;
    return importRecords(
        dm, spec,
        [&](QStringList& r) {
            // The index runs past the end once, so next() returns false after the last record.
            if (at >= records.size())
                return false;
            r = records[at++];
            return true;
        },
        [] { return QString(); }, {});
}

} // namespace AddressImport
