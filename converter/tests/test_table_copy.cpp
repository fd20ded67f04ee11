// Table copy by column maps into SQLite targets, checked with the sqlite3 tool and the independent python3
// blob reader.
#include "ConverterRun.h"
#include "ConverterTestSupport.h"
#include "MemTableStream.h"
#include "ReadoutTables.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Three user-defined Data columns; the third, _all_Extra, gets no value from the legacy rows and
// stays null.
const QStringList kUserColumns{QStringLiteral("_all_kunde"), QStringLiteral("_KLV_Zaehler"),
                               QStringLiteral("_all_Extra")};
// Expected hex of the measured-data blob stored for a null legacy blob.
const QString kEmptyBlob = QStringLiteral("789C030000000001");

// Records each callback of the conversion instead of showing anything; askGoOn returns the preset
// answer, so a test can take either branch of a question.
struct RecordingUi : ConverterUi {
    bool answer = true;
    QStringList tables, questions, errors;
    int rows = 0;
    // The row total passed to tableStarted and the row number passed to rowReached are ignored;
    // rows only counts the calls.
    void tableStarted(const QString& t, int) override { tables << t; }
    void rowReached(int) override { ++rows; }
    bool askGoOn(const QString& q) override {
        questions << q;
        return answer;
    }
    void showError(const QString& e) override { errors << e; }
};

// Stand-in for the legacy engine's table streams in these tests: the legacy blob bytes are memory-table
// streams, so the re-encoding around the stream reader can be checked.
struct MemTableStreams : LegacyStreamReader {
    // readMemTableStream decodes the bytes into the given table, so a test can build each legacy
    // blob with writeMemTableStream.
    void loadFromStream(QByteArrayView stream, MemTable& table) const override {
        readMemTableStream(table, stream);
    }
};

// Each test gets a temporary folder that serves as the settings folder and also holds the backup
// target.
struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    RecordingUi ui;
    QString target = dir.filePath(QStringLiteral("MX9_Backup.mxk"));

    ConverterArguments args(int pairs = 80) {
        ConverterArguments a;
        a.settingsFolder = dir.path();
        a.resultPairs = pairs;
        return a;
    }
    // By default blobs are read with LegacySampleStreams; the default temporary lives until the
    // end of the full expression, which covers the whole call.
    int convertBackup(const QString& tables, int pairs = 80,
                      const LegacyStreamReader& streams = LegacySampleStreams()) {
        // A new ConversionRun for each call; convertTables copies the tables the folder holds into
        // target and returns the exit code.
        ConversionRun run(args(pairs), ui, streams);
        return run.convertTables(LegacyTableFolder(tables), target);
    }
    QString sql(const QString& query) { return sqlite3(target, query); }
};

} // namespace

TEST_F(Fixture, BackupTablesGetNewKeysAndTheirValues) {
    // Full schema plus the three user columns.
    makeTarget(target, false, kUserColumns);
    EXPECT_EQ(convertBackup(fixture(QStringLiteral("tables/backup"))), ConverterExit::Success);
    EXPECT_TRUE(ui.questions.isEmpty()) << ui.questions.join(u'\n').toStdString();
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(u'\n').toStdString();
    // Tables are reported in this order, which is alphabetical by target name.
    EXPECT_EQ(ui.tables,
              (QStringList{"Addresses", "Company", "Data", "Design", "Documents", "DropList", "TestGases"}));

    // Legacy numbers do not survive; nulls stay null; user columns match without regard to case.
    EXPECT_EQ(
        sql("SELECT IntIncNo, AddressNo, Name, quote(FirstName), HouseNo, Type, SerNoMeas, StartDateMeas, "
            "ResultName1, Result1, ResultName80, Result80, CB1, quote(CB2), _all_kunde, _KLV_Zaehler, "
            "quote(_all_Extra), ServiceDate FROM Data ORDER BY IntIncNo"),
        QStringLiteral(
            "1|A-1|M\u00fcller|'J\u00fcrgen'|12|KLV|3|2019-06-15|CO|12.5|O2|20.9|1|0|Stadtwerke|7|NULL|"
            "2020-01-31\n"
            "2||Schmidt|NULL||Sorik|4||||||0|NULL|||NULL|\n"
            "3|A-3|%1|''|-3|QV|5|2001-02-28|NO|-0.25||||1|kunde3|-1|NULL|")
            .arg(QStringLiteral("Gr\u00f6\u00dfe").repeated(10).left(50)));
    // typeof shows that the empty cells of the second row are SQL NULL, not empty strings.
    EXPECT_EQ(sql("SELECT typeof(AddressNo), typeof(Memo) FROM Data WHERE IntIncNo = 2"), "null|null");
    // 1200 characters of memo, spread over three blob units in the legacy file, arrive whole.
    EXPECT_EQ(sql("SELECT length(Memo) FROM Data WHERE IntIncNo = 3"), "1200");
    // Null legacy blobs become the compression of zero bytes.
    EXPECT_EQ(sql("SELECT DISTINCT hex(MeasuredData0) || hex(MeasuredData1) || hex(MeasuredData4) FROM Data"),
              kEmptyBlob.repeated(3));

    EXPECT_EQ(sql("SELECT ID, AddressNo, Name, quote(FirstName), City FROM Addresses ORDER BY ID"),
              QStringLiteral("1|K1|Meier|'Anna'|K\u00f6ln\n2|K2|Bauer|NULL|"));
    // substr(Logo, 255, 3) takes the bytes at offsets 254 to 256 of the 0..255 cycle: FE, FF, and
    // then 00 as the cycle restarts.
    EXPECT_EQ(sql("SELECT ID, Company, Phone, length(Logo), hex(substr(Logo, 255, 3)) FROM Company"),
              "1|Valmor Service|0221 123|1280|FEFF00");
    EXPECT_EQ(sql("SELECT ID, Name, CAST(Data AS TEXT) FROM Design"), "1|Bericht|<design/>");
    // Document rows keep the legacy measurement number.
    EXPECT_EQ(sql("SELECT ID, IncNo, Description, quote(Info), hex(Document) FROM Documents ORDER BY ID"),
              "1|2|Foto|'Hinweis'|000102\n2|3|Plan|NULL|");
    // DropList has no rows, yet it is still reported as a started table.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM DropList"), "0");
    // The tenth gas sensor is empty in the fixture and lands as NULL.
    EXPECT_EQ(sql("SELECT ID, Name, GasSensor1, Concentration1, Tolerance_Value_min1, GasSensor9, "
                  "quote(GasSensor10) FROM TestGases"),
              QStringLiteral("1|Pr\u00fcfgas 1|CO|100.0|95.0|O2|NULL"));

    // A second run into a target that holds rows appends with the next keys.
    EXPECT_EQ(convertBackup(fixture(QStringLiteral("tables/backup"))), ConverterExit::Success);
    // The second run doubles Data: keys 4 to 6 follow the existing 3, and Addresses likewise grows
    // to 4 rows.
    EXPECT_EQ(sql("SELECT group_concat(IntIncNo) FROM (SELECT IntIncNo FROM Data ORDER BY 1)"),
              "1,2,3,4,5,6");
    EXPECT_EQ(sql("SELECT group_concat(ID) FROM (SELECT ID FROM Addresses ORDER BY 1)"), "1,2,3,4");
    // Key 4 is the first row of the second run, the same legacy row that got key 1 before.
    EXPECT_EQ(sql("SELECT Name FROM Data WHERE IntIncNo = 4"), QStringLiteral("M\u00fcller"));
}

TEST_F(Fixture, MissingTargetColumnsAskFirst) {
    // 120 result pairs against a Data table of 80: the question lists the columns 81 to 120.
    QString list;
    for (int k = 81; k <= 120; ++k)
        list += QStringLiteral("ResultName%1\r\nResult%1\r\n").arg(k);
    const QString question =
        QStringLiteral(
            "The import file has got some fields that do not exist in MX9 database in the table 'Data'. "
            "\r\nAccordingly some data might drop away during import.\r\nDo you want to go on?\r\n\r\n") +
        list;

    // Both answers run against a fresh target and a fresh recorder.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        QFile::remove(target);
        makeTarget(target, false);
        // Resetting ui clears the lists left by the previous answer's run.
        ui = RecordingUi();
        ui.answer = answer;
        EXPECT_EQ(convertBackup(fixture(QStringLiteral("tables/backup")), 120),
                  answer ? ConverterExit::Success : ConverterExit::TablesNotCopied);
        ASSERT_EQ(ui.questions, QStringList{question});
        // "No" leaves Data as it was; the tables after it are still copied.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM Data"), answer ? "3" : "0");
        EXPECT_EQ(sql("SELECT (SELECT COUNT(*) FROM Documents) || '/' || (SELECT COUNT(*) FROM TestGases)"),
                  "2/1");
    }
}

TEST_F(Fixture, AFailingTableIsRolledBackAndTheOthersGoOn) {
    makeTarget(target, false);
    const QString tables = dir.filePath(QStringLiteral("legacy"));
    // The backup is copied so that its Daten files can be swapped without touching the shared
    // fixture.
    copyFolder(fixture(QStringLiteral("tables/backup")), tables);
    // A measurement whose sample blob cannot be read fails the whole Data table after its first row went in.
    QFile::remove(tables + QStringLiteral("/Daten.dat"));
    QFile::remove(tables + QStringLiteral("/Daten.blb"));
    QFile::copy(fixture(QStringLiteral("tables/with_blob/ImpExp.dat")),
                tables + QStringLiteral("/Daten.dat"));
    QFile::copy(fixture(QStringLiteral("tables/with_blob/ImpExp.blb")),
                tables + QStringLiteral("/Daten.blb"));
    // One failed table ends the run with TablesNotCopied, while the other tables still reach the
    // target.
    EXPECT_EQ(convertBackup(tables), ConverterExit::TablesNotCopied);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("Error: In transfer of \"Data\".\r\r\nError class: "
                                                       "LegacyTableError\r\nError message: Row 1, column "
                                                       "\"Messdaten\": sample table: too short")))
        << ui.errors[0].toStdString();
    // 0 here means the row already inserted was undone together with the rest of the table.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Data"), "0");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Addresses"), "2");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM TestGases"), "1");
}

TEST_F(Fixture, BackupWithoutMeasurementTable) {
    makeTarget(target, false);
    const QString tables = dir.filePath(QStringLiteral("legacy"));
    copyFolder(fixture(QStringLiteral("tables/backup")), tables);
    // Only the .dat file is removed; with it gone the run still succeeds, and Data stays empty.
    QFile::remove(tables + QStringLiteral("/Daten.dat"));
    EXPECT_EQ(convertBackup(tables), ConverterExit::Success);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Data"), "0");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM Addresses"), "2");
}

TEST_F(Fixture, ResultPairsAndUserColumnsExtendTheMeasurementMap) {
    makeTarget(target, true, kUserColumns);
    // A named connection is opened directly, so TableConverter can be built without a full run; it
    // is closed and removed after the converter's scope ends.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maps"));
    db.setDatabaseName(target);
    ASSERT_TRUE(db.open());
    {
        TableConverter c(db, ui, LegacySampleStreams());
        // The base map has 153 entries; entry 26 maps the first measured-data blob and entry 132
        // the 50th result.
        EXPECT_EQ(c.datenMap().size(), 153);
        EXPECT_EQ(c.datenMap()[26], "MeasuredData0=Messdaten");
        EXPECT_EQ(c.datenMap()[132], "Result50=Erg50");
        // The base map already holds pairs 1 to 50, so asking for 50 adds nothing.
        c.addResultPairs(50);
        EXPECT_EQ(c.datenMap().size(), 153);
        // 52 pairs append pairs 51 and 52 after entry 153, and the user columns follow in the
        // order they were added to the target.
        c.addResultPairs(52);
        c.addUserColumns();
        EXPECT_EQ(
            c.datenMap().mid(153),
            (QStringList{"ResultName51=BezErg51", "Result51=Erg51", "ResultName52=BezErg52", "Result52=Erg52",
                         "_all_kunde=_all_kunde", "_KLV_Zaehler=_KLV_Zaehler", "_all_Extra=_all_Extra"}));
    }
    db.close();
    // Assigning an empty handle drops the last reference, so removeDatabase does not find the
    // connection still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("maps"));
}

// The samples of each legacy blob become that blob's own measured-data blob; the python3 reader decodes them.
TEST_F(Fixture, SampleBlobsAreReEncoded) {
    makeTarget(target, true);
    const QDateTime start(QDate(2019, 6, 15), QTime(12, 0, 0), Qt::UTC);
    // Builds a legacy sample blob: time stamps one second apart from start, and 32 values of base
    // + r + i/4 with value index 7 null, which becomes column 8 of the sample table.
    const auto legacyStream = [&](int rows, double base) {
        MemTable t;
        makeMemoryTable(t, sampleTableFields());
        for (int r = 0; r < rows; ++r) {
            MemTable::Row row{start.addSecs(r)};
            for (int i = 0; i < 32; ++i)
                row << (i == 7 ? QVariant() : QVariant(base + r + i / 4.0));
            t.appendRecord(row);
        }
        return writeMemTableStream(t);
    };
    MemTable legacy(QStringLiteral("ImpExp"));
    legacy.setFields({FieldDef(QStringLiteral("Name"), TFieldType::ftString, 50),
                      FieldDef(QStringLiteral("Messdaten"), TFieldType::ftBlob),
                      FieldDef(QStringLiteral("Messdaten1"), TFieldType::ftBlob),
                      FieldDef(QStringLiteral("Messdaten2"), TFieldType::ftBlob)});
    legacy.open();
    // Row 1 holds three samples, a null blob and two samples; row 2 holds one sample, a table with
    // no rows and a null blob.
    legacy.appendRecord({QStringLiteral("first"), legacyStream(3, 100), QVariant(), legacyStream(2, 200)});
    legacy.appendRecord({QStringLiteral("second"), legacyStream(1, 300), legacyStream(0, 0), QVariant()});

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blobs"));
    db.setDatabaseName(target);
    ASSERT_TRUE(db.open());
    {
        MemTableStreams streams;
        TableConverter c(db, ui, streams);
        // The in-memory legacy table is copied into Data, and each blob is read through
        // MemTableStreams.
        EXPECT_TRUE(c.CopyAndCompressData(legacy));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("blobs"));

    struct Expect {
        int key, blob, rows;
        double base;
    };
    // Each entry gives a row key, a blob number, the sample count and the base value; blob 4 has
    // no legacy source column, so it is stored as the empty blob.
    const Expect expected[] = {{1, 0, 3, 100}, {1, 1, 0, 0}, {1, 2, 2, 200}, {1, 4, 0, 0},
                               {2, 0, 1, 300}, {2, 1, 0, 0}, {2, 2, 0, 0}};
    for (const Expect& e : expected) {
        SCOPED_TRACE(QStringLiteral("row %1 blob %2").arg(e.key).arg(e.blob).toStdString());
        const QString file = dir.filePath(QStringLiteral("blob"));
        // The sqlite3 tool's writefile dumps the blob into a file for the python3 reader; the same
        // file is overwritten on each pass.
        sql(QStringLiteral("SELECT writefile('%1', MeasuredData%2) FROM Data WHERE IntIncNo = %3")
                .arg(file)
                .arg(e.blob)
                .arg(e.key));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray blob = f.readAll();
        // Zero-row cases other than key 2 blob 1 come from a null or unmapped legacy blob and must
        // equal kEmptyBlob; key 2 blob 1 was a table with no rows, so it is decoded and must still
        // carry 33 fields.
        if (e.rows == 0 && !(e.key == 2 && e.blob == 1)) {
            // A null legacy blob: the compression of zero bytes.
            EXPECT_EQ(blob.toHex().toUpper(), kEmptyBlob.toLatin1());
            continue;
        }
        const QJsonObject doc =
            QJsonDocument::fromJson(
                python(QStringLiteral("tests/measured_blob.py"), {"decode", file}).toUtf8())
                .object();
        // 33 fields: the time stamp and the 32 values.
        ASSERT_EQ(doc["fields"].toArray().size(), 33);
        const QJsonArray rows = doc["rows"].toArray();
        ASSERT_EQ(rows.size(), e.rows);
        for (int r = 0; r < e.rows; ++r) {
            const QJsonArray row = rows[r].toArray();
            EXPECT_EQ(row[0].toString(),
                      start.addSecs(r).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
            // Value index 7 was null, and it sits at column 8 here.
            EXPECT_TRUE(row[8].isNull());
            EXPECT_EQ(row[1].toDouble(), e.base + r);
            // The last value is base + r + 31/4; for example 100 + 0 + 7.75 = 107.75 for the first
            // sample of key 1 blob 0.
            EXPECT_EQ(row[32].toDouble(), e.base + r + 31 / 4.0);
        }
    }
}

// A measurement table with time-of-day columns and sample blobs (one zlib stream, a length and a zlib stream,
// stored, no rows) converts; each stored measured-data blob decodes with the program's reader to the samples
// written.
TEST_F(Fixture, TimedMeasurementsWithCompressedSamples) {
    // Full schema; the backup's Daten files are replaced by those of the timed fixture.
    makeTarget(target, false);
    const QString tables = dir.filePath(QStringLiteral("legacy"));
    copyFolder(fixture(QStringLiteral("tables/backup")), tables);
    // The test stops if a file cannot be removed or copied, since the conversion would then read
    // the wrong table.
    for (const char* ext : {".dat", ".blb"})
        ASSERT_TRUE(QFile::remove(tables + QStringLiteral("/Daten") + QLatin1String(ext)) &&
                    QFile::copy(fixture(QStringLiteral("tables/timed/Daten")) + QLatin1String(ext),
                                tables + QStringLiteral("/Daten") + QLatin1String(ext)));
    EXPECT_EQ(convertBackup(tables), ConverterExit::Success) << ui.errors.join(u'\n').toStdString();
    // Time columns land as HH:mm:ss text; a null stop time stays NULL, and its date column stays
    // empty.
    EXPECT_EQ(
        sql("SELECT IntIncNo, Name, StartTimeMeas, StartDateMeas, quote(StopTimeMeas), StopDateMeas FROM "
            "Data ORDER BY IntIncNo"),
        QStringLiteral("1|Erste|08:30:15|2021-03-04|'23:59:59'|2021-03-04\n"
                       "2|Zweite|00:00:00|2021-03-05|NULL|"));
    const QDateTime start(QDate(2019, 6, 15), QTime(12, 0, 0), Qt::UTC);
    struct Expect {
        int key, blob, rows;
        double base;
    };
    // Null legacy blobs hold an empty sample table too.
    const Expect expected[] = {{1, 0, 3, 100}, {1, 1, 0, 0},    {1, 2, 2, 200}, {1, 3, 0, 0},
                               {1, 4, 0, 0},   {2, 0, 40, 300}, {2, 1, 0, 0}};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("timed"));
    db.setDatabaseName(target);
    ASSERT_TRUE(db.open());
    for (const Expect& e : expected) {
        SCOPED_TRACE(QStringLiteral("row %1 blob %2").arg(e.key).arg(e.blob).toStdString());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT MeasuredData%1 FROM Data WHERE IntIncNo = %2")
                               .arg(e.blob)
                               .arg(e.key)) &&
                    q.next());
        MemTable samples;
        // blobToTable is the program's own decoder, so each stored blob must read back to exactly
        // the samples the fixture wrote.
        blobToTable(q.value(0).toByteArray(), samples);
        // Key 2 blob 0 holds 40 samples, each checked with the same formula as the others.
        ASSERT_EQ(samples.recordCount(), e.rows);
        for (int r = 0; r < e.rows; ++r) {
            samples.moveTo(r);
            EXPECT_EQ(samples.value(0).toDateTime(), start.addSecs(r));
            EXPECT_EQ(samples.value(1).toDouble(), e.base + r);
            EXPECT_TRUE(samples.isNull(8));
            EXPECT_EQ(samples.value(32).toDouble(), e.base + r + 31 / 4.0);
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("timed"));
}
