/*
 * Copies legacy tables into the SQLite target. The ColumnMaps give, per table, lines
 * "target=legacy" that pair a target column with a legacy one. copyTable checks a map against both
 * sides and asks the user when target columns are missing. It then inserts each row inside one
 * transaction, with keys counting up from the target's current maximum. For the Data table, each
 * of up to five measured-data blobs is decoded through the LegacyStreamReader, copied into the
 * target's sample layout and recompressed. Each table's outcome (Copied, Declined or Failed) is
 * appended to m_results, which allCopied reads; CopyDataDBISAMtoSQLite drives a fixed list of
 * seven tables.
 */
#include "TableConverter.h"

#include "DatabaseError.h"
#include "MemTableStream.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "ZlbArchive.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace ColumnMaps {

namespace {
// Zips the two lists position by position, so pairs({"A"}, {"B"}) gives "A=B". legacy must hold at
// least as many names as targets, because l is advanced once per target without a check.
QStringList pairs(std::initializer_list<const char*> targets, std::initializer_list<const char*> legacy) {
    QStringList lines;
    auto l = legacy.begin();
    for (const char* t : targets)
        lines << QString::fromLatin1(t) + u'=' + QString::fromLatin1(*l++);
    return lines;
}
} // namespace

// 33 fixed pairs, then 100 result lines, 5 CB, 2 FDate, 3 Remark, 6 FreeText and 4 barcode lines:
// 153 lines in all. MeasuredData0 pairs with "Messdaten", which has no digit, matching the column
// name convertMeasuredData reports for index 0.
QStringList daten() {
    QStringList m = pairs({"IntIncNo",      "AddressNo",
                           "Name",          "FirstName",
                           "ExtraInfo",     "Street",
                           "HouseNo",       "HouseNoSuffix",
                           "Country",       "PostCode",
                           "District",      "City",
                           "Memo",          "Type",
                           "SerNoMeas",     "SerialNo",
                           "SW_version",    "StartTimeMeas",
                           "StartDateMeas", "StopTimeMeas",
                           "StopDateMeas",  "DataStorageInterval",
                           "AD_channel",    "MenuNumber",
                           "MenuName",      "DurationMeas",
                           "MeasuredData0", "MeasuredData1",
                           "MeasuredData2", "MeasuredData3",
                           "MeasuredData4", "StorageMode",
                           "ServiceDate"},
                          {"IntLfdNr",
                           "AdressNr",
                           "Name",
                           "Vorname",
                           "Zusatz",
                           "Strasse",
                           "HausNr",
                           "HausNrZusatz",
                           "Land",
                           "PLZ",
                           "Ortsteil",
                           "Ort",
                           "Memo",
                           "Typ",
                           "LfdMessNr",
                           "Seriennummer",
                           "SWVersion",
                           "StartzeitMessung",
                           "StartdatumMessung",
                           "StopzeitMessung",
                           "StopdatumMessung",
                           "Datenspeicherintervall",
                           "AD_Kanaele",
                           "MenuNr",
                           "MenuBezeichnung",
                           "DauerMessung",
                           "Messdaten",
                           "Messdaten1",
                           "Messdaten2",
                           "Messdaten3",
                           "Messdaten4",
                           "Speichermodus",
                           "Servicedatum"});
    // Results 1 to 50 are always mapped; addResultPairs adds those from 51 up.
    for (int k = 1; k <= 50; ++k)
        m << QStringLiteral("ResultName%1=BezErg%1").arg(k) << QStringLiteral("Result%1=Erg%1").arg(k);
    for (int k = 1; k <= 5; ++k)
        m << QStringLiteral("CB%1=CB%1").arg(k);
    m << QStringLiteral("FDate1=FDatum1") << QStringLiteral("FDate2=FDatum2");
    for (int k = 1; k <= 3; ++k)
        m << QStringLiteral("Remark%1=Bemerkung%1").arg(k);
    for (int k = 1; k <= 6; ++k)
        m << QStringLiteral("FreeText%1=Freitext%1").arg(k);
    m << QStringLiteral("Barcode1=Barcode1") << QStringLiteral("Barcode2=Barcode2")
      << QStringLiteral("BarcodePC1=BarcodePC1") << QStringLiteral("BarcodePC2=BarcodePC2");
    return m;
}

QStringList adressen() {
    return pairs({"AddressNo", "Name", "FirstName", "ExtraInfo", "Street", "HouseNo", "HouseNoSuffix",
                  "Country", "PostCode", "District", "City", "Memo"},
                 {"AdressNr", "Name", "Vorname", "Zusatz", "Strasse", "HausNr", "HausNrZusatz", "Land", "PLZ",
                  "Ortsteil", "Ort", "Memo"});
}

QStringList firma() {
    return pairs({"Type", "Company", "Department", "Name", "FirstName", "ExtraInfo1", "ExtraInfo2",
                  "ExtraInfo3", "Street", "PostCode", "City", "Phone", "Fax", "Email", "Homepage", "Logo"},
                 {"TYP", "FIRMA", "ABTEILUNG", "NAME", "VORNAME", "ZUSATZ1", "ZUSATZ2", "ZUSATZ3", "STRASSE",
                  "PLZ", "ORT", "TELEFON", "FAX", "EMAIL", "WWW", "LOGO"});
}

QStringList design() {
    return pairs({"Name", "Data"}, {"NAME", "DATEN"});
}

QStringList dokumente() {
    return pairs({"IncNo", "Description", "Info", "Document"}, {"LfdNr", "Beschreibung", "Info", "OLE"});
}

QStringList dropList() {
    return pairs({"DropList", "Text"}, {"DROPLIST", "TEXT"});
}

// The name line plus four lines for each of the nine sensors gives 37 lines.
QStringList testgase() {
    QStringList m{QStringLiteral("Name=NAME")};
    for (int n = 1; n <= 9; ++n)
        m << QStringLiteral("GasSensor%1=GAS_SENSOR%1").arg(n)
          << QStringLiteral("Concentration%1=KONZ%1").arg(n)
          << QStringLiteral("Tolerance_Value_min%1=Toleranz_Messwert_min%1").arg(n)
          << QStringLiteral("Tolerance_Value_max%1=Toleranz_Messwert_max%1").arg(n);
    return m;
}

} // namespace ColumnMaps

// The classes are tried in this order. A DatabaseError names itself, and anything not listed
// becomes "Exception".
QString errorClassName(const std::exception& e) {
    if (const auto* d = dynamic_cast<const DatabaseError*>(&e))
        return d->className();
    if (dynamic_cast<const LegacyTableError*>(&e))
        return QStringLiteral("LegacyTableError");
    if (dynamic_cast<const StreamFormatError*>(&e))
        return QStringLiteral("StreamFormatError");
    if (dynamic_cast<const MemTableError*>(&e))
        return QStringLiteral("MemTableError");
    if (dynamic_cast<const ZlbError*>(&e))
        return QStringLiteral("ZlbError");
    return QStringLiteral("Exception");
}

// A DatabaseError gives its message() rather than what().
QString errorMessage(const std::exception& e) {
    if (const auto* d = dynamic_cast<const DatabaseError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

namespace {

// The message of a table whose copy failed and was rolled back.
QString transferError(const QString& table, const QString& className, const QString& message) {
    return QStringLiteral("Error: In transfer of \"") + table + QStringLiteral("\".\r\r\nError class: ") +
           className + QStringLiteral("\r\nError message: ") + message;
}

} // namespace

// Both sample tables get the fields of sampleTableFields, so CopyFieldValues between them pairs
// identical layouts. m_datenMap starts as ColumnMaps::daten; addResultPairs and addUserColumns
// must be called before the Data table is copied, or their lines are missing.
TableConverter::TableConverter(QSqlDatabase target, ConverterUi& ui, const LegacyStreamReader& streams)
    : m_db(std::move(target)), m_ui(ui), m_streams(streams), m_datenMap(ColumnMaps::daten()),
      m_legacySamples(QStringLiteral("Messdatenx")), m_samples(QStringLiteral("Messdaten")) {
    makeMemoryTable(m_samples, sampleTableFields());
    makeMemoryTable(m_legacySamples, sampleTableFields());
}

// Example: amount 80 adds ResultName51 to ResultName80 and Result51 to Result80, 60 lines in all;
// any amount up to 50 adds none.
void TableConverter::addResultPairs(int amount) {
    for (int k = 51; k <= amount; ++k)
        m_datenMap << QStringLiteral("ResultName%1=BezErg%1").arg(k)
                   << QStringLiteral("Result%1=Erg%1").arg(k);
}

// Target Data columns whose names contain "_all_" or start with "_" map to legacy columns of the
// same name. If the legacy table lacks them, CheckFieldMapping lists them only as missing legacy
// columns, which asks nothing.
void TableConverter::addUserColumns() {
    for (const TableField& f : sqliteTableFields(m_db, QStringLiteral("Data")))
        if (f.name.contains(QStringLiteral("_all_")) || f.name.startsWith(u'_'))
            m_datenMap << f.name + u'=' + f.name;
}

bool TableConverter::CheckFieldMapping(const MemTable& source, const QList<QString>& targetColumns,
                                       const QStringList& map, QString& missingLegacy,
                                       QString& missingTarget) {
    // Target names are compared ignoring case, and legacy names go through fieldIndex. A line
    // without "=" is taken as a target name with an empty legacy name. Each missing name is added
    // with CRLF after it, and true comes only when both lists are empty.
    missingLegacy.clear();
    missingTarget.clear();
    for (const QString& line : map) {
        const qsizetype eq = line.indexOf(u'=');
        const QString target = eq < 0 ? line : line.left(eq);
        const QString legacy = eq < 0 ? QString() : line.mid(eq + 1);
        bool found = false;
        for (const QString& c : targetColumns)
            found = found || c.compare(target, Qt::CaseInsensitive) == 0;
        if (!found)
            missingTarget += target + QStringLiteral("\r\n");
        if (source.fieldIndex(legacy) < 0)
            missingLegacy += legacy + QStringLiteral("\r\n");
    }
    return missingLegacy.isEmpty() && missingTarget.isEmpty();
}

// An empty result list counts as all copied.
bool TableConverter::allCopied() const {
    for (const TableResult& r : m_results)
        if (r.outcome != Outcome::Copied)
            return false;
    return true;
}

QByteArray TableConverter::convertMeasuredData(const QVariant& legacyBlob, int index,
                                               const MemTable& source) {
    // A missing or null legacy value becomes the compressed form of an empty byte array rather
    // than staying null.
    if (!legacyBlob.isValid() || legacyBlob.isNull())
        return compressBlob({});
    // Each blob goes through its own emptied pair of tables: no samples of another blob or row remain.
    m_samples.emptyTable();
    m_legacySamples.emptyTable();
    try {
        // On failure the message names the 1-based legacy row and the blob column. Index 0 is
        // "Messdaten" and k is "Messdaten<k>", so the third row's MeasuredData2 gives "Row 3,
        // column "Messdaten2": ...".
        m_streams.loadFromStream(legacyBlob.toByteArray(), m_legacySamples);
    } catch (const LegacyTableError& e) {
        // The message names the legacy row and blob column that were refused.
        const QString column =
            index == 0 ? QStringLiteral("Messdaten") : QStringLiteral("Messdaten%1").arg(index);
        throw LegacyTableError(QStringLiteral("Row %1, column \"%2\": %3")
                                   .arg(source.recNo() + 1)
                                   .arg(column, QString::fromUtf8(e.what()))
                                   .toStdString());
    }
    MemTableRecord from(m_legacySamples);
    MemTableRecord to(m_samples);
    // Every decoded row is copied, by field, into the target sample table.
    for (m_legacySamples.first(); !m_legacySamples.eof(); m_legacySamples.next()) {
        m_samples.append();
        CopyFieldValues(from, to);
        m_samples.post();
    }
    // The samples are written with writeMemTableStream and then compressed; that result replaces
    // the legacy blob in the row.
    return compressBlob(writeMemTableStream(m_samples));
}

// Plain tables use the key "ID" and get no blob conversion.
bool TableConverter::CopyData(MemTable& source, const QString& targetTable, const QStringList& map) {
    return copyTable(source, targetTable, QStringLiteral("ID"), map, false);
}

bool TableConverter::CopyAndCompressData(MemTable& source) {
    return copyTable(source, QStringLiteral("Data"), QStringLiteral("IntIncNo"), m_datenMap, true);
}

// The target's columns are read first. If sqliteTableFields throws a DatabaseError, the list stays
// empty and every mapped target column counts as missing, which leads to the question below.
bool TableConverter::copyTable(MemTable& source, const QString& targetTable, const QString& keyColumn,
                               const QStringList& map, bool measurements) {
    m_ui.tableStarted(targetTable, source.recordCount());
    QList<QString> targetColumns;
    try {
        for (const TableField& f : sqliteTableFields(m_db, targetTable))
            targetColumns << f.name;
    } catch (const DatabaseError&) {
    }
    // The map is checked before the transaction starts, so a declined table leaves nothing open.
    QString missingLegacy, missingTarget;
    // Only missing target columns lead to a question; missing legacy columns alone let the copy go
    // on.
    if (!CheckFieldMapping(source, targetColumns, map, missingLegacy, missingTarget) &&
        !missingTarget.isEmpty()) {
        const QString question =
            QStringLiteral(
                "The import file has got some fields that do not exist in MX9 database in the table '") +
            targetTable +
            QStringLiteral("'. \r\nAccordingly some data might drop away during import.\r\nDo you "
                           "want to go on?\r\n\r\n") +
            missingTarget;
        if (!m_ui.askGoOn(question)) {
            // A declined table counts as not copied, so allCopied is false and the run ends with
            // TablesNotCopied.
            m_results.append({targetTable, Outcome::Declined, QStringLiteral("not copied: columns missing")});
            return false;
        }
    }

    // Rolling back discards every row already inserted for this table, so a table is either copied
    // whole or not at all.
    const auto failed = [&](const QString& className, const QString& message) {
        m_db.rollback();
        m_results.append({targetTable, Outcome::Failed, message});
        m_ui.showError(transferError(targetTable, className, message));
        return false;
    };
    if (!m_db.transaction())
        return failed(QStringLiteral("DatabaseError"), m_db.lastError().text().trimmed());
    try {
        // Each row starts as a copy of this blank row; a missing key column fails the table inside
        // the transaction.
        const SqlRow blank(m_db, targetTable);
        const int keyIndex = blank.fieldIndex(keyColumn);
        if (keyIndex < 0)
            throw DatabaseError(QStringLiteral("%1: key column %2 not found").arg(targetTable, keyColumn));
        QSqlQuery q(m_db);
        // The driver escapes the table and key names, since they are written into the SQL text.
        const auto quote = [&](const QString& id, QSqlDriver::IdentifierType type) {
            return m_db.driver()->escapeIdentifier(id, type);
        };
        if (!q.exec(QStringLiteral("SELECT MAX(%1) FROM %2")
                        .arg(quote(keyColumn, QSqlDriver::FieldName),
                             quote(targetTable, QSqlDriver::TableName))) ||
            !q.next())
            throw DatabaseError(q.lastError().text().trimmed());
        // On an empty table MAX is NULL, which toLongLong turns into 0, so keys start at 1. With a
        // maximum of 41 the rows get 42, 43 and so on.
        qint64 nextKey = q.value(0).toLongLong() + 1;
        // The SELECT is released before the inserts start.
        q.finish();

        // A blob column that the target lacks has index -1 and is skipped below.
        const int blobIndex[5] = {blank.fieldIndex(u"MeasuredData0"), blank.fieldIndex(u"MeasuredData1"),
                                  blank.fieldIndex(u"MeasuredData2"), blank.fieldIndex(u"MeasuredData3"),
                                  blank.fieldIndex(u"MeasuredData4")};
        MemTableRecord from(source);
        for (source.first(); !source.eof(); source.next()) {
            m_ui.rowReached(source.recNo() + 1);
            SqlRow row = blank;
            CopyFieldValues(from, row, &map);
            // The key is set after the mapped copy, so any legacy value in the key column is
            // replaced by the new key.
            row.setValue(keyIndex, nextKey);
            // convertMeasuredData gets the value already copied into the row, which is the legacy
            // blob under its mapped name, and the converted blob replaces it.
            if (measurements)
                for (int k = 0; k < 5; ++k)
                    if (blobIndex[k] >= 0)
                        row.setValue(blobIndex[k], convertMeasuredData(row.value(blobIndex[k]), k, source));
            row.insert();
            ++nextKey;
        }
        if (!m_db.commit())
            throw DatabaseError(m_db.lastError().text().trimmed());
    } catch (const std::exception& e) {
        // Any std::exception, including a refused blob or insert, rolls back the whole table and
        // records its class and message.
        return failed(errorClassName(e), errorMessage(e));
    }
    m_results.append({targetTable, Outcome::Copied, {}});
    return true;
}

void TableConverter::CopyDataDBISAMtoSQLite(const LegacyTableSource& source) {
    struct Step {
        const char* legacy;
        const char* target;
        QStringList map;
    };
    // Steps run in this fixed order. The Data step's empty map is not used, because
    // CopyAndCompressData copies with m_datenMap.
    const Step steps[] = {{"Adressen", "Addresses", ColumnMaps::adressen()},
                          {"Firma", "Company", ColumnMaps::firma()},
                          {"Daten", "Data", {}},
                          {"Design", "Design", ColumnMaps::design()},
                          {"Dokumente", "Documents", ColumnMaps::dokumente()},
                          {"DropList", "DropList", ColumnMaps::dropList()},
                          {"Testgase", "TestGases", ColumnMaps::testgase()}};
    for (const Step& s : steps) {
        MemTable legacy(QString::fromLatin1(s.legacy));
        const bool isData = QLatin1StringView(s.target) == QLatin1StringView("Data");
        try {
            // A backup without the measurement table converts as one with an empty measurement table.
            if (isData && !source.hasTable(legacy.name())) {
                // The table is opened with no fields and no rows, so the copy inserts nothing.
                legacy.open();
            } else {
                source.openTable(legacy.name(), legacy);
            }
        } catch (const std::exception& e) {
            // An open failure is recorded and shown here, because copyTable never runs for this
            // table; the remaining steps still go on.
            m_results.append({QString::fromLatin1(s.target), Outcome::Failed, errorMessage(e)});
            m_ui.showError(transferError(QString::fromLatin1(s.target), errorClassName(e), errorMessage(e)));
            continue;
        }
        // The return values are not needed here; every outcome is already in m_results.
        if (isData)
            CopyAndCompressData(legacy);
        else
            CopyData(legacy, QString::fromLatin1(s.target), s.map);
    }
}
