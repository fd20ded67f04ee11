// Storing read measurements, deleting them, exchange files and their import, on real SQLite files checked
// with the sqlite3 tool; the measurement files are written by a python3-msgpack generator and read by the
// program's own reader.
#include "DatabaseError.h"
#include "DvxTestSupport.h"
#include "SendMail.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using dvxtest::DvxFixture;
using dvxtest::runSql;

namespace {

// The five files read into the read-out area; the rows given are ticked.
struct ReadOut {
    // Temporary directory that holds the generated measurement files; it is removed when the
    // ReadOut goes, so the area's imports must happen while it exists.
    QTemporaryDir dir;
    // Bytes of each generated file in read order; a test compares a stored Data blob against
    // files[3], the file that became row 3.
    QList<QByteArray> files;
    DvxReadoutArea area;

    // Imports every generated file into the area for one device, then ticks the given rows, so row
    // k of the area holds file k and only ticked rows are candidates for storing.
    ReadOut(DvxFixture& f, std::initializer_list<int> ticked) {
        files = dvxtest::readoutFiles(dir.path());
        // Device record built from the fixture's device id, the name "Quenda3" and device type
        // 100, the type the tests later select with SetCurrentDeviceType.
        const DvxReadoutArea::Device device{f.deviceId(), QStringLiteral("Quenda3"), 100};
        for (const QByteArray& file : files)
            area.ImportMeasFile(f.dm->MEAS_Import, file, device, false, *f.dm);
        // Each tick sets Save on the current record inside an edit/post pair on the MemTable.
        for (const int row : ticked) {
            area.Meas.moveTo(row);
            area.Meas.edit();
            area.Meas.setValue(u"Save", true);
            area.Meas.post();
        }
    }
    // Reads a row's ID as text; tests call it before storing, because storing removes the stored
    // rows from the area and the rows after them move up.
    QString id(int row) const { return area.Meas.valueAt(row, area.Meas.fieldIndex(u"ID")).toString(); }
};

// Row counts of Devices, Device_Menu, Meas, Meas_Data, Meas_Result and Resultfields joined by '/',
// read with the sqlite3 tool, so a database and an exchange file can be compared the same way,
// e.g. "1/1/3/3/3/10".
QString counts(const QString& file) {
    return runSql(file,
                  "SELECT (SELECT count(*) FROM Devices) || '/' || (SELECT count(*) FROM Device_Menu) || '/' "
                  "|| (SELECT count(*) FROM Meas) || '/' || (SELECT count(*) FROM Meas_Data) || '/' || "
                  "(SELECT count(*) FROM Meas_Result) || '/' || (SELECT count(*) FROM Resultfields)");
}

// Three read measurements stored and written to an exchange file; its path.
QString storedAndExported(DvxFixture& f) {
    // Rows 0 to 2 are ticked, so the file holds three measurements with 3 + 3 + 4 = 10 results,
    // the third file having one extra result.
    ReadOut r(f, {0, 1, 2});
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    const QString out = f.root.root() + QStringLiteral("/out.MXEN");
    // Checked with EXPECT, not ASSERT, so the path is still returned when writing fails and the
    // calling test reports its own failures.
    EXPECT_TRUE(f.dm->writeExchangeFile(out));
    return out;
}

} // namespace

TEST(DvxStore, ReadOutAreaHoldsHeaderTextsAndResultsOfEachFile) {
    // QLocale::setDefault is process-wide; English is set so float texts use a decimal point,
    // whatever an earlier test left behind.
    QLocale::setDefault(QLocale(QLocale::English));
    DvxFixture f;
    ReadOut r(f, {});
    const MemTable& meas = r.area.Meas;
    // One row per generated file: five files, five rows.
    ASSERT_EQ(meas.recordCount(), 5);
    auto v = [&](int row, const char* field) {
        return meas.valueAt(row, meas.fieldIndex(QString::fromLatin1(field)));
    };
    EXPECT_EQ(v(1, "Serial").toString(), "100/00042");
    EXPECT_EQ(v(1, "Menu_ID").toInt(), 1007);
    EXPECT_EQ(v(1, "Name").toString(), "Kunde 1");
    EXPECT_EQ(v(1, "Street").toString(), "Am Markt");
    EXPECT_EQ(v(1, "HouseNo").toString(), "2");
    EXPECT_EQ(v(1, "Postcode").toString(), "61348");
    EXPECT_EQ(v(1, "City").toString(), "Bad Homburg");
    EXPECT_EQ(v(1, "Inspector").toString(), "Prüfer");
    // Before anything is stored the row is marked "F".
    EXPECT_EQ(v(1, "LocatedInDB").toString(), "F");
    // Only the time of day is compared: the UTC time of 1700000060 seconds since the epoch.
    EXPECT_EQ(v(1, "Start_time").toTime(), QDateTime::fromSecsSinceEpoch(1700000060, Qt::UTC).time());
    EXPECT_EQ(r.area.MeasData.storedRowCount(), 5);
    // Three results a file, the third file one more; menu and result names are in the database once.
    EXPECT_EQ(r.area.Resultfields.storedRowCount(), 16);
    EXPECT_EQ(f.sql("SELECT count(*) FROM Device_Menu"), "1");
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas_Result"), "3");

    // Pairs of field type and value with the text shown for unit "hPa": 0.123456 appears as
    // 0.1235, 2.0 as "2", a string without the unit and a blob as empty text.
    const struct {
        const char* type;
        QVariant value;
        const char* text;
    } shown[] = {
        {"ftFloat", 1013.25, "1013.25 hPa"}, {"ftFloat", 2.0, "2 hPa"}, {"ftFloat", 0.123456, "0.1235 hPa"},
        {"ftInteger", 42, "42 hPa"},         {"ftString", "x", "x"},    {"ftBlob", 1, ""}};
    for (const auto& s : shown)
        EXPECT_EQ(DvxReadoutArea::displayValue(QLatin1String(s.type), s.value, QStringLiteral("hPa")),
                  s.text);
    // A phase's run time in milliseconds is a duration; the device's "-" is no unit.
    const struct {
        const char* type;
        QVariant value;
        const char* unit;
        const char* text;
    } forms[] = {{"ftLargeint", qlonglong(1500), "ms", "1.5 s"},
                 {"ftLargeint", qlonglong(1750), "ms", "1.75 s"},
                 {"ftLargeint", qlonglong(42000), "ms", "42 s"},
                 {"ftLargeint", qlonglong(3723000), "ms", "1:02:03 h"},
                 {"ftInteger", 4, "-", "4"},
                 {"ftFloat", 2.5, "-", "2.5"},
                 {"ftFloat", 2.5, "s", "2.5 s"}};
    // The expected text is streamed into the failure message so a failing row names itself;
    // 3723000 ms is 3723 s, 1 h 2 min 3 s, hence "1:02:03 h", while 1500 ms gives "1.5 s".
    for (const auto& s : forms)
        EXPECT_EQ(DvxReadoutArea::displayValue(QLatin1String(s.type), s.value, QLatin1String(s.unit)), s.text)
            << s.text;
    EXPECT_EQ(DvxReadoutArea::shownUnit(QStringLiteral("-")), QString());
    // Under the German default the same value takes a decimal comma, showing displayValue formats
    // through the default locale.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(DvxReadoutArea::displayValue(QStringLiteral("ftFloat"), 1013.25, QStringLiteral("hPa")),
              "1013,25 hPa");
    // English is restored at once because the default locale stays set for the remaining tests of
    // the process.
    QLocale::setDefault(QLocale(QLocale::English));
    // A street text without a house number stays whole as the street, with an empty number.
    EXPECT_EQ(DvxReadoutArea::splitStreet(QStringLiteral("Hauptstraße")),
              std::pair(QStringLiteral("Hauptstraße"), QString()));
    // A place text of digits alone comes back whole as the first part, with an empty second part.
    EXPECT_EQ(DvxReadoutArea::splitPlace(QStringLiteral("12345")),
              std::pair(QStringLiteral("12345"), QString()));
}

TEST(DvxStore, StoresTheTickedRowsWholeAndLeavesTheOthers) {
    QLocale::setDefault(QLocale(QLocale::English));
    DvxFixture f;
    // Rows 1 and 3 are ticked, both files with three results each.
    ReadOut r(f, {1, 3});
    // Both IDs are read before storing, since afterwards the stored rows are gone from the area.
    const QString first = r.id(1);
    const QString second = r.id(3);
    // Selects type 100 so measListIds lists the measurements of the device type just stored.
    f.dm->SetCurrentDeviceType(100);
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);

    // Only the two ticked rows leave the area: 5 − 2 = 3 remain.
    EXPECT_EQ(r.area.Meas.recordCount(), 3);
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas"), "2");
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas_Data"), "2");
    // Three results for each of the two stored measurements give 6 rows.
    EXPECT_EQ(f.sql("SELECT count(*) FROM Resultfields"), "6");
    EXPECT_EQ(f.dm->measListIds().size(), 2);
    // Stored forms: dates and times as text, the file's bytes unchanged, address fields from the texts.
    EXPECT_EQ(f.sql("SELECT Serial, Device_Typ, DeviceMenu, Street, HouseNo, City, typeof(Start_Date) FROM "
                    "Meas WHERE "
                    "ID = '" +
                    first + "'"),
              "100/00042|100|" + r.area.Meas.valueAt(0, r.area.Meas.fieldIndex(u"DeviceMenu")).toString() +
                  "|Am Markt|2|Bad Homburg|text");
    // SQLite's hex() gives upper case while QByteArray::toHex gives lower case, hence lower();
    // equality shows the blob is the file of row 3 byte for byte.
    EXPECT_EQ(f.sql("SELECT lower(hex(Data)) FROM Meas_Data WHERE Meas_ID = '" + second + "'"),
              QString::fromLatin1(r.files[3].toHex()));
    // Only the start is compared, so the number is checked whatever text follows it.
    EXPECT_TRUE(
        f.sql("SELECT Display_Value FROM Resultfields WHERE Meas_ID = '" + first + "' AND Result_ID = 3")
            .startsWith("1014.25"));

    // Nothing ticked: nothing changes.
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    // The rows left in the area are unticked, so a second save inserts nothing.
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas"), "2");
}

TEST(DvxStore, AFailureKeepsTheMeasurementWholeOutOfTheDatabaseAndInTheReadOutArea) {
    DvxFixture f;
    ReadOut r(f, {0, 2, 4});
    // The second measurement's results cannot be written.
    f.sql("CREATE TRIGGER injected BEFORE INSERT ON Resultfields WHEN (SELECT count(*) FROM Meas) >= 2 "
          "BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    const QString stored = r.id(0);
    const QString failing = r.id(2);
    // The failure reaches the caller as a DatabaseError, not as a return value.
    EXPECT_THROW(f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields), DatabaseError);
    // "1/1/3": the first measurement with its data and three results stays, while the second
    // measurement's Meas and Meas_Data rows are gone along with its results.
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas") + "/" + f.sql("SELECT count(*) FROM Meas_Data") + "/" +
                  f.sql("SELECT count(*) FROM Resultfields"),
              "1/1/3");
    // Only the stored row left the area: 5 − 1 = 4.
    EXPECT_EQ(r.area.Meas.recordCount(), 4);
    EXPECT_EQ(f.sql("SELECT ID FROM Meas"), stored);
    // The failing measurement moved from row 2 to row 1 because row 0 was stored and removed.
    EXPECT_EQ(r.id(1), failing); // still there, still ticked
    EXPECT_TRUE(r.area.Meas.valueAt(1, r.area.Meas.fieldIndex(u"Save")).toBool());
}

TEST(DvxStore, DeleteRemovesMeasurementResultsAndFileOnly) {
    DvxFixture f;
    ReadOut r(f, {0, 1});
    const QString gone = r.id(0);
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    // An ID as a crafted exchange file could bring it.
    const QString hostile = QStringLiteral("{x' OR '1'='1}");
    // The quotes are doubled in the SQL literal, so the stored ID equals the hostile string
    // exactly.
    f.sql(
        "INSERT INTO Meas (ID) VALUES ('{x'' OR ''1''=''1}'); INSERT INTO Resultfields (ID, Meas_ID) VALUES "
        "('{R}', '{x'' OR ''1''=''1}');");
    f.dm->DeleteMeasData(gone);
    f.dm->DeleteMeasData(hostile);
    // Two measurements with three results each, plus the quoted row and its result, make Meas 3
    // and Resultfields 7; after both deletions one measurement with its data and 3 results is
    // left, and Devices, Device_Menu and Meas_Result are untouched.
    EXPECT_EQ(counts(f.file), "1/1/1/1/3/3");
    EXPECT_EQ(f.sql("SELECT count(*) FROM Meas_Data WHERE Meas_ID = '" + gone + "'"), "0");
}

TEST(DvxExchange, ExportedMeasurementsImportIntoAnotherDatabaseOnce) {
    DvxFixture f;
    ReadOut r(f, {0, 1, 2});
    f.dm->SetCurrentDeviceType(100);
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    // A measurement of the other type is not in the list and not exported.
    f.sql("INSERT INTO Meas (ID, Device_Typ) VALUES ('{OTHER}', 110);");

    const QString out = f.root.root() + QStringLiteral("/out.MXEN");
    // The fixture's dialog stub returns this path as the chosen save name.
    f.ui.saveName = out;
    // The second argument is false here and true in the mail test, so this is the export to a
    // file.
    ASSERT_TRUE(f.dm->ExportMeas(QStringLiteral("Datenaustauschdatei erstellen"), false));
    EXPECT_EQ(f.ui.messages.last(), "Export abgeschlossen!");
    // The last progress report is 3 of 3, one step per exported measurement of type 100.
    EXPECT_EQ(f.ui.progress.last(), std::pair(3, 3));
    // The exchange file holds the one device and menu, the three stored measurements with their
    // three data rows and 10 results; the type-110 row is left out.
    EXPECT_EQ(counts(out), "1/1/3/3/3/10");
    EXPECT_EQ(runSql(out, "SELECT * FROM Version_MX9"), "1|3");
    // The exchange file carries none of the Design, DVX_Reports and DVX_Charts tables.
    EXPECT_EQ(
        runSql(out,
               "SELECT count(*) FROM sqlite_master WHERE name IN ('Design', 'DVX_Reports', 'DVX_Charts')"),
        "0");
    // The blobs are compared as a sorted list of hex texts, so the export keeps every file's
    // bytes.
    EXPECT_EQ(
        runSql(out, "SELECT group_concat(md5, ',') FROM (SELECT hex(Data) AS md5 FROM Meas_Data ORDER BY 1)"),
        f.sql("SELECT group_concat(md5, ',') FROM (SELECT hex(Data) AS md5 FROM Meas_Data ORDER BY 1)"));

    // Exporting again over the file asks first; No keeps the file.
    const QByteArray before = dbtest::fileBytes(out);
    // The stubbed question is answered No; ExportMeas then returns false and leaves the file as it
    // was.
    f.ui.answers = {false};
    EXPECT_FALSE(f.dm->ExportMeas(QString(), false));
    EXPECT_EQ(f.ui.questions.last(),
              "Exportdatei ist bereits vorhanden!\rSoll die Datei überschrieben werden?");
    EXPECT_EQ(dbtest::fileBytes(out), before);

    DvxFixture other(QStringLiteral("other.DVX"));
    other.ui.openName = out;
    // Import into a second database; openName answers the open dialog.
    ASSERT_TRUE(other.dm->ImportMeas(QStringLiteral("Datenaustauschdatei einlesen")));
    EXPECT_EQ(other.ui.messages.last(), "Import erfolgreich abgeschlossen!");
    // The device exchanged has the importing database's device's serial but its own key: both rows stay.
    EXPECT_EQ(counts(other.file), "2/1/3/3/3/10");
    // Importing the same file again adds no row: everything in it is already present.
    ASSERT_TRUE(other.dm->ImportMeas(QString()));
    EXPECT_EQ(counts(other.file), "2/1/3/3/3/10");
    EXPECT_EQ(runSql(other.file,
                     "SELECT group_concat(h, ',') FROM (SELECT hex(Data) AS h FROM Meas_Data ORDER BY 1)"),
              f.sql("SELECT group_concat(h, ',') FROM (SELECT hex(Data) AS h FROM Meas_Data ORDER BY 1)"));
    // All three imported measurements appear in the list of the importing database.
    EXPECT_EQ(other.dm->measListIds().size(), 3);
}

TEST(DvxExchange, ImportIsTakenWholeOrNotAtAll) {
    DvxFixture f;
    const QString out = storedAndExported(f);

    DvxFixture other(QStringLiteral("other.DVX"));
    // Every result insert aborts, so the import fails after Meas rows could already have been
    // written.
    other.sql(
        "CREATE TRIGGER injected BEFORE INSERT ON Resultfields BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    const QString before = counts(other.file);
    EXPECT_FALSE(other.dm->importExchangeFile(out));
    EXPECT_TRUE(other.ui.messages.last().startsWith("Fehler beim Beschreiben der MX9-Tabelle!"));
    EXPECT_FALSE(other.ui.messages.contains("Import erfolgreich abgeschlossen!"));
    // Unchanged counts show that the rows written before the failure were taken back with it.
    EXPECT_EQ(counts(other.file), before);

    // Files that are no exchange files change nothing either.
    const QString notDb = f.root.root() + QStringLiteral("/text.MXEN");
    QFile t(notDb);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("no database");
    t.close();
    const QString partial = f.root.root() + QStringLiteral("/partial.MXEN");
    // A real SQLite file, but with only a Meas table.
    runSql(partial, "CREATE TABLE Meas (ID VARCHAR(38));");
    // Three ways a file can be no exchange file: plain text, missing tables and a path that does
    // not exist; each must fail with the import error and change nothing.
    for (const QString& file : {notDb, partial, f.root.root() + QStringLiteral("/missing.MXEN")}) {
        EXPECT_FALSE(other.dm->importExchangeFile(file)) << file.toStdString();
        EXPECT_TRUE(
            other.ui.messages.last().startsWith("Es ist ein Fehler beim Importieren der Daten aufgetreten!"));
        EXPECT_EQ(counts(other.file), before);
    }
    // The failed import must not leave a new database file at the missing path.
    EXPECT_FALSE(QFileInfo::exists(f.root.root() + QStringLiteral("/missing.MXEN")));
}

TEST(DvxExchange, AFileAddsNothingToStoredMeasurementsAndRefusesValuesThatDoNotFit) {
    DvxFixture f;
    const QString out = storedAndExported(f);
    DvxFixture other(QStringLiteral("other.DVX"));
    ASSERT_TRUE(other.dm->importExchangeFile(out)) << other.ui.messages.join('\n').toStdString();
    // A measurement already in the importing database, the target of the forged rows.
    const QString stored = other.sql("SELECT ID FROM Meas ORDER BY ID LIMIT 1");
    const QString before = counts(other.file);
    const auto integrity = [&] { return other.sql("PRAGMA integrity_check"); };

    // Forged rows for a stored measurement beside one new measurement with its own result: only the new
    // measurement and what belongs to it come in; the rest is counted.
    const QString forged = f.root.root() + QStringLiteral("/forged.MXEN");
    ASSERT_TRUE(QFile::copy(out, forged));
    // Adds a result and a data row for the stored measurement, plus one new measurement copying
    // Menu_ID and Device_ID from an existing row so its references resolve, with one result of its
    // own.
    runSql(forged, "INSERT INTO Resultfields (ID, Meas_ID, Result_ID, Float_Value) VALUES ('forged-r', '" + stored +
                       "', 1, 99.5);"
                       "INSERT INTO Meas_Data (ID, Data, Meas_ID) VALUES ('forged-d', x'00', '" +
                       stored +
                       "');"
                       "INSERT INTO Meas (ID, Name, Menu_ID, Device_ID) SELECT 'new-meas', 'Neu', Menu_ID, "
                       "Device_ID FROM Meas LIMIT 1;"
                       "INSERT INTO Resultfields (ID, Meas_ID, Result_ID, Float_Value) VALUES ('new-r', "
                       "'new-meas', 1, 1.5);");
    // Total rows in the forged file: the 21 of the export (1+1+3+3+3+10) plus the 4 added, so 25.
    const int inFile = runSql(forged, "SELECT (SELECT count(*) FROM Devices) + (SELECT count(*) FROM Device_Menu) + "
                                      "(SELECT count(*) FROM Meas) + (SELECT count(*) FROM Meas_Data) + (SELECT "
                                      "count(*) FROM Meas_Result) + (SELECT count(*) FROM Resultfields)")
                           .toInt();
    other.ui.messages.clear();
    ASSERT_TRUE(other.dm->importExchangeFile(forged));
    // Only 'new-meas' and 'new-r' are taken, so the message counts the other 25 − 2 = 23 rows as
    // not taken.
    EXPECT_EQ(other.ui.messages,
              QStringList{QStringLiteral("Import erfolgreich abgeschlossen!\r\n%1 Zeilen der Datei gehören zu keiner "
                                         "neuen Messung oder sind schon vorhanden; sie wurden nicht übernommen.")
                              .arg(inFile - 2)});
    EXPECT_EQ(other.sql("SELECT count(*) FROM Resultfields WHERE Meas_ID = '" + stored + "' AND ID LIKE 'forged%'"),
              "0");
    EXPECT_EQ(other.sql("SELECT count(*) FROM Meas_Data WHERE ID = 'forged-d'"), "0");
    EXPECT_EQ(other.sql("SELECT Meas_ID || '|' || Float_Value FROM Resultfields WHERE ID = 'new-r'"), "new-meas|1.5");
    EXPECT_EQ(integrity(), "ok");

    // A value its column cannot take refuses the whole file, naming record, column and value.
    const QString afterForged = counts(other.file);
    // Each case renames the new measurement (and, for results, the result and its Meas_ID) so the
    // importer sees it as new and checks its values; a row already present would be skipped before
    // any check.
    const struct {
        const char* what;
        const char* sql;
        const char* message;
    } bad[] = {
        {"long name", "UPDATE Meas SET ID = 'bad', Name = printf('%.1000000c', 'x') WHERE ID = 'new-meas'",
         "Datensatz Meas bad, Spalte Name: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx… (1000000 Zeichen)\" ist "
         "länger als 255 Zeichen."},
        {"long identity", "UPDATE Meas SET ID = printf('%.100000c', 'i') WHERE ID = 'new-meas'",
         "Datensatz Meas iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii… (100000 Zeichen), Spalte ID: "
         "\"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii… (100000 Zeichen)\" ist länger als 255 Zeichen."},
        {"not a date", "UPDATE Meas SET ID = 'bad', Start_Date = 'not a date' WHERE ID = 'new-meas'",
         "Datensatz Meas bad, Spalte Start_Date: \"not a date\" ist kein Datum (JJJJ-MM-TT)."},
        {"text for a number",
         "UPDATE Meas SET ID = 'bad' WHERE ID = 'new-meas'; UPDATE Resultfields SET ID = 'bad-r', "
         "Meas_ID = 'bad', Integer_Value = 'zehn' WHERE ID = 'new-r'",
         "Datensatz Resultfields bad-r, Spalte Integer_Value: \"zehn\" ist keine ganze Zahl."},
        {"blob for a text",
         "UPDATE Meas SET ID = 'bad' WHERE ID = 'new-meas'; UPDATE Resultfields SET ID = 'bad-r', "
         "Meas_ID = 'bad', Display_Value = x'0001' WHERE ID = 'new-r'",
         "Datensatz Resultfields bad-r, Spalte Display_Value: Binärdaten, 2 Bytes ist kein Text."},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        const QString file = f.root.root() + QStringLiteral("/bad.MXEN");
        // QFile::copy does not overwrite an existing file, so the previous case's copy is removed
        // first.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(forged, file));
        runSql(file, QString::fromUtf8(c.sql));
        other.ui.messages.clear();
        EXPECT_FALSE(other.dm->importExchangeFile(file));
        // Exactly one message: the error, with no success message beside it.
        ASSERT_EQ(other.ui.messages.size(), 1);
        EXPECT_EQ(other.ui.messages[0], "Es ist ein Fehler beim Importieren der Daten aufgetreten!\r\n" +
                                            QString::fromUtf8(c.message) + "\r\nEs wurde nichts eingelesen.");
        EXPECT_EQ(counts(other.file), afterForged);
        EXPECT_EQ(integrity(), "ok");
    }
    // The forged import did change the database, so the unchanged counts after each refused file
    // are not met by chance.
    EXPECT_NE(before, afterForged);
}

TEST(DvxExchange, ANewMeasurementBringsOnlyTheNamesOfItsOwnResults) {
    DvxFixture f;
    const QString out = storedAndExported(f);
    DvxFixture other(QStringLiteral("other.DVX"));
    ASSERT_TRUE(other.dm->importExchangeFile(out)) << other.ui.messages.join('\n').toStdString();
    // Names before the forged import as "Result_ID|Menu_ID|Name", sorted, to compare with the
    // names afterwards.
    const QStringList named =
        other.sql("SELECT Result_ID || '|' || Menu_ID || '|' || Name FROM Meas_Result ORDER BY 1")
            .split('\n');
    ASSERT_FALSE(named.isEmpty());
    const QString result = named[0].section('|', 0, 0);
    const QString menu = named[0].section('|', 1, 1);

    // A new measurement on the stored menu with results of its own; the file names one of the stored results
    // anew, one of its new results twice and a result it does not have.
    const QString forged = f.root.root() + QStringLiteral("/names.MXEN");
    ASSERT_TRUE(QFile::copy(out, forged));
    // The forged file renames a stored result ('forged-name'), names result 77 twice ('Erster',
    // 'Zweiter') and names result 88, which the new measurement does not have.
    runSql(
        forged,
        "INSERT INTO Meas (ID, Name, Menu_ID, Device_ID) SELECT 'new-meas', 'Neu', Menu_ID, Device_ID FROM "
        "Meas LIMIT 1;"
        "INSERT INTO Resultfields (ID, Meas_ID, Result_ID, Float_Value) VALUES ('new-r1', 'new-meas', " +
            result +
            ", 1.5), ('new-r77', 'new-meas', 77, 2.5);"
            "INSERT INTO Meas_Result (ID, Result_ID, Name, Menu_ID) VALUES ('forged-name', '" +
            result + "', 'FORGED NAME', " + menu + "), ('n77a', '77', 'Erster', " + menu +
            "), ('n77b', '77', 'Zweiter', " + menu + "), ('n88', '88', 'Fremd', " + menu + ");");
    ASSERT_TRUE(other.dm->importExchangeFile(forged)) << other.ui.messages.join('\n').toStdString();

    EXPECT_EQ(other.sql("SELECT count(*) FROM Meas WHERE ID = 'new-meas'"), "1");
    // None of the renaming of a stored result, the second name for 77 or the name for 88 is taken.
    EXPECT_EQ(other.sql("SELECT count(*) FROM Meas_Result WHERE Name IN ('FORGED NAME', 'Zweiter', 'Fremd')"),
              "0");
    // The cast is needed because the forged rows give Result_ID as text; result 77 keeps the first
    // name the file gives it.
    EXPECT_EQ(other.sql("SELECT Name FROM Meas_Result WHERE CAST(Result_ID AS INTEGER) = 77"), "Erster");
    // Every result of every menu has one name.
    EXPECT_EQ(
        other.sql(
            "SELECT count(*) FROM (SELECT Menu_ID, CAST(Result_ID AS INTEGER) FROM Meas_Result GROUP BY "
            "1, 2 HAVING count(*) > 1)"),
        "0");
    // Apart from the one new name, the names are exactly those before the import: stored names are
    // not changed by a file.
    EXPECT_EQ(
        other
            .sql("SELECT Result_ID || '|' || Menu_ID || '|' || Name FROM Meas_Result WHERE ID <> 'n77a' "
                 "ORDER BY 1")
            .split('\n'),
        named);
    EXPECT_EQ(other.sql("PRAGMA integrity_check"), "ok");
}

TEST(DvxExchange, AFailedExportLeavesNoFileAndKeepsTheOldOne) {
    DvxFixture f;
    ReadOut r(f, {0, 1, 2});
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    f.dm->SetCurrentDeviceType(100);
    // Files of half a megabyte each, so that writing them meets the file size limit set below.
    f.sql("UPDATE Meas_Data SET Data = randomblob(500000);");
    const QString out = f.root.root() + QStringLiteral("/old.MXEN");
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();

    // The write runs under a file size limit of 700000 bytes, so it fails part way.
    const bool written = dbtest::withFileSizeLimit(700000, [&] { return f.dm->writeExchangeFile(out); });

    EXPECT_FALSE(written);
    EXPECT_TRUE(f.ui.messages.last().startsWith("Die Exportdatei konnte nicht geschrieben werden!"));
    EXPECT_EQ(dbtest::fileBytes(out), "the old file");
    // Hidden files are listed too, so a leftover temporary file next to the target would show up;
    // only the old file may remain.
    EXPECT_EQ(QDir(f.root.root()).entryList(QDir::Files | QDir::Hidden).filter("MXEN"),
              QStringList({"old.MXEN"}));
}

TEST(DvxExchange, MailExportReplacesTheMailFileAndHandsItToTheMailProgram) {
    DvxFixture f;
    ReadOut r(f, {0});
    f.dm->SaveMeasAtDB(r.area.Meas, r.area.MeasData, r.area.Resultfields);
    f.dm->SetCurrentDeviceType(100);

    QTemporaryDir bin;
    const QString record = bin.path() + QStringLiteral("/args");
    // A script named xdg-email put first on PATH records its arguments instead of opening a mail
    // program.
    QFile script(bin.path() + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The arguments appear at once and whole: written beside, then renamed, so that the test never reads a
    // record the script is still writing.
    script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                  ".part\" && mv \"" + record + ".part\" \"" + record + "\"\n")
                     .toUtf8());
    script.close();
    // The script must be executable to be found and run through PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The original PATH is kept so it can be restored at the end of the test.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);

    // A second round shows an existing mail file is replaced without asking.
    for (int round = 0; round < 2; ++round) {
        // The record of an earlier round is removed so the wait below sees only this round's.
        QFile::remove(record);
        ASSERT_TRUE(f.dm->ExportMeas(QString(), true));
        // The mail program is started without waiting for it; the test polls up to 600 × 50 ms =
        // 30 s for the record.
        for (int i = 0; i < 600 && !QFileInfo::exists(record); ++i)
            QThread::msleep(50);
        const QStringList args = QString::fromUtf8(dbtest::fileBytes(record)).split(u'\n');
        EXPECT_TRUE(args.contains(f.dm->mailFileName())) << args.join(u' ').toStdString();
        // Exactly one argument begins with "MX9 Mail ".
        EXPECT_TRUE(args.filter(QRegularExpression(QStringLiteral("^MX9 Mail "))).size() == 1);
    }
    EXPECT_TRUE(f.ui.questions.isEmpty());
    // The mail file holds the one stored measurement with its three results.
    EXPECT_EQ(counts(f.dm->mailFileName()), "1/1/1/1/3/3");

    // Without a mail program the written file is reported, not a finished export.
    QTemporaryDir empty;
    // A PATH of only an empty directory, so no mail program can be found.
    qputenv("PATH", empty.path().toLocal8Bit());
    EXPECT_FALSE(f.dm->ExportMeas(QString(), true));
    EXPECT_TRUE(f.ui.messages.last().startsWith("Die Exportdatei wurde geschrieben, konnte aber nicht"));
    EXPECT_TRUE(f.ui.messages.last().endsWith(f.dm->mailFileName()));
    // PATH is set back for the tests that follow in the same process.
    qputenv("PATH", path);
}
