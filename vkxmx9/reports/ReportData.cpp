/*
 * Gathers everything a report reads about one measurement and answers report lookups by dataset
 * name. A Loader prepares its keyed queries once, reads the company and test gas tables once, and
 * then for each measurement reads the data row, its address and documents, derives a Results table
 * from the numbered result columns, and loads the five sample tables through the data module.
 * Lookups by dataset name search, in this order, tables the caller added by name, the MeasuredData
 * sample tables and the built-in tables, so an added table shadows a built-in one of the same
 * name.
 */
#include "ReportData.h"

#include "ChartData.h"
#include "DatabaseError.h"
#include "DisplayText.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "RecordCopy.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

// Null stays an invalid QVariant; date, time and boolean columns are converted to their typed
// forms, and every other type is passed through unchanged.
QVariant typed(const TableField& f, const QVariant& v) {
    if (v.isNull())
        return {};
    switch (f.type) {
    case TFieldType::ftDate:
        return storedDate(v);
    case TFieldType::ftTime:
        return storedTime(v);
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return storedDateTime(v);
    case TFieldType::ftBoolean:
        return v.toBool();
    default:
        return v;
    }
}

// A query over all columns of a table, all rows or those whose keyColumn equals a bound key; made once and run
// for each measurement.
class TableQuery {
public:
    // m_fields is declared, and so initialised, before m_query and m_keyed; the member order
    // matters because the initialiser list relies on it.
    TableQuery(TfrmDatenModul& dm, const QString& component, const QString& keyColumn = {})
        : m_fields(dm.tableFields(TfrmDatenModul::tableOfComponent(component))), m_query(dm.UniConnection1()),
          m_keyed(!keyColumn.isEmpty()) {
        const QString table = TfrmDatenModul::tableOfComponent(component);
        const QSqlDatabase db = dm.UniConnection1();
        const auto quoted = [&db](const QString& n) {
            return db.driver()->escapeIdentifier(n, QSqlDriver::FieldName);
        };
        QStringList columns;
        for (const TableField& f : m_fields)
            columns << quoted(f.name);
        // A table without known fields gets no prepared statement; read then only copies the empty
        // field list.
        if (columns.isEmpty())
            return;
        QString sql = QStringLiteral("SELECT %1 FROM %2")
                          .arg(columns.join(u", "), db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
        if (m_keyed)
            sql += QStringLiteral(" WHERE %1 = ?").arg(quoted(keyColumn));
        // Forward-only because rows are read once in order; a failed prepare is reported as a
        // DatabaseError.
        m_query.setForwardOnly(true);
        if (!m_query.prepare(sql))
            throw DatabaseError(QStringLiteral("EDatabaseError"), m_query.lastError().text());
    }

    const QList<TableField>& fields() const { return m_fields; }

    // The rows (of the key, when the query has one) into out.
    template <class T> void read(T& out, const QVariant& key = {}) {
        out.fields = m_fields;
        if (m_fields.isEmpty())
            return;
        if (m_keyed)
            m_query.bindValue(0, key);
        if (!m_query.exec())
            throw DatabaseError(QStringLiteral("EDatabaseError"), m_query.lastError().text());
        while (m_query.next()) {
            QList<QVariant> row;
            row.reserve(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                row << typed(m_fields[i], m_query.value(i));
            // Rows are appended, not replaced, so out is expected to start empty.
            out.rows << row;
        }
        // finish releases the result set so the prepared statement can be executed again for the
        // next key.
        m_query.finish();
    }

private:
    QList<TableField> m_fields;
    QSqlQuery m_query;
    bool m_keyed;
};

// Matches names case-insensitively and returns the first match, -1 when none.
int fieldIndex(const QList<TableField>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

const QStringList& ReportData::datasetNames() {
    // The spellings here must match those that table() and sampleIndex() accept, or the names
    // would list datasets no lookup finds.
    static const QStringList names = {"Adresses",      "Doctuments",    "Test_gases",    "Company",
                                      "MeasuredData4", "MeasuredData3", "MeasuredData2", "MeasuredData1",
                                      "MeasuredData0", "Data",          "Results"};
    return names;
}

void ReportData::buildResults() {
    // Results is rebuilt from scratch with four columns: number, name, unit and value.
    m_results = {};
    m_results.fields = {{QStringLiteral("Number"), {}, TFieldType::ftInteger, 0},
                        {QStringLiteral("Name"), {}, TFieldType::ftString, 50},
                        {QStringLiteral("Unit"), {}, TFieldType::ftString, 50},
                        {QStringLiteral("Value"), {}, TFieldType::ftFloat, 0}};
    // Without a data row the table keeps its columns but has no rows.
    if (m_data.rows.isEmpty())
        return;
    const auto field = [this](const QString& name) {
        const int i = fieldIndex(m_data.fields, name);
        return i < 0 ? QVariant() : m_data.rows[0][i];
    };
    // The Zimba keeps the unit of its concentration results in the name of result 50: results 1 of menus 2
    // and 3 and result 2 of menu 3 are in that unit, and result 50 is no result of its own.
    const bool zimba =
        field(QStringLiteral("Type")).toString().compare(u"ZimbaHANDY", Qt::CaseInsensitive) == 0;
    const int menu = field(QStringLiteral("MenuNumber")).toInt();
    // The unit is taken from result name 50 only for the compared device type and only in menus 2
    // and 3; otherwise it stays empty and result 50 is treated like any other.
    const QString zimbaUnit = zimba && (menu == 2 || menu == 3)
                                  ? field(QStringLiteral("ResultName50")).toString().trimmed()
                                  : QString();
    for (int k = 1; k <= 80; ++k) {
        if (k == 50 && !zimbaUnit.isEmpty())
            continue;
        const QString valueField = QStringLiteral("Result%1").arg(k);
        const QVariant value = field(valueField);
        QString name = field(QStringLiteral("ResultName%1").arg(k)).toString().trimmed();
        // A nameless result with a non-zero value gets a numbered name; a nameless null or zero is
        // dropped by the check below.
        if (name.isEmpty() && !value.isNull() && value.toDouble() != 0) {
            // A result the device stored without a name prints under its number (a nameless 0 is what some
            // readers store for the results a menu does not have).
            name = QCoreApplication::translate("ReportData", "Ergebnis %1").arg(k);
        }
        // Names "-" and "---" are skipped like empty ones.
        if (name.isEmpty() || name == u"-" || name == u"---")
            continue;
        // "Prüfdauer [sek]": the unit stands in square brackets behind the name.
        QString unit;
        const qsizetype open = name.indexOf(u'[');
        const qsizetype close = name.lastIndexOf(u']');
        // open > 0 requires text before the bracket: "Druck [mbar]" gives unit "mbar" and name
        // "Druck", while a name starting with "[" keeps its brackets.
        if (open > 0 && close > open) {
            unit = name.mid(open + 1, close - open - 1).trimmed();
            name = (name.left(open) + name.mid(close + 1)).trimmed();
        } else if ((k == 1 && !zimbaUnit.isEmpty()) || (k == 2 && menu == 3 && !zimbaUnit.isEmpty())) {
            unit = zimbaUnit;
        }
        // The value is left null when isNoValueResult says the stored value is not a real result.
        m_results.rows << QList<QVariant>{k, name, unit,
                                          isNoValueResult(valueField, value) ? QVariant() : value};
    }
}

// Three keyed prepared queries reused for every measurement, and two tables read once and copied
// into each result.
struct ReportData::Loader::Queries {
    TableQuery data, address, documents;
    Table company, testGases;
};

ReportData::Loader::Loader(TfrmDatenModul& dm)
    : m_dm(dm), m_queries(new Queries{{dm, QStringLiteral("Daten"), QStringLiteral("IntIncNo")},
                                      {dm, QStringLiteral("Adressen"), QStringLiteral("AddressNo")},
                                      {dm, QStringLiteral("Dokumente"), QStringLiteral("IncNo")},
                                      {},
                                      {}}) {
    // Company and test gases are not tied to a measurement, so they are read once here instead of
    // on each load.
    TableQuery(dm, QStringLiteral("Firma")).read(m_queries->company);
    TableQuery(dm, QStringLiteral("Testgase")).read(m_queries->testGases);
}

ReportData::Loader::~Loader() = default;

ReportData ReportData::load(TfrmDatenModul& dm, qint64 intIncNo) {
    // A one-off Loader prepares its queries for a single measurement; keep a Loader to load
    // several.
    return Loader(dm).load(intIncNo);
}

ReportData ReportData::Loader::load(qint64 intIncNo) {
    ReportData d;
    Queries& q = *m_queries;
    q.data.read(d.m_data, intIncNo);
    // A missing measurement is an error, not an empty report.
    if (d.m_data.rows.isEmpty())
        throw DatabaseError(
            QStringLiteral("EDatabaseError"),
            QCoreApplication::translate("ReportData", "Messung %1 nicht gefunden.").arg(intIncNo));
    d.buildResults();
    const int addressNo = fieldIndex(d.m_data.fields, QStringLiteral("AddressNo"));
    const QVariant address = addressNo < 0 ? QVariant() : d.m_data.rows[0][addressNo];
    // Without an address number the address dataset still gets its columns but no rows, so field
    // lists and lookups keep working.
    if (!address.isNull() && !address.toString().isEmpty())
        q.address.read(d.m_address, address);
    else
        d.m_address.fields = q.address.fields();
    d.m_company = q.company;
    // Documents are keyed by IncNo but looked up with the measurement's intIncNo.
    q.documents.read(d.m_documents, intIncNo);
    d.m_testGases = q.testGases;
    // The samples come from the blobs of the row just read.
    std::array<QByteArray, 5> blobs;
    for (int i = 0; i < 5; ++i) {
        const int blob = fieldIndex(d.m_data.fields, QStringLiteral("MeasuredData%1").arg(i));
        // A missing blob column leaves an empty byte array for that sample table.
        if (blob >= 0)
            blobs[i] = d.m_data.rows[0][blob].toByteArray();
    }
    m_dm.Readout.MakeMemoryTables();
    m_dm.Readout.LoadMessTable(blobs);
    // The sample pointers refer to tables held by the data module's Readout, not to copies, so
    // that module must outlive this ReportData.
    for (int i = 0; i < 5; ++i)
        d.m_samples[i] = &m_dm.Readout.Messdaten(i);
    return d;
}

void ReportData::addTable(const QString& userName, std::shared_ptr<const MemTable> table,
                          const QString& name) {
    // Duplicates are allowed, but namedTable returns the first match, so a later table with the
    // same name is never found.
    m_named << Named{userName, name, std::move(table)};
}

const MemTable* ReportData::namedTable(const QString& dataset) const {
    for (const Named& n : m_named)
        if (n.userName.compare(dataset, Qt::CaseInsensitive) == 0 ||
            (!n.name.isEmpty() && n.name.compare(dataset, Qt::CaseInsensitive) == 0))
            return n.table.get();
    return nullptr;
}

bool ReportData::hasDataset(const QString& dataset) const {
    return namedTable(dataset) || sampleIndex(dataset) >= 0 || table(dataset);
}

QStringList ReportData::addedDatasets() const {
    QStringList names;
    for (const Named& n : m_named)
        names << n.userName;
    return names;
}

void ReportData::setVariable(const QString& name, const QVariant& value) {
    // Names compare case-insensitively: setting "Total" after "total" replaces the value and keeps
    // the first spelling.
    for (auto& [n, v] : m_variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    m_variables.append({name, value});
}

std::optional<QVariant> ReportData::variable(const QString& name) const {
    for (const auto& [n, v] : m_variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

int ReportData::sampleIndex(const QString& dataset) const {
    static const QString prefix = QStringLiteral("MeasuredData");
    // Only the prefix plus exactly one character qualifies: "measureddata3" gives 3, while
    // "MeasuredData10" or "MeasuredData5" give -1.
    if (dataset.size() != prefix.size() + 1 || !dataset.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const int i = dataset.back().digitValue();
    // digitValue is -1 for a non-digit; a sample table that was never loaded also yields -1.
    return i >= 0 && i < 5 && m_samples[i] ? i : -1;
}

const ReportData::Table* ReportData::table(const QString& dataset) const {
    const auto is = [&dataset](const char* n) {
        return dataset.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
    };
    if (is("Data"))
        return &m_data;
    if (is("Adresses"))
        return &m_address;
    if (is("Company"))
        return &m_company;
    if (is("Doctuments"))
        return &m_documents;
    if (is("Test_gases"))
        return &m_testGases;
    if (is("Results"))
        return &m_results;
    return nullptr;
}

QStringList ReportData::fields(const QString& dataset) const {
    QStringList names;
    if (const MemTable* m = namedTable(dataset)) {
        for (const FieldDef& f : m->fields())
            names << f.name;
    } else if (const int s = sampleIndex(dataset); s >= 0) {
        for (const FieldDef& f : m_samples[s]->fields())
            names << f.name;
    } else if (const Table* t = table(dataset)) {
        for (const TableField& f : t->fields)
            names << f.name;
    }
    return names;
}

int ReportData::rowCount(const QString& dataset) const {
    if (const MemTable* m = namedTable(dataset))
        return m->recordCount();
    if (const int s = sampleIndex(dataset); s >= 0)
        return m_samples[s]->recordCount();
    const Table* t = table(dataset);
    return t ? t->rows.size() : 0;
}

QVariant ReportData::value(const QString& dataset, const QString& field, int row) const {
    if (const MemTable* m = namedTable(dataset)) {
        const int i = m->fieldIndex(field);
        return i < 0 || row < 0 || row >= m->recordCount() ? QVariant() : m->valueAt(row, i);
    }
    if (const int s = sampleIndex(dataset); s >= 0) {
        const MemTable& m = *m_samples[s];
        int i = m.fieldIndex(field);
        static const QString channel = QStringLiteral("Channel");
        // A field "ChannelN" that is not a real column names the N-th filled AD column: with AD0
        // and AD3 filled, Channel2 reads AD3, while Channel0 or Channel3 read nothing.
        if (i < 0 && field.startsWith(channel, Qt::CaseInsensitive)) {
            bool ok = false;
            const int k = QStringView(field).mid(channel.size()).toInt(&ok);
            auto& [rows, filled] = m_channels[static_cast<std::size_t>(s)];
            // The filled-channel list is cached per sample table and recomputed only when its row
            // count changes.
            if (rows != m.recordCount()) {
                filled = ChartData::filledChannels(m);
                rows = m.recordCount();
            }
            if (ok && k >= 1 && k <= filled.size())
                i = m.fieldIndex(filled.at(k - 1));
        }
        return i < 0 || row < 0 || row >= m.recordCount() ? QVariant() : m.valueAt(row, i);
    }
    const Table* t = table(dataset);
    // An out-of-range row or unknown dataset gives an invalid QVariant, which reportText turns
    // into empty text.
    if (!t || row < 0 || row >= t->rows.size())
        return {};
    const int i = fieldIndex(t->fields, field);
    return i < 0 ? QVariant() : t->rows[row][i];
}

QString reportText(const QVariant& v, const QLocale& locale, int decimals) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        // Numbers, dates and times as every list shows them.
        return DisplayText::value(v, decimals, locale);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers print as plain digits, without the locale's grouping.
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        // Booleans print as the fixed words True and False, independent of the locale.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return {}; // binary data (an image, a pen stream) has no text
    default:
        return v.toString();
    }
}
