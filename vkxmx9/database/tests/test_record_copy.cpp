/*
 * Tests how measurement rows move between the in-memory read-out tables and the database, run once
 * per provider (SQLite and MySQL) through a parameterised fixture that supplies dm, sql and
 * scalar. The read-out test follows the save path: address fields and then header fields are
 * copied into a new measurement row, the row is inserted, and the sample tables are saved under
 * the returned id, then loaded back. Further tests cover deleting rows with their documents,
 * duplicating a template row, copying fields by name or by mapping between MemTables,
 * eight-character date and time texts, and the parsing and quick checking of values read straight
 * from SQLite.
 */
#include "DatabaseError.h"
#include "MemTableStream.h"
#include "RecordCopy.h"

#include "tests/ProviderFixture.h"

#include <QDateTime>

using dbtest::ProviderFixture;

namespace {

class RecordCopyTest : public ProviderFixture {};

TEST_P(RecordCopyTest, ReadoutSavePathStoresAddressHeaderAndSamples) {
    // The device kind must be set before newMeasurementRow runs: it is what puts "Tollex" into
    // Type, checked below, while the later test shows Type stays empty without it.
    dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Tollex;
    sql("INSERT INTO Addresses (AddressNo, Name, Street, HouseNo, City, PostCode) VALUES (?, ?, ?, ?, ?, ?)",
        {"A-7", "Huber", "Hauptstr.", 12, "Linz", "4020"});
    // MAX(ID) gives the id of the address just inserted, since that is the newest row.
    const QVariant addressId = scalar("SELECT MAX(ID) FROM Addresses");

    // The header row of a read-out.
    ReadoutTables& ro = dm->Readout;
    ro.Messungen.append();
    ro.Messungen.setValue(u"SerialNo", "22GT0042");
    ro.Messungen.setValue(u"StartDateMeas", QDate(2019, 6, 15));
    ro.Messungen.setValue(u"StartTimeMeas", QTime(12, 0, 5));
    ro.Messungen.setValue(u"MenuNumber", 3);
    ro.Messungen.setValue(u"Result80", 1.5);
    ro.Messungen.setValue(u"MessInfo", "only in the read-out");
    ro.Messungen.post();
    // Each sample record is time first, then AD0, AD1 and so on: Messdaten(0) gets AD0 = 99.5, and
    // Messdaten(2) leaves AD0 null ({}) and sets AD1 = 7.0, as the checks after loading show.
    MemTable& samples = ro.Messdaten(0);
    samples.appendRecord({QDateTime(QDate(2019, 6, 15), QTime(12, 0, 5), Qt::UTC), 99.5});
    ro.Messdaten(2).appendRecord({QDateTime(QDate(2019, 6, 15), QTime(12, 0, 6), Qt::UTC), {}, 7.0});

    SqlRow address(*dm, "Addresses");
    ASSERT_TRUE(address.load("ID", addressId));
    SqlRow row = newMeasurementRow(*dm);
    // Address first, header second: a field named in both ends up with the header's value.
    CopyFieldValues(address, row);
    MemTableRecord header(ro.Messungen);
    CopyFieldValues(header, row);
    const qint64 id = row.insert().toLongLong();
    ASSERT_GT(id, 0);
    // The sample tables are written into the row only after the insert, because they need the id
    // the insert returned.
    ro.SaveMessTable2(*dm, id);

    SqlRow stored(*dm, "Data");
    ASSERT_TRUE(stored.load("IntIncNo", id));
    EXPECT_EQ(stored.value(u"Type").toString(), "Tollex");
    EXPECT_EQ(stored.value(u"Name").toString(), "Huber");
    EXPECT_EQ(stored.value(u"City").toString(), "Linz");
    EXPECT_EQ(stored.value(u"HouseNo").toInt(), 12);
    EXPECT_EQ(stored.value(u"SerialNo").toString(), "22GT0042");
    EXPECT_EQ(stored.value(u"MenuNumber").toInt(), 3);
    EXPECT_EQ(stored.value(u"Result80").toDouble(), 1.5);
    // Result79 was never set, so it must come back absent or null.
    EXPECT_FALSE(stored.value(u"Result79").isValid() && !stored.value(u"Result79").isNull());
    EXPECT_EQ(stored.value(u"StartDateMeas").toDate(), QDate(2019, 6, 15));
    EXPECT_EQ(stored.value(u"StartTimeMeas").toTime(), QTime(12, 0, 5));
    // The raw check runs the sqlite3 tool on the database file, so it only applies to SQLite; it
    // shows dates and times are stored as ISO text and the first sample blob starts with a fixed
    // two-byte prefix.
    if (!isMySql()) {
        EXPECT_EQ(dbtest::sqlite3(
                      dm->DatabaseFileName,
                      QString("SELECT StartDateMeas||' '||StartTimeMeas||' '||hex(substr(MeasuredData0,1,2)) "
                              "FROM Data WHERE IntIncNo = %1")
                          .arg(id)),
                  "2019-06-15 12:00:05 789C");
    }

    // Loading the row fills all five sample tables from its blobs; empty ones keep their fields.
    samples.close();
    // The first sample table is emptied so the values seen after loading can only come from the
    // stored row, not from the record appended above.
    samples.emptyTable();
    ro.LoadMessTable(*dm, id);
    ASSERT_EQ(ro.Messdaten(0).recordCount(), 1);
    EXPECT_EQ(ro.Messdaten(0).value(u"AD0").toDouble(), 99.5);
    EXPECT_EQ(ro.Messdaten(2).value(u"AD1").toDouble(), 7.0);
    EXPECT_EQ(ro.Messdaten(1).recordCount(), 0);
    // Messdaten(1) never had samples; after loading it has no records but keeps all 33 fields.
    EXPECT_EQ(ro.Messdaten(1).fieldCount(), 33);
    MemTable chart;
    // This variant fills a table the caller passes in; the one sample of Messdaten(0) gives one
    // record.
    ro.LoadMessTable_MultipleMeasurements(*dm, id, chart);
    EXPECT_EQ(chart.recordCount(), 1);

    // A row whose blobs are empty (or null) gives empty tables and no error.
    SqlRow bare = newMeasurementRow(*dm);
    const qint64 bareId = bare.insert().toLongLong();
    // MeasuredData1 gets an empty but non-null blob, so one load covers both null and empty blobs.
    sql("UPDATE Data SET MeasuredData1 = ? WHERE IntIncNo = ?", {QByteArray(""), bareId});
    ro.LoadMessTable(*dm, bareId);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ro.Messdaten(i).recordCount(), 0) << i;
    // An id with no row throws DatabaseError.
    EXPECT_THROW(ro.LoadMessTable(*dm, 999999), DatabaseError);
}

TEST_P(RecordCopyTest, NewRowBeforeAnyDeviceKindHasEmptyType) {
    SqlRow row = newMeasurementRow(*dm);
    const QVariant id = row.insert();
    EXPECT_EQ(scalar("SELECT Type FROM Data WHERE IntIncNo = ?", {id}).toString(), "");
}

TEST_P(RecordCopyTest, DeletingARowTakesExactlyItsDocumentsInOneTransaction) {
    for (int id : {1, 2})
        sql("INSERT INTO Data (IntIncNo, Name) VALUES (?, 'x')", {id});
    // Row 1 owns three documents and row 2 owns one, so the counts below show only the deleted
    // row's documents went.
    for (int incNo : {1, 1, 1, 2})
        sql("INSERT INTO Documents (IncNo, Description) VALUES (?, 'doc')", {incNo});
    deleteMeasurementRows(*dm, {1});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Documents WHERE IncNo = 1").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Documents WHERE IncNo = 2").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Data").toInt(), 1);

    // When the row itself cannot be deleted, its documents stay.
    sql(isMySql()
            ? "CREATE TRIGGER data_locked BEFORE DELETE ON Data FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'locked'"
            : "CREATE TRIGGER data_locked BEFORE DELETE ON Data BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // The trigger aborts every delete on Data in both SQL dialects; row 2's document surviving
    // shows the document delete was rolled back with the failed row delete.
    EXPECT_THROW(deleteMeasurementRows(*dm, {2}), DatabaseError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Documents WHERE IncNo = 2").toInt(), 1);
}

TEST_P(RecordCopyTest, InsertCopyDuplicatesATemplateRow) {
    sql("INSERT INTO Reports (Type, Text, Info, Report) VALUES ('Vortan', 'Vorlage', '3', ?)",
        {QByteArray("\x01\x02", 2)});
    if (isMySql()) {
        // The server keeps template names unique per type, so an exact copy is refused there.
        EXPECT_THROW(InsertCopy(*dm, "Reports", "Text", "Vorlage"), DatabaseError);
        return;
    }
    // The count of 2 shows the copy carries Type and Info as well, not just Text.
    InsertCopy(*dm, "Reports", "Text", "Vorlage");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Reports WHERE Text = 'Vorlage' AND Info = '3' AND Type = 'Vortan'")
                  .toInt(),
              2);
}

// Each TEST_P runs once per provider name; providerName turns the name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Providers, RecordCopyTest, ::testing::Values(QString("SQLite"), QString("MySQL")),
                         dbtest::providerName);

// Adds the fields, opens the table and appends one record, so the following setValue calls write
// into that record.
MemTable* table(MemTable& t, std::initializer_list<std::pair<const char*, TFieldType>> fields) {
    for (const auto& [name, type] : fields)
        t.addField(name, type);
    t.open();
    t.append();
    return &t;
}

TEST(CopyFieldValues, ByNameAndByMapping) {
    MemTable src, dest;
    table(src, {{"ID", TFieldType::ftInteger},
                {"Name", TFieldType::ftString},
                {"Wert", TFieldType::ftFloat},
                {"Leer", TFieldType::ftString},
                {"NurQuelle", TFieldType::ftString}});
    src.setValue(u"ID", 5);
    src.setValue(u"Name", "Huber");
    src.setValue(u"Wert", "2.5"); // stays text here, converts into the float field below
    // The destination names differ in case from the source ("id"/"ID", "NAME"/"Name"), so the
    // by-name copy is shown to ignore case.
    table(dest, {{"id", TFieldType::ftAutoInc},
                 {"NAME", TFieldType::ftString},
                 {"Wert", TFieldType::ftString},
                 {"Leer", TFieldType::ftString},
                 {"Ziel", TFieldType::ftFloat}});
    dest.setValue(u"Leer", "vorher");
    MemTableRecord s(src), d(dest);

    EXPECT_TRUE(CopyFieldValues(s, d));
    EXPECT_FALSE(dest.value(u"id").isValid()) << "auto-increment fields are left to the table";
    EXPECT_EQ(dest.value(u"NAME").toString(), "Huber");
    EXPECT_EQ(dest.value(u"Wert").toString(), "2.5");
    EXPECT_FALSE(dest.value(u"Leer").isValid()) << "null copies as null";

    // Entries read "destination=source". Ones naming a missing field, or lacking "=", are skipped
    // without making the call return false. "Ziel=Wert" turns the text "2.5" into the float 2.5,
    // and "id=ID" writes even the auto-increment field.
    const QStringList mapping = {"Ziel=Wert", "id=ID", "Fehlt=Name", "Name=Fehlt", "kein Gleichheitszeichen"};
    EXPECT_TRUE(CopyFieldValues(s, d, &mapping));
    EXPECT_EQ(dest.value(u"Ziel").toDouble(), 2.5);
    EXPECT_EQ(dest.value(u"id").toInt(), 5) << "a mapping names its fields itself";
}

TEST(ShortTexts, DateAndTimeInEightCharacters) {
    // The year keeps two digits, so 2000 becomes "00".
    EXPECT_EQ(SystemDateToStr8(QDate(2021, 3, 5)), "05.03.21");
    EXPECT_EQ(SystemDateToStr8(QDate(2000, 12, 31)), "31.12.00");
    EXPECT_EQ(SystemTimeToStr8(QTime(7, 4, 9)), "07:04:09");
    // Milliseconds are dropped to keep eight characters.
    EXPECT_EQ(SystemTimeToStr8(QTime(23, 59, 59, 999)), "23:59:59");
}

} // namespace

// Date and time texts of SQLite files in every form they are read in, and texts that are no date or time.
TEST(StoredDateTime, ReadsTheStoredTextFormsAndRefusesOthers) {
    // A text holding only a time is read on the day 1899-12-30.
    const QDate day(2024, 3, 5), zero(1899, 12, 30);
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-05", QDateTime(day, QTime(0, 0), Qt::UTC)},
        {" 2024-03-05 10:11:12 ", QDateTime(day, QTime(10, 11, 12), Qt::UTC)},
        {"2024-03-05 10:11:12.345", QDateTime(day, QTime(10, 11, 12, 345), Qt::UTC)},
        {"2024-03-05T10:11:12", QDateTime(day, QTime(10, 11, 12), Qt::UTC)},
        {"2024-03-31 02:30:00", QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)},
        {"10:11:12", QDateTime(zero, QTime(10, 11, 12), Qt::UTC)},
        {"10:11:12.345", QDateTime(zero, QTime(10, 11, 12, 345), Qt::UTC)},
        {"10:11", QDateTime(zero, QTime(10, 11), Qt::UTC)},
        {"2024-02-30", QDateTime()},
        {"2024-03-05 25:00:00", QDateTime()},
        {"2024-03-05 10:11", QDateTime()},
        {"2024-03-05X10:11:12", QDateTime()},
        {"24:00:00", QDateTime()},
        {"2O24-03-05", QDateTime()},
        {"Montag", QDateTime()},
    };
    // Each text is also run through storedValueProblem for a DATE column: it must report no
    // problem exactly when the text parsed to a valid date and time.
    for (const auto& c : cases) {
        const QDateTime got = storedDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(got, c.expected) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(got.timeSpec(), Qt::UTC) << c.text;
        }
        const TableField column{QStringLiteral("StartDateMeas"), QStringLiteral("DATE"), TFieldType::ftDate};
        EXPECT_EQ(storedValueProblem(QString::fromLatin1(c.text), column).isEmpty(), c.expected.isValid())
            << c.text;
    }
}

// The quick check of values read straight from SQLite never lets through what the full check refuses, and it
// is sure of the usual values itself.
TEST(FitsAsStored, AgreesWithTheFullCheck) {
    // A connection under its own name is used so that no other connection is touched; after
    // closing, the handle is reset before removeDatabase, because Qt expects no QSqlDatabase copy
    // to be alive when a connection is removed.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fitsAsStored"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        const TableField text{QStringLiteral("Name"), QStringLiteral("VARCHAR(5)"), TFieldType::ftWideString,
                              5};
        const TableField memo{QStringLiteral("Memo"), QStringLiteral("TEXT"), TFieldType::ftMemo};
        const TableField integer{QStringLiteral("HouseNo"), QStringLiteral("INTEGER"), TFieldType::ftInteger};
        const TableField real{QStringLiteral("Result1"), QStringLiteral("FLOAT"), TFieldType::ftFloat};
        const TableField date{QStringLiteral("StartDateMeas"), QStringLiteral("DATE"), TFieldType::ftDate};
        const TableField time{QStringLiteral("StartTimeMeas"), QStringLiteral("TIME"), TFieldType::ftTime};
        const TableField blob{QStringLiteral("MeasuredData0"), QStringLiteral("BLOB"), TFieldType::ftBlob};
        const struct {
            const char* sql;
            const TableField& column;
            bool quick; // whether the quick check is sure it fits
        } cases[] = {
            {"NULL", integer, true},
            {"'Meier'", text, true},
            {"'Meiers'", text, false},
            {"'ÄÖÜäß'", text, true}, // five characters in ten bytes
            {"'ÄÖÜäßx'", text, false},
            {"'😀😀'", text, true},                       // four UTF-16 units
            {"'😀😀😀'", text, false},                     // six
            {"CAST(x'4dff' AS TEXT)", text, false},     // malformed UTF-8
            {"CAST(x'eda080' AS TEXT)", memo, false},   // an encoded surrogate
            {"CAST(x'c0af' AS TEXT)", memo, false},     // an overlong form
            {"CAST(x'f4908080' AS TEXT)", memo, false}, // above U+10FFFF
            {"CAST(x'e282' AS TEXT)", memo, false},     // cut short
            {"'      '", text, false},                  // blank, so it fits: the full check tells
            {"printf('%.9000c', 'x')", memo, true},
            {"x'00'", text, false},
            {"x'00'", blob, true},
            {"x''", blob, true},
            {"12", text, true},
            {"123456", text, false},
            {"7", integer, true},
            {"7.0", integer, true},
            {"7.5", integer, false},
            {"'7'", integer, false},
            {"'viel'", integer, false},
            {"2.5", real, true},
            {"'2.5'", real, false},
            {"x'01'", real, false},
            {"'2024-03-05'", date, true},
            {"'2024-02-30'", date, false},
            {"' 2024-03-05 '", date, false},
            {"'2024-03-05 10:11:12.345'", date, true},
            {"'10:11:12'", time, true},
            {"'10:61'", time, false},
            {"'2024-03-05 10:11:12.345678901234'", date, false},
            {"2460374.5", date, true},
            {"'ÄÖ'", date, false},
        };
        QStringList columns;
        for (const auto& c : cases)
            columns << QString::fromUtf8(c.sql);
        // All cases go into the columns of one SELECT row, so column i holds case i.
        NativeStatement query(db, QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")));
        ASSERT_TRUE(query.next());
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto& c = cases[i];
            // The quick check reads the native statement handle directly. When it is sure, the
            // full check on the same native value must find no problem. When it is not sure,
            // nothing is asserted, because the full check decides those values.
            const bool quick = fitsAsStored(query.handle(), i, c.column);
            EXPECT_EQ(quick, c.quick) << c.sql;
            if (quick) {
                EXPECT_EQ(storedValueProblem(nativeColumnValue(query.handle(), i), c.column), QString())
                    << c.sql;
            }
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fitsAsStored"));
}
