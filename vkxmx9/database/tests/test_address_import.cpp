#include "AddressImport.h"
#include "AddressSources.h"
#include "AppFolders.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "SourceProcess.h"

#include "tests/BoundedChild.h"
#include "tests/ParadoxTables.h"
#include "tests/ProviderFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>

#include <sys/resource.h>

namespace {

using dbtest::sqlite3;

class AddressImportTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // Typed user-defined fields, as the table editor adds them.
        sql("ALTER TABLE Addresses ADD COLUMN Visit DATE");
        sql("ALTER TABLE Addresses ADD COLUMN Balance FLOAT");
        sql("ALTER TABLE Addresses ADD COLUMN Active BOOLEAN");
    }
    QString dbFile() const { return root.settings() + "/MX9.s3db"; }
    QString source(const QByteArray& content) {
        const QString name = root.root() + "/adressen.csv";
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return name;
    }
    static ImportSpecification spec() {
        ImportSpecification s;
        s.mapping = {{0, "Name"}, {1, "City"}, {2, "Visit"}, {3, "Balance"}, {4, "Active"}, {5, "HouseNo"}};
        return s;
    }
    AddressImport::Result import(const QByteArray& content, const ImportSpecification& s = spec()) {
        const auto records = AddressImport::readSource(source(content), s);
        EXPECT_TRUE(records.has_value());
        return AddressImport::run(*dm, s, records.value_or(QList<QStringList>()));
    }
};

// Quoted fields with separators, doubled quotes and line breaks, German numbers, dates and Booleans, empty
// cells as null; the rows are checked in the file itself.
TEST_P(AddressImportTest, ImportsGermanCsv) {
    const AddressImport::Result r =
        import("\xEF\xBB\xBFName;Ort;Besuch;Saldo;Aktiv;Nr\r\n"
               "M\xC3\xBCller;\"Bad Wei\xC3\x9F; Nord\";01.03.2024;1.234,50 \xE2\x82\xAC;Wahr (True);12\r\n"
               "\"Meier \"\"GmbH\"\"\";\"Zeile1\nZeile2\";;-0,25;Falsch (False);\r\n"
               "\r\n");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(sqlite3(dbFile(),
                      "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM Addresses "
                      "ORDER BY ID"),
              "Müller|Bad Weiß; Nord|'2024-03-01'|1234.5|1|12\n"
              "Meier \"GmbH\"|Zeile1\nZeile2|NULL|-0.25|0|NULL");
}

// The first bad value stops the import with record and column named; nothing of the file is kept.
TEST_P(AddressImportTest, FirstProblemStopsAndImportsNothing) {
    struct Case {
        const char* record3;
        const char* named;
    } cases[] = {
        {"C;X;31.02.2024;1;Wahr (True);1", "Datensatz 3, Spalte 3 \"Besuch\" (Feld Visit): \"31.02.2024\""},
        {"C;X;01.03.24;1;Wahr (True);1", "Datensatz 3, Spalte 3"},
        {"C;X;;1,2,3;Wahr (True);1", "Datensatz 3, Spalte 4"},
        {"C;X;;1;ja;1", "Datensatz 3, Spalte 5"},
        {"C;X;;1;;12a", "Datensatz 3, Spalte 6"},
        {"C;0123456789012345678901234567890123456789012345678901", "Datensatz 3, Spalte 2"},
    };
    for (const Case& c : cases) {
        const AddressImport::Result r = import(
            QByteArray("Name;Besuch;Besuch;Saldo;Aktiv;Nr\nA;X;;;;\nB;X;;;;\n") + c.record3 + "\nD;X;;;;\n");
        EXPECT_FALSE(r.ok) << c.record3;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.named))) << r.message.toStdString();
        EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0") << c.record3;
    }
}

// Only real fields of the address table are accepted; a name carrying SQL is refused before anything is
// written.
TEST_P(AddressImportTest, RefusesUnknownFields) {
    for (const char* field : {"Name`, `ID", "Name; DROP TABLE Addresses", "NoSuchField", ""}) {
        ImportSpecification s;
        s.mapping = {{0, field}};
        const AddressImport::Result r = import("A\n", s);
        EXPECT_FALSE(r.ok) << field;
        EXPECT_TRUE(r.message.contains("gibt es in der Adresstabelle nicht")) << r.message.toStdString();
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// A specification is saved, loaded back unchanged and deleted; a foreign file is not taken for one.
TEST_P(AddressImportTest, SpecificationSaveLoadDelete) {
    ImportSpecification s = spec();
    s.sourceFile = "/daten/kunden.txt";
    s.fieldSeparator = "\t";
    s.quote = QChar();
    s.captions = false;
    const QString file = root.settings() + "/" + AddressImport::DefaultSpecificationFile;
    ASSERT_TRUE(s.save(file));
    const std::optional<ImportSpecification> back = ImportSpecification::load(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sourceFile, s.sourceFile);
    EXPECT_EQ(back->fieldSeparator, "\t");
    EXPECT_TRUE(back->quote.isNull());
    EXPECT_FALSE(back->captions);
    EXPECT_EQ(back->mapping, s.mapping);

    // A column's caption is kept with its mapping; a file of an earlier version, without captions, loads
    // with its columns by position.
    s.captions = true;
    s.mapping = {{0, "Name", "Nachname"}, {2, "City"}};
    ASSERT_TRUE(s.save(file));
    EXPECT_EQ(ImportSpecification::load(file)->mapping, s.mapping);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
    old.write(R"({"format": "MX9-ImportSpecification", "version": 1, "sourceFile": "a.csv",
                  "mapping": [{"sourceColumn": 1, "field": "Name"}]})");
    old.close();
    const std::optional<ImportSpecification> earlier = ImportSpecification::load(file);
    ASSERT_TRUE(earlier.has_value());
    EXPECT_EQ(earlier->mapping, (QList<ImportSpecification::Mapping>{{1, "Name", ""}}));
    ASSERT_TRUE(QFile::remove(file));
    QString error;
    EXPECT_FALSE(ImportSpecification::load(file, &error).has_value());

    ExportSpecification().save(file);
    EXPECT_FALSE(ImportSpecification::load(file, &error).has_value());
    EXPECT_TRUE(error.contains("keine Importvorgabe"));
}

// Malformed text is refused with its line named, and nothing of the file is kept.
TEST_P(AddressImportTest, MalformedTextIsRefusedWithItsLine) {
    const struct {
        const char* content;
        const char* message;
    } cases[] = {
        {"Name;Ort\nA;B\n\"C;D\nE;F\n",
         "Zeile 3: Ein Anführungszeichen wird nicht geschlossen. Es wurde nichts eingelesen."},
        {"Name;Ort\n\"A\nB\";X\n\"C\"D;E\n",
         "Zeile 4: Nach einem schließenden Anführungszeichen folgt weder Trennzeichen noch Zeilenende. Es "
         "wurde nichts eingelesen."},
    };
    for (const auto& c : cases) {
        const AddressImport::Result r = AddressImport::run(*dm, spec(), source(c.content));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        QString error;
        EXPECT_FALSE(AddressImport::readSource(source(c.content), spec(), &error).has_value());
        EXPECT_EQ(error + " Es wurde nichts eingelesen.", QString::fromUtf8(c.message));
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// A saved specification whose column number is out of range, no whole number or no number is refused.
TEST_P(AddressImportTest, SpecificationWithOutOfRangeColumnIsRefused) {
    const QString file = root.settings() + "/bad.SMI";
    for (const char* column : {"1e30", "-1", "1000", "2.5", "\"3\"", "null"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(R"({"format":"MX9-ImportSpecification","version":1,"mapping":[{"sourceColumn":)") +
                column + R"(,"field":"Name"}]})");
        f.close();
        QString error;
        EXPECT_FALSE(ImportSpecification::load(file, &error).has_value()) << column;
        EXPECT_TRUE(error.startsWith(file + ": Die Spaltennummer ")) << error.toStdString();
        EXPECT_TRUE(error.endsWith(" liegt nicht zwischen 1 und 1000.")) << error.toStdString();
    }
}

long maxResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The peak resident memory of this process alone (not of the reader processes it started), in MiB.
long ownPeakMiB() {
    return maxResidentKb() / 1024;
}

// A large file is read as a stream: little memory, progress reported up to its size, and Cancel keeps
// nothing.
TEST_P(AddressImportTest, LargeFileIsStreamedWithProgressAndCancel) {
    const QString file = root.root() + "/gross.csv";
    constexpr int Records = 400000;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Name;Ort;Besuch;Saldo;Aktiv;Nr\n");
        QByteArray chunk;
        for (int i = 0; i < Records; ++i) {
            chunk += "Kunde " + QByteArray::number(i) +
                     ";\"Musterstadt; an der langen Stra\xC3\x9F"
                     "e\";01.03.2024;1.234,50;Wahr (True);" +
                     QByteArray::number(i % 100) + "\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(size, 30 << 20);

    // Cancelled once a part is read: nothing kept.
    qint64 seen = 0;
    AddressImport::Result r = AddressImport::run(*dm, spec(), file, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, size);
        seen = done;
        return done < size / 4;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Abgebrochen, es wurde nichts eingelesen.");
    EXPECT_GE(seen, size / 4);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");

    const long before = maxResidentKb();
    QList<qint64> reported;
    r = AddressImport::run(*dm, spec(), file, [&](qint64 done, qint64) {
        reported << done;
        return true;
    });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, Records);
    EXPECT_GT(reported.size(), 100);
    EXPECT_EQ(reported.last(), size);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    // The whole file as text would take twice its size; the stream keeps a few chunks.
    EXPECT_LT(maxResidentKb() - before, 24 * 1024);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*), max(HouseNo), min(City) FROM Addresses"),
              "400000|99|Musterstadt; an der langen Straße");
}

// A source file written by another program's library (python's openpyxl, odfpy, xlwt) or by hand (dBase).
QString madeSource(const QString& folder, const char* kind, const QString& suffix) {
    const QString file = folder + "/adressen." + suffix;
    QProcess p;
    p.start(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/make_address_sources.py", kind, file});
    EXPECT_TRUE(p.waitForFinished(300000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return file;
}

// The spreadsheet and dBase sources land in the address table with the mapping: numbers, dates and
// Booleans of the source's own types pass the value checks; a dBase table's deleted record is left out; the
// rows of a spreadsheet's second sheet and its trailing empty rows are not read.
TEST_P(AddressImportTest, ImportsSpreadsheetsAndDbase) {
    for (const char* kind : {"xlsx", "ods", "xls", "dbf"}) {
        sql("DELETE FROM Addresses");
        const QString file = madeSource(root.root(), kind, kind);
        ImportSpecification s = spec();
        s.captions = true;
        const auto preview = AddressImport::readSource(file, s, nullptr, 100);
        ASSERT_TRUE(preview.has_value()) << kind;
        ASSERT_EQ(preview->size(), 3) << kind;
        EXPECT_EQ(preview->first().mid(0, 2), QStringList({kind == QByteArray("dbf") ? "NAME" : "Name",
                                                           kind == QByteArray("dbf") ? "ORT" : "Ort"}))
            << kind;
        const AddressImport::Result r = AddressImport::run(*dm, s, file);
        ASSERT_TRUE(r.ok) << kind << ": " << r.message.toStdString();
        EXPECT_EQ(r.imported, 2) << kind;
        EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM "
                                    "Addresses ORDER BY ID"),
                  "Müller|Bad Weiß|'2024-03-01'|1234.5|1|12\n"
                  "Meier \"GmbH\"|Köln|NULL|-0.25|0|NULL")
            << kind;
    }
}

// The sources read through other formats' libraries land in the address table with the mapping: an SPSS file
// made by ReadStat's own tool (variable names as captions, a date variable as a date), Lotus 1-2-3 and
// Quattro Pro worksheets written from the formats' descriptions (labels in the DOS code page, a date cell),
// an Access database's chosen table and a Word document's chosen table (python-docx).
TEST_P(AddressImportTest, ImportsSpssLotusQuattroAccessAndWord) {
    struct Case {
        const char* kind;
        QString table;
        QStringList tables; // the tables offered (Access: not its system tables)
    };
    const QStringList captions{"Name", "Ort", "Besuch", "Saldo", "Aktiv", "Nr"};
    for (const Case& c : {Case{"sav", {}, {}}, Case{"wk1", {}, {}}, Case{"wq1", {}, {}},
                          Case{"docx", "2", {"1", "2"}}, Case{"mdb", "Adressen", {"Adressen"}}}) {
        sql("DELETE FROM Addresses");
        const QString file = madeSource(root.root(), c.kind, c.kind);
        ImportSpecification s = spec();
        s.captions = true;
        s.table = c.table;
        const AddressSources::Kind kind = AddressSources::kindOf(file);
        if (AddressSources::hasTables(kind)) {
            const auto tables = AddressSources::tables(file, kind);
            ASSERT_TRUE(tables.has_value()) << c.kind;
            EXPECT_EQ(*tables, c.tables) << c.kind;
        }
        QString error;
        const auto preview = AddressImport::readSource(file, s, &error, 100);
        ASSERT_TRUE(preview.has_value()) << c.kind << ": " << error.toStdString();
        EXPECT_EQ(preview->value(0), captions) << c.kind;
        ASSERT_EQ(preview->size(), 3) << c.kind;
        const AddressImport::Result r = AddressImport::run(*dm, s, file);
        ASSERT_TRUE(r.ok) << c.kind << ": " << r.message.toStdString();
        EXPECT_EQ(r.imported, 2) << c.kind;
        EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM "
                                    "Addresses ORDER BY ID"),
                  "Müller|Bad Weiß|'2024-03-01'|1234.5|1|12\n"
                  "Meier \"GmbH\"|Köln|NULL|-0.25|0|NULL")
            << c.kind << "\n"
            << [&] {
                   QStringList rows;
                   for (const QStringList& p : *preview)
                       rows << p.join(" | ");
                   return rows.join("\n").toStdString();
               }();
    }
}

// Tables of the legacy engine written by the project's writer of that format, read apart by the reader
// program: the column names are the captions, dates, numbers and Booleans pass the value checks. A table
// that cannot be read is refused with the reason and nothing is imported: another format, a header or a
// column definition that does not fit the file, a type the reader does not know, a value that is none, fewer
// rows than the header names, a blob file that is missing or damaged, rows whose blobs together hold more
// than the blob file.
TEST_P(AddressImportTest, ImportsLegacyTablesAndRefusesDamagedOnes) {
    const QString file = madeSource(root.root(), "dat_typed", "dat");
    ImportSpecification s = spec();
    QString error;
    const auto preview = AddressImport::readSource(file, s, &error, 100);
    ASSERT_TRUE(preview.has_value()) << error.toStdString();
    EXPECT_EQ(preview->value(0), QStringList({"Name", "Ort", "Besuch", "Saldo", "Aktiv", "Nr"}));
    const AddressImport::Result r = AddressImport::run(*dm, s, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM "
                                "Addresses ORDER BY ID"),
              "Müller|Bad Weiß|'2024-03-01'|1234.5|1|12\n"
              "Meier \"GmbH\"|Köln|NULL|-0.25|0|NULL");
    sql("DELETE FROM Addresses");

    // The blob file beside the table is found without regard to case.
    const QString memoFolder = root.root() + "/memo";
    ASSERT_TRUE(QDir().mkpath(memoFolder));
    const QString withMemo = madeSource(memoFolder, "dat", "dat");
    ASSERT_TRUE(QFile::rename(memoFolder + "/adressen.blb", memoFolder + "/ADRESSEN.BLB"));
    const auto memos = AddressImport::readSource(withMemo, s, &error, 100);
    ASSERT_TRUE(memos.has_value()) << error.toStdString();
    ASSERT_EQ(memos->size(), 3);
    EXPECT_EQ(memos->value(1).value(6), QString("Tür hinten, Hund im Hof. ").repeated(25) + "Ende");

    const QString bad = root.root() + "/legacy";
    QProcess writer;
    writer.start(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/../../tests/converter/legacy_tables.py", bad});
    ASSERT_TRUE(writer.waitForFinished(120000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    QFile sound(file);
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray typed = sound.readAll();
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(bad + "/bad/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    };
    write("NoColumns.dat", dbtest::patched<quint16>(typed, 47, 0));
    write("NamelessColumn.dat", dbtest::patched<quint8>(typed, 512 + 768 + 2, 0));
    const struct {
        const char* table;
        QString refusal;
    } cases[] = {
        {"Signature", "ist keine Tabelle dieses Formats."},
        {"NoColumns", "ist beschädigt: Der Dateikopf passt nicht zur Datei."},
        {"NamelessColumn", "ist beschädigt: Die Beschreibung der Spalte 2 ist ungültig."},
        {"UnknownType", "ist beschädigt: Die Spalte \"Dauer\" hat einen unbekannten Typ (12)."},
        {"TimeColumn", "ist beschädigt: Zeile 2, Spalte \"StartzeitMessung\" enthält keinen gültigen Wert."},
        {"Truncated", "ist beschädigt: Der Dateikopf zählt mehr Datensätze, als die Datei enthält."},
        {"BrokenChain", "ist beschädigt: Die Memodatei BrokenChain.blb fehlt oder ist beschädigt."},
        {"NoBlobFile", "ist beschädigt: Die Memodatei NoBlobFile.blb fehlt oder ist beschädigt."},
        {"SharedBlob", "ist beschädigt: Die Memodatei SharedBlob.blb fehlt oder ist beschädigt."},
    };
    ImportSpecification first;
    first.mapping = {{0, "Name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = bad + "/bad/" + c.table + ".dat";
        const AddressImport::Result refused = AddressImport::run(*dm, first, table);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.imported, 0);
        EXPECT_TRUE(refused.message.startsWith(table + " " + c.refusal)) << refused.message.toStdString();
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// A Paradox table written by pxlib: the field names are the captions, the texts are read in the DOS or
// Windows code page the header names, dates, numbers and logicals in the import's forms, empty fields as
// null; a table of several data blocks is read in the order of their chain.
TEST_P(AddressImportTest, ImportsParadoxTablesInTheirCodePage) {
    const QString file = root.root() + "/adressen.db";
    ImportSpecification s = spec();
    s.captions = true;
    for (const quint16 codePage : {850, 437, 1252}) {
        SCOPED_TRACE(codePage);
        ASSERT_TRUE(dbtest::writeParadoxTable(file, 2, codePage));
        ASSERT_EQ(AddressSources::kindOf(file), AddressSources::Kind::Paradox);
        QString error;
        const auto preview = AddressImport::readSource(file, s, &error, 100);
        ASSERT_TRUE(preview.has_value()) << error.toStdString();
        EXPECT_EQ(*preview,
                  QList<QStringList>({{"Name", "Ort", "Besuch", "Saldo", "Aktiv", "Nr"},
                                      {"Müller", "Bad Weiß", "01.03.2024", "1234,5", "Wahr (True)", "12"},
                                      {"Meier \"GmbH\"", "Köln", "", "-0,25", "Falsch (False)"}}));
    }
    AddressImport::Result r = AddressImport::run(*dm, s, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM "
                                "Addresses ORDER BY ID"),
              "Müller|Bad Weiß|'2024-03-01'|1234.5|1|12\n"
              "Meier \"GmbH\"|Köln|NULL|-0.25|0|NULL");

    sql("DELETE FROM Addresses");
    ASSERT_TRUE(dbtest::writeParadoxTable(file, 61));
    r = AddressImport::run(*dm, s, file);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 61);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*), sum(Name = 'Müller'), sum(City = 'Köln') FROM Addresses"),
              "61|31|30");
}

// Damaged Paradox tables are refused with the reason, within bounded time and memory, and nothing is
// imported: a header counting more records than the file or its blocks hold, field counts that do not fit the
// header or the record, a chain of data blocks that leaves the file or runs in a circle, a cut table, bytes
// of another kind, an unknown version, a Paradox 3 header sending the reader to an encryption field only
// later versions have (which pxlib then read from uninitialised memory, refusing with a different reason
// each run), an encrypted table, field descriptions of an unknown type, without length or short of the
// record. The same table in the Paradox 3 layout reads.
TEST_P(AddressImportTest, RefusesDamagedParadoxTables) {
    const QString sound = root.root() + "/heil.db";
    const QString large = root.root() + "/gross.db";
    ASSERT_TRUE(dbtest::writeParadoxTable(sound));
    ASSERT_TRUE(dbtest::writeParadoxTable(large, 60)); // three blocks of 2 KiB
    const auto content = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray two = content(sound);
    const QByteArray sixty = content(large);
    ASSERT_EQ(two.size(), 4096);
    ASSERT_EQ(sixty.size(), 8192);
    using dbtest::patched;
    const QString moreRecords = "ist beschädigt: Der Dateikopf zählt mehr Datensätze, als die Datei enthält.";
    const QString fields = "ist beschädigt: Die Zahl der Felder passt nicht zum Dateikopf.";
    const QString chain = "ist beschädigt: Die Kette der Datenblöcke ist unterbrochen.";
    const QString foreign = "ist keine Tabelle dieses Formats.";
    const struct {
        const char* name;
        QByteArray content;
        QString refusal;
    } cases[] = {
        {"records_beyond_file", patched<quint32>(two, dbtest::ParadoxRecordsAt, 0x7fffffff), moreRecords},
        {"records_beyond_blocks", patched<quint32>(two, dbtest::ParadoxRecordsAt, 3), moreRecords},
        {"no_fields", patched<quint16>(two, dbtest::ParadoxFieldsAt, 0), fields},
        {"too_many_fields", patched<quint16>(two, dbtest::ParadoxFieldsAt, 0xffff), fields},
        {"fields_short_of_record", patched<quint16>(two, dbtest::ParadoxFieldsAt, 3), fields},
        {"block_beyond_file", patched<quint16>(sixty, 2048, 40), chain},
        {"block_chain_circle", patched<quint16>(sixty, 2048 + 2048, 2), chain},
        {"cut", sixty.left(5000), moreRecords},
        {"foreign", QByteArray(4096, '\xff'), foreign},
        {"empty", QByteArray(), foreign},
        {"unknown_version", patched<quint8>(two, 0x39, 0x20),
         "ist beschädigt: Die Version der Tabelle ist unbekannt."},
        {"version_3_sent_to_second_encryption_field", patched<quint8>(two, 0x39, 3),
         "ist beschädigt: Die Angabe zur Verschlüsselung passt nicht zur Version der Tabelle."},
        {"encrypted", patched<quint32>(two, 0x5c, 0x1234abcd), "ist beschädigt: verschlüsselt"},
        {"unknown_field_type", patched<quint8>(two, 0x78, 0x30),
         "ist beschädigt: Ein Feld ist von unbekanntem Typ oder ohne Länge."},
        {"field_without_length", patched<quint8>(two, 0x79, 0),
         "ist beschädigt: Ein Feld ist von unbekanntem Typ oder ohne Länge."},
        {"field_widths_short_of_record", patched<quint8>(two, 0x79, 29), fields},
    };
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root.root() + "/" + c.name + ".db";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const dbtest::ChildRun run = dbtest::runBounded([&] {
            const AddressImport::Result r = AddressImport::run(*dm, s, file);
            return QString("%1|%2|%3").arg(r.ok).arg(r.imported).arg(r.message);
        });
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_LT(run.seconds, 60);
        EXPECT_LT(run.maxResidentMiB, 1024);
        EXPECT_TRUE(run.output.startsWith("0|0|" + file + " " + c.refusal)) << run.output.toStdString();
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");

    // Paradox 3: the field descriptions at 0x58 (the header keeps its size), no encryption.
    const qsizetype header = qFromLittleEndian<quint16>(two.constData() + 2);
    QByteArray old = two.left(0x58) + two.mid(0x78, header - 0x78) + QByteArray(0x20, '\0') + two.mid(header);
    old = patched<quint8>(patched<quint32>(old, 0x25, 0), 0x39, 3);
    const QString oldFile = root.root() + "/paradox3.db";
    {
        QFile f(oldFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QString error;
    const auto records = AddressImport::readSource(oldFile, s, &error);
    ASSERT_TRUE(records.has_value()) << error.toStdString();
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(0),
              QStringList({"Müller", "Bad Weiß", "01.03.2024", "1234,5", "Wahr (True)", "12"}));
    EXPECT_EQ(records->at(1).value(1), "Köln");
}

// An HTML page's first table (head cells as captions, entities decoded, nested markup as its text, a later
// table not read) and XML with one element a record (its child elements and attributes the columns, by name).
TEST_P(AddressImportTest, ImportsHtmlTablesAndXmlRecords) {
    const QString html = root.root() + "/adressen.html";
    {
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>Liste</p><table><thead><tr><th>Name</th><th>Ort</th></tr></thead><tbody>"
                "<tr><td>M&uuml;ller</td><td><b>Bad</b> Wei\xC3\x9F</td></tr>"
                "<tr><td>Meier &quot;GmbH&quot;</td><td>K\xC3\xB6ln</td></tr></tbody></table>"
                "<table><tr><td>zweite</td></tr></table></body></html>");
    }
    ImportSpecification s;
    s.mapping = {{0, "Name"}, {1, "City"}};
    AddressImport::Result r = AddressImport::run(*dm, s, html);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City FROM Addresses ORDER BY ID"),
              "Müller|Bad Weiß\nMeier \"GmbH\"|Köln");

    sql("DELETE FROM Addresses");
    const QString xml = root.root() + "/adressen.xml";
    {
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Adressen>\n"
                "<Adresse Nr=\"12\"><Name>M\xFCller</Name><Ort>Bad Wei\xDF</Ort></Adresse>\n"
                "<Adresse><Ort>K\xF6ln</Ort><Name>Meier \"GmbH\"</Name></Adresse>\n</Adressen>\n");
    }
    const auto records = AddressImport::readSource(xml, s);
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(records->first(), QStringList({"Nr", "Name", "Ort"}));
    s.mapping = {{1, "Name"}, {2, "City"}, {0, "HouseNo"}};
    s.captions = false; // the element names are the captions all the same
    r = AddressImport::run(*dm, s, xml);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(HouseNo) FROM Addresses ORDER BY ID"),
              "Müller|Bad Weiß|12\nMeier \"GmbH\"|Köln|NULL");

    // The encodings a page or document names: a page in the Windows code page by its meta element, XML in
    // UTF-16 by its byte-order mark.
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write(html, "<html><head><meta charset=\"windows-1252\"></head><body><table><tr><td>M\xFCller</td>"
                "<td>Gr\x80\xDF</td></tr></table></body></html>");
    EXPECT_EQ(AddressImport::readSource(html, s).value_or(QList<QStringList>()),
              QList<QStringList>({{"Müller", "Gr€ß"}}));
    const QString text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><A><B><Name>Müller</Name></B></A>";
    write(xml,
          QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    EXPECT_EQ(AddressImport::readSource(xml, s).value_or(QList<QStringList>()),
              QList<QStringList>({{"Name"}, {"Müller"}}));
}

// A zip bomb disguised as a spreadsheet is refused once the unpack limit is reached, in bounded memory; a
// damaged or foreign file of a spreadsheet's name is refused as well. Nothing is imported.
TEST_P(AddressImportTest, RefusesZipBombsAndDamagedSpreadsheets) {
    const QString bomb = madeSource(root.root(), "bomb", "xlsx");
    ASSERT_LT(QFileInfo(bomb).size(), 2 << 20);
    const long before = maxResidentKb();
    AddressImport::Result r = AddressImport::run(*dm, spec(), bomb);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("ist zu groß: entpackt mehr als 64 MB")) << r.message.toStdString();
    // The limit and the parts below it, never the 256 MiB the file unpacks to.
    EXPECT_LT(maxResidentKb() - before, 160 * 1024);

    for (const QByteArray& content :
         {QByteArray("kein Zip"), QByteArray("PK\x03\x04 abgeschnitten"), QByteArray()}) {
        for (const char* suffix : {"xlsx", "ods", "xls", "dbf"}) {
            const QString file = root.root() + "/kaputt." + suffix;
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
            f.close();
            r = AddressImport::run(*dm, spec(), file);
            EXPECT_FALSE(r.ok) << suffix;
            EXPECT_FALSE(r.message.isEmpty()) << suffix;
        }
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// Damaged SPSS, Lotus, Quattro, Access and Word files are refused in bounded memory and nothing is imported:
// a file cut in half, one of another kind under the name, an empty one; a Word document whose body unpacks to
// 256 MiB, an SPSS file and an Access table whose headers claim 2^31 - 1 rows.
TEST_P(AddressImportTest, RefusesDamagedSpssLotusQuattroAccessAndWordFiles) {
    const long before = maxResidentKb();
    for (const char* kind : {"sav", "wk1", "wq1", "mdb", "docx"}) {
        const QByteArray whole = [&] {
            QFile f(madeSource(root.root(), kind, kind));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_FALSE(whole.isEmpty()) << kind;
        for (const QByteArray& content : {whole.left(whole.size() / 2), QByteArray("PK\x03\x04 kein Format"),
                                          QByteArray(4096, '\xFF'), QByteArray()}) {
            const QString file = root.root() + "/kaputt." + kind;
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
            f.close();
            ImportSpecification s = spec();
            s.table = kind == QByteArray("mdb") ? "Adressen" : QString();
            const AddressImport::Result r = AddressImport::run(*dm, s, file);
            EXPECT_FALSE(r.ok) << kind << " " << content.size();
            EXPECT_FALSE(r.message.isEmpty()) << kind << " " << content.size();
        }
    }
    struct Huge {
        const char* kind;
        const char* suffix;
        const char* message;
    };
    for (const Huge& h : {Huge{"docx-bomb", "docx", "ist zu groß: entpackt mehr als 64 MB"},
                          Huge{"sav-huge", "sav", "hat mehr als 4000000 Zellen"},
                          Huge{"mdb-huge", "mdb", "hat mehr als 4000000 Zellen"}}) {
        const QString file = madeSource(root.root(), h.kind, h.suffix);
        ASSERT_LT(QFileInfo(file).size(), 2 << 20) << h.kind;
        const AddressImport::Result r = AddressImport::run(*dm, spec(), file);
        EXPECT_FALSE(r.ok) << h.kind;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(h.message)))
            << h.kind << ": " << r.message.toStdString();
    }
    EXPECT_LT(maxResidentKb() - before, 160 * 1024);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// A Word 97 document and a ".docx" that LibreOffice made of the same two tables
// (tests/data/make_word_tables.sh) give the same tables and cells: umlauts and characters beyond the Windows
// code page, empty cells, a cell spanning two columns, one merged down, one of two paragraphs and one with a
// field (its result, not its code), a line break and a tab. The first table lands in the address table with
// the mapping.
TEST_P(AddressImportTest, ImportsWord97TablesAsTheSameDocumentsDocx) {
    const QString data = MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.";
    const QList<QList<QStringList>> expected{{{"Name", "Straße", "Ort", "Telefon"},
                                              {"Müller", "Hauptstraße 1", "Bad Weiß", "0221 12345"},
                                              {"Öztürk & Söhne", "", "Köln"},
                                              {"Gemeinsame Anschrift Übersee", "", "Bremen", "0421 9"},
                                              {"Ärger\nzweite Zeile", "Weg 2", "", "Ende"}},
                                             {{"Nr", "Bemerkung", "Gruppe"},
                                              {"1", "Grüße aus Łódź, 5 €", "Nord"},
                                              {"2", "Seite 1\nneue Zeile\tTab"}}};
    for (const char* suffix : {"doc", "docx"}) {
        const QString file = data + suffix;
        QString error;
        EXPECT_EQ(AddressImport::sourceTables(file, &error), QStringList({"1", "2"}))
            << suffix << error.toStdString();
        for (int t = 0; t < 2; ++t) {
            ImportSpecification s = spec();
            s.table = QString::number(t + 1);
            const auto records = AddressImport::readSource(file, s, &error);
            ASSERT_TRUE(records.has_value()) << suffix << ": " << error.toStdString();
            EXPECT_EQ(*records, expected[t]) << suffix << " table " << t + 1;
            // A preview of the first rows.
            EXPECT_EQ(AddressImport::readSource(file, s, &error, 2), expected[t].mid(0, 2)) << suffix;
        }
    }
    ImportSpecification s = spec();
    s.mapping = {{0, "Name"}, {1, "Street"}, {2, "City"}, {3, "ExtraInfo"}};
    const AddressImport::Result r = AddressImport::run(*dm, s, data + "doc");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 4);
    EXPECT_EQ(sqlite3(dbFile(),
                      "SELECT Name, quote(Street), quote(City), quote(ExtraInfo) FROM Addresses ORDER BY ID"),
              "Müller|'Hauptstraße 1'|'Bad Weiß'|'0221 12345'\n"
              "Öztürk & Söhne|NULL|'Köln'|NULL\n"
              "Gemeinsame Anschrift Übersee|NULL|'Bremen'|'0421 9'\n"
              "Ärger\nzweite Zeile|'Weg 2'|NULL|'Ende'");
}

// Damaged Word 97 documents are said with the file's name and nothing is imported, and the next import goes
// on: the document cut short, one byte changed so that libwv crashes on it, one marked as encrypted, a
// ".docx" and empty bytes under the name, a table it does not hold.
TEST_P(AddressImportTest, RefusesDamagedWord97Documents) {
    QFile original(MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.doc");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    QFile docx(MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.docx");
    ASSERT_TRUE(docx.open(QIODevice::ReadOnly));
    QByteArray crashing = whole;
    ASSERT_EQ(crashing.at(2784), '\0');
    crashing[2784] = char(0xD7);
    // The flag of an encrypted text in the file information block of the document's stream.
    QByteArray encrypted = whole;
    ASSERT_EQ(encrypted.mid(4096, 2), QByteArray("\xEC\xA5"));
    encrypted[4096 + 0x0B] = char(encrypted.at(4096 + 0x0B) | 0x01);
    struct Case {
        QByteArray content;
        QString table;
        const char* message;
    };
    const QString file = root.root() + "/kaputt.doc";
    for (const Case& c :
         {Case{whole.left(6000), {}, "ist beschädigt: libwv kann es nicht lesen"},
          Case{crashing, {}, "beschädigt oder in einem Aufbau, den das Programm nicht lesen kann"},
          Case{encrypted, {}, "ist mit einem Kennwort verschlüsselt"},
          Case{docx.readAll(), {}, "ist keine Tabelle dieses Formats"},
          Case{QByteArray(), {}, "ist keine Tabelle dieses Formats"},
          Case{whole, "3", "enthält keine Tabelle \"3\""}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        ImportSpecification s = spec();
        s.table = c.table;
        const AddressImport::Result r = AddressImport::run(*dm, s, file);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_TRUE(r.message.contains(file)) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message))) << r.message.toStdString();
    }
    // In English too the crash is said as the document's fault.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_address_import";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QTranslator english;
    ASSERT_TRUE(english.load(AppFolders::programFile(QStringLiteral("translations/database_texts_en.qm"))));
    QCoreApplication::installTranslator(&english);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(crashing);
    }
    const AddressImport::Result crashed = AddressImport::run(*dm, spec(), file);
    QCoreApplication::removeTranslator(&english);
    EXPECT_FALSE(crashed.ok);
    EXPECT_TRUE(crashed.message.contains(
        file +
        QStringLiteral(
            " could not be read: it is damaged or built in a way the program cannot read (the reader ")))
        << crashed.message.toStdString();
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
    ImportSpecification s;
    s.mapping = {{0, "Name"}, {1, "City"}};
    s.table = "2";
    const AddressImport::Result r =
        AddressImport::run(*dm, s, MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/word_tables.doc");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, 2);
}

// Separated text in the Windows code page, as spreadsheet programs save CSV, is read in the character set
// chosen; the choice is kept in the specification.
TEST_P(AddressImportTest, ReadsTheChosenCharacterSet) {
    ImportSpecification s = spec();
    s.encoding = "Windows-1252";
    const QString file = source("Name;Ort\r\nJ\xFCrgen M\xFCller;Bad Wei\xDF\r\n");
    const auto records = AddressImport::readSource(file, s);
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(records->value(1), QStringList({"Jürgen Müller", "Bad Weiß"}));
    const QString specFile = root.settings() + "/Ansi.SMI";
    ASSERT_TRUE(s.save(specFile));
    EXPECT_EQ(ImportSpecification::load(specFile).value_or(ImportSpecification()).encoding, "Windows-1252");
    // Without the choice the bytes are not UTF-8 and show as replacement characters.
    EXPECT_NE(AddressImport::readSource(file, spec())->value(1).first(), "Jürgen Müller");
}

// A refusal names the field by the caption the address list shows, not by its column name.
TEST_P(AddressImportTest, RefusalNamesTheFieldCaption) {
    const AddressImport::Result r = import("Name;Ort;Besuch;Saldo;Aktiv;Nr\nA;X;;;;zwölf\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("(Feld Hausnummer)")) << r.message.toStdString();
}

// Small files that would make a reader run away (nesting that broke the recursive read of a text, padding and
// repetitions that turned bytes into gigabytes of empty cells, a tag of many attributes that kept the parser
// busy for hours, a page of endless cells, a dBase header counting records the file does not hold) end within
// seconds and under 1 GiB with the reader's refusal; nothing is imported.
TEST_P(AddressImportTest, HostileSourcesEndInBoundedTimeAndMemory) {
    const auto repeated = [](const QByteArray& piece, int times) {
        QByteArray out;
        out.reserve(piece.size() * times);
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    QByteArray manyAttributes;
    for (int i = 0; i < 300000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    QByteArray firstRecordOf200;
    for (int i = 0; i < 200; ++i)
        firstRecordOf200 += " f" + QByteArray::number(i) + "=\"1\"";
    // dBase headers: version, date, record count, header length, record length; a field descriptor.
    const auto dbfHeader = [](quint32 records, quint16 headerLength, quint16 recordLength) {
        QByteArray h(32, '\0');
        h[0] = 3;
        qToLittleEndian(records, h.data() + 4);
        qToLittleEndian(headerLength, h.data() + 8);
        qToLittleEndian(recordLength, h.data() + 10);
        return h;
    };
    QByteArray oneField("NAME\0\0\0\0\0\0\0C\0\0\0\0\x0a", 18);
    oneField += QByteArray(14, '\0');
    // An old Excel compound file of 4 KiB sectors: header, allocation table, directory. The root entry claims
    // a name of 65 535 bytes; the rest of the directory is valid UTF-16 text, so a reader that believed the
    // length would convert on past the directory sector.
    const auto compoundFile = [](quint16 nameSize) {
        constexpr int Sector = 4096;
        QByteArray header(Sector, '\0');
        header.replace(0, 8, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1");
        const quint16 versions[] = {0x3e, 4, 0xfffe, 12, 6};
        for (int i = 0; i < 5; ++i)
            qToLittleEndian(versions[i], header.data() + 24 + 2 * i);
        const quint32 fields[] = {0,          1, 1,          0, 4096,
                                  0xfffffffe, 0, 0xfffffffe, 0}; // table and directory sectors
        for (int i = 0; i < 9; ++i)
            qToLittleEndian(fields[i], header.data() + 40 + 4 * i);
        header.replace(76, 436, QByteArray(436, '\xff'));
        qToLittleEndian(quint32(0), header.data() + 76);
        QByteArray table(Sector, '\xff');
        qToLittleEndian(quint32(0xfffffffd), table.data());
        qToLittleEndian(quint32(0xfffffffe), table.data() + 4);
        QByteArray directory = QByteArray("A\0", 2).repeated(Sector / 2);
        const QString root = "Root Entry";
        directory.replace(0, root.size() * 2,
                          QByteArray(reinterpret_cast<const char*>(root.utf16()), root.size() * 2));
        qToLittleEndian(nameSize, directory.data() + 64);
        return header + table + directory;
    };

    const QString tooDeep = "ist zu tief verschachtelt: mehr als 256 Ebenen.";
    const QString tooMany = "hat mehr als 4000000 Zellen.";
    const struct {
        const char* name;
        QByteArray content; // empty: made by the python script under the name
        const char* suffix;
        QString refusal; // empty: read, but nothing in it
    } cases[] = {
        {"xml_deep", "<r><a><f>" + repeated("<x>", 100000) + "t" + repeated("</x>", 100000) + "</f></a></r>",
         "xml", tooDeep},
        {"ods_deep", {}, "ods", tooDeep},
        {"ods_padded", {}, "ods", tooMany},
        {"xlsx_padded", {}, "xlsx", tooMany},
        {"docx_deep", {}, "docx", tooDeep},
        {"docx_padded", {}, "docx", tooMany},
        {"xml_padded", "<r><a" + firstRecordOf200 + "/>" + repeated("<a f199=\"x\"/>", 30000) + "</r>", "xml",
         tooMany},
        {"xml_attributes", "<r><a" + manyAttributes + "/></r>", "xml",
         "hat ein Element mit mehr als 256 Attributen."},
        {"html_cells", "<table><tr>" + repeated("<td>x", 4500000), "html", tooMany},
        {"html_attributes", "<table><tr><td" + manyAttributes + ">x</table>", "html",
         "hat ein Element mit mehr als 64 Attributen."},
        {"html_deep", "<table><tr><td>" + repeated("<b>", 100000) + "x", "html", tooDeep},
        // What looks like a tag in a comment or script does not hide the tag after it; constructs without an
        // end are read once.
        {"html_hidden_attributes",
         "<!-- <x a=\" --><script>x = '<y b=\"';</script><table><tr><td" + manyAttributes + ">\"'", "html",
         "hat ein Element mit mehr als 64 Attributen."},
        {"html_unterminated", repeated("<!--<a b='>", 2000000), "html", "enthält keine Tabelle."},
        {"xml_unterminated", "<r>" + repeated("<!--<?<![CDATA[", 2000000), "xml", "ist beschädigt: "},
        {"dbf_no_field", dbfHeader(0x7fffffff, 33, 1) + "\r", "dbf",
         "ist beschädigt: Der Dateikopf beschreibt keine Felder."},
        {"dbf_no_records", dbfHeader(3999999, 65, 11) + oneField + "\r", "dbf", {}},
        {"xls_long_entry_name", compoundFile(0xffff), "xls",
         "ist beschädigt: Ein Eintrag im Verzeichnis der Datei hat einen Namen von mehr als 64 Bytes."},
    };
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root.root() + "/" + c.name + "." + c.suffix;
        if (c.content.isEmpty()) {
            madeSource(root.root(), c.name, QString(c.name) + "." + c.suffix);
            ASSERT_TRUE(QFile::rename(root.root() + "/adressen." + c.name + "." + c.suffix, file));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        ASSERT_LT(QFileInfo(file).size(), 32 << 20);
        // The program's own peak memory is told by the child; the reader it starts is held by its own limit.
        const dbtest::ChildRun run = dbtest::runBounded([&] {
            const AddressImport::Result r = AddressImport::run(*dm, s, file);
            return QString("%1|%2|%3|%4").arg(ownPeakMiB()).arg(r.ok).arg(r.imported).arg(r.message);
        });
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_LT(run.seconds, 60);
        const QString peak = run.output.section(u'|', 0, 0);
        const QString output = run.output.section(u'|', 1);
        EXPECT_LT(peak.toLong(), 512) << peak.toStdString();
        if (c.refusal.isEmpty())
            EXPECT_EQ(output, "1|0|");
        else
            EXPECT_TRUE(output.startsWith("0|0|" + file + " " + c.refusal)) << output.toStdString();
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
}

// Small files shaped against the libraries behind the readers are refused before the library is given them,
// within seconds and under 1 GiB, and nothing is imported: Access databases with one field of a page changed
// (a usage map's row beyond its page, which crashed the library; a map marking pages past the end; a map on
// the table's own definition page; a data page claiming 65 535 rows; a long text whose first part names
// itself as the next, which kept the library reading for ever, and the same of the properties a catalog row
// keeps), a Lotus formula of 20 000 nested
// parentheses, 25 formulas of 2 030 bytes (each within the length bound, together a minute of the library's
// time), a release-3 worksheet with a formula of 10 000 bytes, a worksheet of more cells than the library can
// hold within a reader's memory, ten Excel sheets each claiming 65 536 x 256 cells, and a zlib-compressed
// SPSS file of unknown case count whose 200 blocks hold nothing but missing values, an SPSS file of 400 000
// variables (16 MB), which crashed the library. Sound files of the same kinds
// still read: a sheet with a column of 5 000 formulas, a release-3 worksheet with a short formula, an Access
// table with long texts in two parts and in the row.
TEST_P(AddressImportTest, FilesShapedAgainstTheLibrariesAreRefusedBeforeTheyRead) {
    const QString accessCatalog = "ist beschädigt: nicht lesbar";
    const QString accessTable = "ist beschädigt: Adressen";
    const struct {
        const char* name;
        const char* suffix;
        QString refusal;
    } cases[] = {
        {"mdb_catalog_map_row", "mdb", accessCatalog},
        {"mdb_table_map_row_80", "mdb", accessTable},
        {"mdb_table_map_row_ff", "mdb", accessTable},
        {"mdb_map_past_end", "mdb", accessTable},
        {"mdb_map_on_own_page", "mdb", accessTable},
        {"mdb_rows_beyond_page", "mdb", accessTable},
        {"mdb_properties_loop", "mdb", accessCatalog},
        {"mdb_memo_loop", "mdb",
         "ist beschädigt: Der lange Text (Memo) in Datensatz 1, Spalte „Notiz“ verweist ins Leere oder im "
         "Kreis."},
        {"wk1_nested", "wk1", "ist beschädigt: Eine Formel ist länger als 2048 Bytes."},
        {"wk1_many", "wk1", "hat mehr als 1100000 Zellen."},
        {"wk1_formulas", "wk1",
         "enthält zu viele oder zu lange Formeln, um in vertretbarer Zeit gelesen zu werden."},
        {"wk3_formula", "wk3", "ist beschädigt: Eine Formel ist länger als 2048 Bytes."},
        {"xls_claims", "xls", "hat mehr als 4000000 Zellen."},
        {"xls_short_claims", "xls", "hat mehr als 4000000 Zellen."},
        {"zsav_missing", "zsav", "hat mehr als 4000000 Zellen."},
        {"zsav_wide", "zsav", "ist zu groß: entpackt mehr als 512 MB."},
        {"sav_wide", "sav", "hat mehr als 32768 Variablen."},
    };
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root.root() + "/" + c.name + "." + c.suffix;
        madeSource(root.root(), c.name, QString(c.name) + "." + c.suffix);
        ASSERT_TRUE(QFile::rename(root.root() + "/adressen." + c.name + "." + c.suffix, file));
        ASSERT_LT(QFileInfo(file).size(), 16 << 20);
        const dbtest::ChildRun run = dbtest::runBounded([&] {
            const AddressImport::Result r = AddressImport::run(*dm, s, file);
            return QString("%1|%2|%3").arg(r.ok).arg(r.imported).arg(r.message);
        });
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_LT(run.seconds, 60);
        EXPECT_LT(run.maxResidentMiB, 1024);
        EXPECT_TRUE(run.output.startsWith("0|0|" + file + " " + c.refusal)) << run.output.toStdString();
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");

    QString error;
    const auto column =
        AddressImport::readSource(madeSource(root.root(), "wk1_formula_column", "wk1"), s, &error);
    ASSERT_TRUE(column.has_value()) << error.toStdString();
    ASSERT_EQ(column->size(), 5000);
    EXPECT_EQ(column->at(1).value(0), "Müller");
    EXPECT_EQ(column->at(4999).value(6), "1");
    const auto release3 = AddressImport::readSource(madeSource(root.root(), "wk3", "wk3"), s, &error);
    ASSERT_TRUE(release3.has_value()) << error.toStdString();
    EXPECT_EQ(release3->value(1).value(0), "Meier");
    EXPECT_EQ(release3->value(1).value(1), "12");
    const auto memos = AddressImport::readSource(madeSource(root.root(), "mdb_memo", "mdb"), s, &error);
    ASSERT_TRUE(memos.has_value()) << error.toStdString();
    ASSERT_EQ(memos->size(), 3);
    EXPECT_EQ(memos->at(0).value(6), "Notiz");
    EXPECT_EQ(memos->at(1).value(6), "Kunde seit 1990, Zahlung pünktlich.");
    EXPECT_EQ(memos->at(2).value(6), "kurz notiert");
    EXPECT_EQ(memos->at(2).value(1), "Köln");

    ImportSpecification sound = spec();
    sound.captions = true;
    const AddressImport::Result r =
        AddressImport::run(*dm, sound, madeSource(root.root(), "xls_short", "xls"));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, quote(Visit), Balance, Active, quote(HouseNo) FROM "
                                "Addresses ORDER BY ID"),
              "Müller|Bad Weiß|'2024-03-01'|1234.5|1|12\n"
              "Meier \"GmbH\"|Köln|NULL|-0.25|0|NULL");
}

// The fields a new source's columns get at first: by the captions an earlier mapping recorded, then by the
// fields' captions and names; a mapping known only by position holds for its own file or a file without
// captions, never for another file's columns.
TEST(AddressImportMatch, MatchesColumnsByCaption) {
    const QList<std::pair<QString, QString>> fields = {{"AddressNo", "Adressnummer"},
                                                       {"Name", "Name"},
                                                       {"City", "Ort"},
                                                       {"Street", "Straße"},
                                                       {"HouseNo", "Hausnummer"}};
    using M = ImportSpecification::Mapping;
    const QList<M> firstFile = {{0, "AddressNo", "Kd-Nr"}, {1, "Name", "Name"}, {2, "City", "Ort"}};
    struct Case {
        const char* what;
        QStringList captions;
        QList<M> mapping;
        bool sameSource;
        QStringList want;
    };
    const QList<Case> cases = {
        {"another order: each column finds its field by its caption",
         {"Name", "Ort", "Kd-Nr"},
         firstFile,
         false,
         {"Name", "City", "AddressNo"}},
        {"the user's own choice for a caption wins over the field that bears it",
         {"Name", "Ort"},
         {{0, "City", "Name"}},
         false,
         {"City", ""}},
        {"captions compared without case and blanks",
         {" kd-nr ", "ORT"},
         firstFile,
         false,
         {"AddressNo", "City"}},
        {"a caption nothing knows stays unmapped", {"Telefon", "Name"}, firstFile, false, {"", "Name"}},
        {"field names count as captions", {"housENo", "street"}, {}, false, {"HouseNo", "Street"}},
        {"one field for one column only", {"Name", "Name"}, firstFile, false, {"Name", ""}},
        {"an old mapping by position holds for its own file",
         {"A", "B", "C"},
         {{0, "City"}, {2, "Name"}},
         true,
         {"City", "", "Name"}},
        {"an old mapping by position never moves onto another file",
         {"Name", "Ort"},
         {{0, "AddressNo"}, {1, "Name"}},
         false,
         {"Name", "City"}},
        {"a file without captions keeps the positions",
         {"", "", ""},
         {{0, "AddressNo"}, {2, "City"}},
         false,
         {"AddressNo", "", "City"}},
        {"a recorded caption cannot match a file without captions", {"", ""}, firstFile, false, {"", ""}},
        {"a field the table lacks is not chosen", {"Fax"}, {{0, "Fax", "Fax"}}, true, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressImport::matchColumns(c.captions, fields, c.mapping, c.sameSource), c.want) << c.what;
}

// The preview reads only the first records of a source: a file whose first rows are sound and which passes
// the cell limit further on is previewed with its first rows (the names record first where the kind has one),
// while its import is refused with the cell limit's message and imports nothing.
TEST_P(AddressImportTest, PreviewReadsOnlyTheFirstRowsOfASourceItsImportRefuses) {
    QByteArray xml = "<r>";
    for (int i = 1; i <= 150; ++i)
        xml += "<a f0=\"Name " + QByteArray::number(i) + "\"/>";
    xml += "<a";
    for (int i = 0; i < 200; ++i)
        xml += " f" + QByteArray::number(i) + "=\"1\"";
    xml += "/>" + QByteArray("<a f199=\"x\"/>").repeated(30000) + "</r>";
    const struct {
        const char* name;
        QByteArray content; // empty: made by the python script under the name
        const char* suffix;
    } cases[] = {
        {"xml_late_padded", xml, "xml"},
        {"ods_late_padded", {}, "ods"},
        {"xlsx_late_padded", {}, "xlsx"},
        {"docx_late_padded", {}, "docx"},
    };
    ImportSpecification s = spec();
    s.mapping = {{0, "Name"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root.root() + "/" + c.name + "." + c.suffix;
        if (c.content.isEmpty()) {
            madeSource(root.root(), c.name, QString(c.name) + "." + c.suffix);
            ASSERT_TRUE(QFile::rename(root.root() + "/adressen." + c.name + "." + c.suffix, file));
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const bool names = AddressSources::namesColumns(AddressSources::kindOf(file));
        QString error;
        const auto preview = AddressImport::readSource(file, s, &error, 100);
        ASSERT_TRUE(preview.has_value()) << error.toStdString();
        ASSERT_EQ(preview->size(), 100);
        if (names) {
            EXPECT_EQ(preview->first(), QStringList({"f0"}));
        }
        for (int i = names ? 1 : 0; i < 100; ++i)
            ASSERT_EQ(preview->at(i), QStringList({QString("Name %1").arg(i + (names ? 0 : 1))})) << i;

        EXPECT_FALSE(AddressImport::readSource(file, s, &error).has_value());
        EXPECT_TRUE(error.endsWith("hat mehr als 4000000 Zellen.")) << error.toStdString();
        const AddressImport::Result r = AddressImport::run(*dm, s, file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.imported, 0);
        EXPECT_TRUE(r.message.contains("hat mehr als 4000000 Zellen.")) << r.message.toStdString();
        EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
    }
}

// A preview that wants fewer records than a sound source holds ends each format's reading early as a success:
// it gives the first records of the whole read, the names record included.
TEST_P(AddressImportTest, PreviewOfFewerRecordsGivesTheFirstOnes) {
    const struct {
        const char* kind;
        QString table;
    } cases[] = {{"xlsx", {}}, {"ods", {}}, {"xls", {}},   {"dbf", {}},
                 {"sav", {}},  {"wk1", {}}, {"docx", "2"}, {"mdb", "Adressen"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString file = madeSource(root.root(), c.kind, c.kind);
        ImportSpecification s = spec();
        s.table = c.table;
        QString error;
        const auto whole = AddressImport::readSource(file, s, &error);
        ASSERT_TRUE(whole.has_value()) << error.toStdString();
        ASSERT_EQ(whole->size(), 3);
        for (const qsizetype wanted : {1, 2}) {
            const auto preview = AddressImport::readSource(file, s, &error, wanted);
            ASSERT_TRUE(preview.has_value()) << error.toStdString();
            EXPECT_EQ(*preview, whole->mid(0, wanted)) << wanted;
        }
    }
    const QString paradox = root.root() + "/adressen.db";
    ASSERT_TRUE(dbtest::writeParadoxTable(paradox, 2, 850));
    const auto whole = AddressImport::readSource(paradox, spec());
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(AddressImport::readSource(paradox, spec(), nullptr, 2), whole->mid(0, 2));
    const QString html = root.root() + "/adressen.html";
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<table><tr><td>a<td>1<tr><td>b<tr><td><tr><td>c</table><p>Ende");
    f.close();
    EXPECT_EQ(AddressImport::readSource(html, spec(), nullptr, 2), QList<QStringList>({{"a", "1"}, {"b"}}));
}

// A preview of any file keeps within its budget of cell text: long cells are cut for display, and once the
// budget is reached no further record is taken; a separated text file and an XML file read by the reader.
TEST_P(AddressImportTest, PreviewKeepsWithinItsBudget) {
    const auto textOf = [](int records, int cells, int chars) {
        QByteArray out;
        for (int r = 0; r < records; ++r) {
            for (int c = 0; c < cells; ++c)
                out += (c ? ";" : "") + QByteArray(chars, char('a' + r % 26));
            out += "\n";
        }
        return out;
    };
    const auto xmlOf = [](int records, int cells, int chars) {
        QByteArray out = "<adressen>";
        for (int r = 0; r < records; ++r) {
            out += "<a";
            for (int c = 0; c < cells; ++c)
                out += " f" + QByteArray::number(c) + "=\"" + QByteArray(chars, char('a' + r % 26)) + "\"";
            out += "/>";
        }
        return out + "</adressen>";
    };
    const struct {
        const char* name;
        const char* suffix;
        QByteArray content;
        bool cut;     // long cells are cut
        bool allRows; // every record wanted fits the budget
    } cases[] = {
        {"long cells", "csv", textOf(100, 10, 50000), true, true},
        {"wide records", "csv", textOf(100, 1000, 200), false, false},
        {"long cells read apart", "xml", xmlOf(100, 10, 50000), true, true},
        {"wide records read apart", "xml", xmlOf(100, 250, 900), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = root.root() + "/vorschau." + c.suffix;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        QString error;
        const auto preview = AddressImport::readSource(file, spec(), &error, 100);
        ASSERT_TRUE(preview.has_value()) << error.toStdString();
        qint64 held = 0;
        qint64 largestRecord = 0;
        bool anyCut = false;
        for (const QStringList& record : *preview) {
            qint64 bytes = 0;
            for (const QString& cell : record) {
                EXPECT_LE(cell.size(), AddressImport::PreviewCellChars);
                anyCut = anyCut || cell.endsWith(QChar(0x2026));
                bytes += cell.size() * 2;
            }
            held += bytes;
            largestRecord = std::max(largestRecord, bytes);
        }
        EXPECT_EQ(anyCut, c.cut);
        EXPECT_LT(held, AddressImport::PreviewBytes + largestRecord);
        EXPECT_EQ(preview->size() == 100, c.allRows) << preview->size();
        EXPECT_GT(preview->size(), 1);
    }
}

// The cell collector gives its rows in order whatever order the cells came in, a cell set again holding its
// later value; empty cells before a value are made and counted once per row; with a row limit a value for a
// row past the limit is refused as "enough", apart from the cell limit.
TEST(SourceCellsCollector, OrdersRowsReplacesCellsAndStopsAtItsLimits) {
    using SourceCells::Collector;
    struct Set {
        qint64 row, column;
        QString value;
    };
    const struct {
        const char* name;
        qint64 maxRows;
        QList<Set> sets;
        QList<QStringList> records;
        bool enough; // the last set was refused for the row limit
    } cases[] = {
        {"in order",
         -1,
         {{0, 0, "a"}, {0, 2, "c"}, {0, 1, ""}, {2, 1, "x"}},
         {{"a", "", "c"}, {"", "x"}},
         false},
        {"set again", -1, {{0, 0, "a"}, {0, 1, "b"}, {0, 0, "A"}}, {{"A", "b"}}, false},
        {"out of order",
         -1,
         {{5, 0, "e"}, {1, 1, "b"}, {5, 0, "E"}, {1, 0, "a"}, {3, 2, "c"}},
         {{"a", "b"}, {"", "", "c"}, {"E"}},
         false},
        {"row limit", 2, {{0, 0, "a"}, {0, 1, "b"}, {3, 0, "c"}, {7, 0, "d"}}, {{"a", "b"}, {"c"}}, true},
        {"row limit, rows revisited",
         2,
         {{4, 0, "a"}, {1, 0, "b"}, {4, 1, "c"}, {2, 0, "d"}},
         {{"b"}, {"a", "c"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collector cells(c.maxRows);
        bool last = true;
        for (const Set& set : c.sets)
            last = cells.set(set.row, set.column, set.value);
        EXPECT_EQ(last, !c.enough);
        EXPECT_EQ(cells.enough(), c.enough);
        EXPECT_EQ(cells.records(), c.records);
        EXPECT_EQ(cells.size(), c.records.size());
    }

    // The padding of a row counts once, also when the row is taken up again after another one.
    Collector cells;
    ASSERT_TRUE(cells.set(1, 999, "x"));
    ASSERT_TRUE(cells.set(0, 0, "y"));
    ASSERT_TRUE(cells.set(1, 5, "z"));
    EXPECT_TRUE(cells.fits(AddressSources::MaxCells - 1001));
    EXPECT_FALSE(cells.fits(AddressSources::MaxCells - 1000));
    for (qint64 row = 2; row < AddressSources::MaxCells / 1000; ++row)
        ASSERT_TRUE(cells.set(row, 999, "x")) << row;
    EXPECT_TRUE(cells.fits(999));
    EXPECT_FALSE(cells.set(AddressSources::MaxCells, 999, "x"));
    EXPECT_FALSE(cells.enough());
}

// What a few bytes can make in the collector is bounded by what the program takes of a record: a row that
// cannot pass (a cell longer than a field holds, more text than a record) is the last one collected, its cells
// kept only as long as needed to be refused, and it is refused with the message the whole row would have had.
// A row within the budgets, and one whose too long cell was set again shorter, does not stop the collecting.
TEST(SourceCellsCollector, StopsAfterARowThatCannotPass) {
    using SourceCells::Collector;
    const QString file = "quelle.xlsx";
    const QString huge(200000, u'y');
    const QString field(SourceProcess::MaxCellBytes, u'x');
    const struct {
        const char* name;
        std::function<void(Collector&)> fill; // row 0 (and 1)
        qint64 records;                        // rows held once a value for row 7 came
        QString refusal;                       // of the last row held
    } cases[] = {
        {"20 cells of one long text",
         [&](Collector& c) {
             for (int column = 0; column < 20; ++column)
                 ASSERT_TRUE(c.set(0, column, huge));
         },
         1, SourceProcess::cellTooLong(file, 1, 1)},
        {"a long cell after short ones",
         [&](Collector& c) {
             ASSERT_TRUE(c.set(0, 0, "a"));
             ASSERT_TRUE(c.set(1, 0, "b"));
             ASSERT_TRUE(c.set(1, 3, huge));
             ASSERT_TRUE(c.set(1, 1, "c"));
         },
         2, SourceProcess::cellTooLong(file, 2, 4)},
        {"more text than a record, each cell within a field",
         [&](Collector& c) {
             for (int column = 0; column < 17; ++column)
                 ASSERT_TRUE(c.set(0, column, field));
         },
         1, SourceProcess::recordTooLong(file, 1)},
        {"as much text as a record holds",
         [&](Collector& c) {
             for (int column = 0; column < 16; ++column)
                 ASSERT_TRUE(c.set(0, column, field));
         },
         2, {}},
        {"a long cell set again shorter",
         [&](Collector& c) {
             ASSERT_TRUE(c.set(0, 0, huge));
             ASSERT_TRUE(c.set(0, 0, "kurz"));
         },
         2, {}},
        {"a row taken up again",
         [&](Collector& c) {
             ASSERT_TRUE(c.set(3, 0, "a"));
             ASSERT_TRUE(c.set(1, 0, huge));
         },
         2, SourceProcess::cellTooLong(file, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Collector cells;
        c.fill(cells);
        const bool taken = cells.set(7, 0, "z");
        EXPECT_EQ(taken, c.refusal.isEmpty());
        EXPECT_EQ(cells.enough(), !c.refusal.isEmpty());
        const QList<QStringList> records = cells.records();
        ASSERT_EQ(records.size(), c.records);
        qint64 characters = 0;
        QString refusal;
        for (qsizetype r = 0; r < records.size() && refusal.isEmpty(); ++r) {
            for (const QString& cell : records[r])
                characters += cell.size();
            refusal = SourceProcess::overBudget(records[r], r + 1, file);
        }
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_LE(characters, 20 * (SourceProcess::MaxCellBytes + 1));
    }
}

// A value as python's repr() shows what xlrd reads: texts quoted (an empty text is no cell), numbers as
// floats, dates before 1900 as the text they are written as, times with their microseconds.
QString pythonRepr(const QVariant& v) {
    const auto time = [](const QTime& t) {
        QStringList parts{QString::number(t.hour()), QString::number(t.minute())};
        if (t.second() || t.msec())
            parts << QString::number(t.second());
        if (t.msec())
            parts << QString::number(t.msec() * 1000);
        return parts.join(", ");
    };
    const auto date = [](const QDate& d) {
        return QString("%1, %2, %3").arg(d.year()).arg(d.month()).arg(d.day());
    };
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isEmpty() ? "None" : "'" + v.toString() + "'";
    case QMetaType::LongLong:
        return QString::number(v.toLongLong()) + ".0";
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::QDate:
        return v.toDate().year() < 1900 ? "'" + v.toDate().toString("dd.MM.yyyy") + "'"
                                        : "datetime.date(" + date(v.toDate()) + ")";
    case QMetaType::QTime:
        return "datetime.time(" + time(v.toTime()) + ")";
    case QMetaType::QDateTime:
        return "datetime.datetime(" + date(v.toDateTime().date()) + ", " + time(v.toDateTime().time()) + ")";
    default:
        return "None";
    }
}

// A value as pspp writes it to a CSV file in its variable's print format: dates and times in SPSS's forms,
// numbers with the decimals of their column and no zero before the point, a missing number as a blank.
QString psppText(const QVariant& v, bool text, int decimals) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double: {
        QString n = QString::number(v.toDouble(), 'f', decimals);
        if (n.startsWith("0.") || n.startsWith("-0."))
            n.remove(n.indexOf('0'), 1);
        return n;
    }
    case QMetaType::QDate:
        return QLocale::c().toString(v.toDate(), "dd-MMM-yyyy").toUpper();
    case QMetaType::QTime:
        return v.toTime().toString("HH:mm:ss");
    case QMetaType::QDateTime:
        return QLocale::c().toString(v.toDateTime(), "dd-MMM-yyyy HH:mm:ss").toUpper();
    default:
        return text ? QString() : QString(" ");
    }
}

// Every kind of cell the export writes, through the export as the list's wizard runs it, to Excel 97, Lotus
// 1-2-3, Quattro Pro and SPSS, comes back as it left: read by the program's own address import into typed
// fields, by xlrd and by pspp. Empty texts come back empty; dates before 1 March 1900 (the 29 February those
// programs count) and after 28 February 2100, whole numbers beyond 10^15 and decimals keep their values;
// times keep their second (23:59:59.5 stays 23:59:59 in a field of seconds); texts longer than one record of
// the workbook, with characters outside the 16-bit plane, keep their characters. What a format cannot carry
// is refused with a message naming the row of the list and the column, and no file is left.
TEST_P(AddressImportTest, ExportedCellsComeBackAsTheyLeft) {
    sql("ALTER TABLE Addresses ADD COLUMN VisitTime TIME");
    sql("ALTER TABLE Addresses ADD COLUMN Stamp DATETIME");
    using T = TFieldType;
    using Kind = ExportSpecification::Kind;
    // Captions whose first 8 bytes end inside an "ä" or are alike, and one named as the library names the
    // segments of a long text ("Bemerkung" -> BEMER1).
    struct Column {
        QString caption, field;
        T type;
    };
    const QList<Column> columns = {
        {"Messgerät", "Name", T::ftString},  {"Messgerät Nr", "FirstName", T::ftString},
        {"Bemerkung", "Memo", T::ftMemo},    {"Bemer1", "HouseNo", T::ftLargeint},
        {"Saldo", "Balance", T::ftFloat},    {"Besuch", "Visit", T::ftDate},
        {"Uhrzeit", "VisitTime", T::ftTime}, {"Zeitpunkt", "Stamp", T::ftDateTime}};
    const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
    };
    // Texts over the 8224 bytes of a workbook's record: 8400 bytes of emoji (4200 UTF-16 units), emoji and
    // CJK characters after a letter (so that the record's end falls elsewhere), 24 000 bytes of CJK.
    QString emoji;
    for (int i = 0; i < 2100; ++i)
        emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString mixed = "x" + emoji.left(2800) + QString(1400, QChar(0x5B57));
    const QString cjk(8000, QChar(0x6F22));
    // 33 000 bytes in UTF-8, more than SPSS holds; 22 000 bytes in UTF-16, over three records of a workbook.
    const QString tooLongForSpss = QString(11000, QChar(0x6F22));
    const QString lotusLacks = "\"%1\", das dieses Format nicht fasst.";
    struct Row {
        QVariantList values;
        QMap<Kind, QString> refused; // the formats that cannot carry the row: the end of their message
    };
    const QList<Row> rows = {
        {{"Müller Öl Äß", "", "§ 5 ¢ ¥ µg/m³ Ø ½", qlonglong(1000000000000000), 123.456, QDate(1900, 1, 1),
          QTime(23, 59, 59, 500), at(2024, 3, 1, 8, 20, 1)},
         {}},
        {{"Zoë", "", QVariant(), qlonglong(9007199254740992), -0.25, QDate(1900, 2, 28), QTime(0, 0),
          at(2100, 2, 28, 23, 59, 59)},
         {}},
        {{"Kühn", "x", QVariant(), qlonglong(-1000000000000000), 0.001, QDate(1900, 3, 1), QTime(7, 8, 9),
          at(2100, 3, 1, 0, 0, 1)},
         {}},
        {{"Ende", QVariant(), QVariant(), qlonglong(0), 98765.4321, QDate(9999, 12, 31), QTime(12, 0),
          at(9999, 12, 31, 23, 59, 59)},
         {}},
        {{"Früher", QVariant(), QVariant(), QVariant(), QVariant(), QDate(1899, 12, 31), QVariant(),
          at(1900, 1, 1, 0, 0, 1)},
         {}},
        // A row of a time alone.
        {{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QTime(6, 30), QVariant()},
         {}},
        {{"Preis 5 €", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Wks, "Spalte \"Messgerät\" enthält das Zeichen " + lotusLacks.arg("€")},
          {Kind::Quattro, "Spalte \"Messgerät\" enthält das Zeichen " + lotusLacks.arg("€")}}},
        {{"a", QVariant(), emoji, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Wks, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(emoji.left(2))},
          {Kind::Quattro, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(emoji.left(2))}}},
        {{"b", QVariant(), mixed, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Wks, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(emoji.left(2))},
          {Kind::Quattro, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(emoji.left(2))}}},
        {{"e", QVariant(), cjk, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Wks, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(QChar(0x6F22))},
          {Kind::Quattro, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(QChar(0x6F22))}}},
        {{"c", QVariant(), QString(241, u'x'), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Wks, "Spalte \"Bemerkung\" ist länger als die 240 Zeichen, die dieses Format in einer Zelle "
                      "fasst."},
          {Kind::Quattro, "Spalte \"Bemerkung\" ist länger als die 240 Zeichen, die dieses Format in einer "
                          "Zelle fasst."}}},
        {{"d", QVariant(), tooLongForSpss, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
         {{Kind::Sav, "Spalte \"Bemerkung\" ist länger als die 32767 Bytes, die dieses Format in einer Zelle "
                      "fasst."},
          {Kind::Wks, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(QChar(0x6F22))},
          {Kind::Quattro, "Spalte \"Bemerkung\" enthält das Zeichen " + lotusLacks.arg(QChar(0x6F22))}}},
    };
    const auto tableOf = [&](const QList<Row>& chosen) {
        auto t = std::make_unique<MemTable>("Adressen");
        for (const Column& c : columns)
            t->addField(c.caption, c.type, c.type == T::ftString ? 50 : 0);
        t->open();
        for (const Row& r : chosen)
            t->appendRecord(r.values);
        return t;
    };
    ImportSpecification import;
    for (int c = 0; c < columns.size(); ++c)
        import.mapping << ImportSpecification::Mapping(c, columns[c].field);
    for (const Kind kind : {Kind::Xls, Kind::Wks, Kind::Quattro, Kind::Sav}) {
        const std::string format = ExportSpecification::kindName(kind).toStdString();
        ExportSpecification spec;
        spec.kind = kind;
        const QString file = root.root() + "/zellen." + ExportSpecification::suffix(kind);
        QList<Row> carried;
        for (const Row& r : rows)
            if (!r.refused.contains(kind))
                carried << r;
        // Each row the format cannot carry, after those it can: refused, said with the list's row and the
        // column, and no file written.
        for (const Row& r : rows) {
            if (!r.refused.contains(kind))
                continue;
            QString error;
            QList<Row> table = carried;
            table << r;
            EXPECT_FALSE(MeasuredDataExport::write(*tableOf(table), spec, file, {}, &error)) << format;
            EXPECT_EQ(error,
                      QString("%1: Der Text in Zeile %2, ").arg(file).arg(table.size()) + r.refused[kind])
                << format;
            EXPECT_FALSE(QFileInfo::exists(file)) << format;
        }
        QString error;
        ASSERT_TRUE(MeasuredDataExport::write(*tableOf(carried), spec, file, {}, &error))
            << format << ": " << error.toStdString();
        sql("DELETE FROM Addresses");
        const AddressImport::Result result = AddressImport::run(*dm, import, file);
        ASSERT_TRUE(result.ok) << format << ": " << result.message.toStdString();
        EXPECT_EQ(result.imported, carried.size()) << format;
        // The values as stored: texts, whole numbers, decimals, dates, times (of seconds) and both.
        QStringList stored;
        for (const Row& r : carried) {
            const auto& v = r.values;
            const auto text = [](const QVariant& t) { return t.toString(); };
            const auto quoted = [](const QString& t) {
                return t.isEmpty() ? QString("NULL") : "'" + t + "'";
            };
            stored << QStringList{text(v[0]),
                                  text(v[1]),
                                  text(v[2]),
                                  v[3].isNull() ? "NULL" : text(v[3]),
                                  v[4].isNull() ? "" : QString::number(v[4].toDouble(), 'g', 15),
                                  quoted(v[5].toDate().toString("yyyy-MM-dd")),
                                  quoted(v[6].toTime().toString("HH:mm:ss")),
                                  quoted(v[7].toDateTime().toString("yyyy-MM-dd HH:mm:ss"))}
                          .join('|');
        }
        EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, FirstName, Memo, quote(HouseNo), Balance, quote(Visit), "
                                    "quote(VisitTime), quote(Stamp) FROM Addresses ORDER BY ID"),
                  stored.join('\n'))
            << format;

        if (kind == Kind::Xls) {
            QStringList want{"sheet Adressen"};
            QStringList captions;
            for (const Column& c : columns)
                captions << "'" + c.caption + "'";
            want << captions.join(" | ");
            for (const Row& r : carried) {
                QStringList cells;
                for (const QVariant& v : r.values)
                    cells << pythonRepr(v);
                // Both sides without their empty cells at the end: xlrd's rows reach the sheet's last column.
                while (cells.last() == "None")
                    cells.removeLast();
                want << cells.join(" | ");
            }
            QProcess xlrd;
            xlrd.start(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", "xls", file});
            ASSERT_TRUE(xlrd.waitForFinished(120000));
            EXPECT_EQ(xlrd.readAllStandardError(), "");
            QStringList got = QString::fromUtf8(xlrd.readAllStandardOutput()).trimmed().split('\n');
            for (QString& line : got)
                while (line.endsWith(" | None"))
                    line.chop(7);
            EXPECT_EQ(got, want);
        }
        if (kind == Kind::Sav) {
            if (QStandardPaths::findExecutable("pspp").isEmpty()) {
                ADD_FAILURE() << "pspp is not installed (scripts/setup installs it)";
                continue;
            }
            // pspp keeps every variable under its name (none renamed VAR001 for a short name that is no name
            // or is taken twice, no dictionary record pointing to an unknown variable) and lists the values.
            const QString csv = root.root() + "/zellen.csv";
            const QString syntax = root.root() + "/zellen.sps";
            QFile sps(syntax);
            ASSERT_TRUE(sps.open(QIODevice::WriteOnly));
            sps.write(("GET FILE='" + file + "'.\nSAVE TRANSLATE /OUTFILE='" + csv +
                       "' /TYPE=CSV /FIELDNAMES /REPLACE /TEXTOPTIONS FORMAT=VARIABLE.\n")
                          .toUtf8());
            sps.close();
            QProcess pspp;
            pspp.setProcessChannelMode(QProcess::MergedChannels);
            pspp.start("pspp", {"-O", "format=txt", syntax});
            ASSERT_TRUE(pspp.waitForFinished(120000));
            EXPECT_EQ(pspp.exitCode(), 0);
            EXPECT_EQ(QString::fromUtf8(pspp.readAll()).trimmed(), "");
            QFile f(csv);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QStringList want;
            QStringList names;
            for (const Column& c : columns)
                names << QString(c.caption).replace(' ', '_');
            want << names.join(',');
            for (const Row& r : carried) {
                QStringList cells;
                for (int c = 0; c < r.values.size(); ++c)
                    cells << psppText(r.values[c], c < 3, c == 4 ? 4 : 0);
                want << cells.join(',');
            }
            EXPECT_EQ(
                QString::fromUtf8(f.readAll()).remove(QChar(0x0D)).split(QChar(0x0A), Qt::SkipEmptyParts),
                want);
        }
    }
}

// The address table's rows as python's sqlite3 module reads them, as JSON: texts as they are, numbers as
// python's repr() writes them (the shortest text that reads back as the same double).
QJsonArray storedRows(const QString& database, const QString& select) {
    QProcess p;
    p.start(MX9_PYTHON3,
            {"-c",
             "import json, sqlite3, sys\n"
             "rows = sqlite3.connect(sys.argv[1]).execute(sys.argv[2]).fetchall()\n"
             "print(json.dumps([[repr(v) if isinstance(v, float) else v for v in r] for r in rows]))\n",
             database, select});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardError(), "");
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Numbers, spaces and long texts come back through the import as the file holds them, from files of the
// program's own export (Excel 97, SPSS, Lotus, Quattro) and of independent writers (python's xlwt; a Lotus
// sheet written from the format's description): a number as the shortest text that reads back as the same
// double, texts with their spaces at either end and a text of one space (SPSS pads texts with spaces, so
// there the spaces at a text's end are padding), texts of 16 000 and 32 000 characters, of ASCII and of emoji
// (whose UTF-16 the workbooks cut into records, xlwt also inside a surrogate pair).
TEST_P(AddressImportTest, NumbersSpacesAndLongTextsComeBackAsTheFileHoldsThem) {
    using Kind = ExportSpecification::Kind;
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Row {
        QString name, first, memo;
        double balance;
        QString shown;  // the balance as the preview shows it
        QString stored; // as python's repr() writes the stored double
    };
    // The same rows as make_address_sources.py's EXACT_ROWS, and a negative zero.
    const QList<Row> rows = {
        {"Drittel", " vorn", "hinten ", 1.0 / 3, "0,3333333333333333", "0.3333333333333333"},
        {"Zehntel", "  beide  ", " ", 0.1, "0,1", "0.1"},
        {"Ganz", "a", QString(16000, u'x'), 9007199254740992.0, "9007199254740992", "9007199254740992.0"},
        {"Riesig", "b", QString(32000, u'y'), 1e300, "1e+300", "1e+300"},
        {"Winzig", "c", smile.repeated(8000), 1.5e-7, "1,5e-07", "1.5e-07"},
        {"Emoji", "d", "x" + smile.repeated(16000), -2.5, "-2,5", "-2.5"},
        // SQLite keeps no negative zero: it stores a whole REAL as an integer.
        {"Null", "e", "z", -0.0, "-0", "0.0"},
    };
    const auto ascii = [](const QString& t) {
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    // What each format holds of a text.
    const auto xlsHolds = [](const QString& t) { return t.size() <= 32767; };
    const auto savHolds = [](const QString& t) { return t.toUtf8().size() <= 32767; };
    const auto lotusHolds = [&](const QString& t) { return ascii(t) && t.size() <= 240; };
    const auto wk1Holds = [&](const QString& t) { return ascii(t); };
    ImportSpecification import;
    import.mapping = {{0, "Name"}, {1, "FirstName"}, {2, "Memo"}, {3, "Balance"}};
    struct Source {
        const char* what;
        std::function<bool(const QString&)> holds;
        std::function<QString(const QList<Row>&)> write; // the file; empty when it could not be written
        bool padded = false;                             // SPSS: the spaces at a text's end are padding
        bool negativeZero = true;                        // the file holds the number's sign
    };
    const auto exported = [&](Kind kind) {
        return [this, kind](const QList<Row>& chosen) {
            MemTable t("Adressen");
            t.addField("Name", TFieldType::ftString, 50);
            t.addField("Vorname", TFieldType::ftString, 50);
            t.addField("Bemerkung", TFieldType::ftMemo, 0);
            t.addField("Saldo", TFieldType::ftFloat, 0);
            t.open();
            for (const Row& r : chosen)
                t.appendRecord({r.name, r.first, r.memo, r.balance});
            ExportSpecification spec;
            spec.kind = kind;
            const QString file = root.root() + "/genau." + ExportSpecification::suffix(kind);
            QString error;
            EXPECT_TRUE(MeasuredDataExport::write(t, spec, file, {}, &error)) << error.toStdString();
            return file;
        };
    };
    const auto made = [this](const char* kind, const char* suffix) {
        return [this, kind, suffix](const QList<Row>&) { return madeSource(root.root(), kind, suffix); };
    };
    const Source sources[] = {
        {"own xls", xlsHolds, exported(Kind::Xls)},
        {"own sav", savHolds, exported(Kind::Sav), true},
        {"own wk1", lotusHolds, exported(Kind::Wks)},
        {"own wq1", lotusHolds, exported(Kind::Quattro)},
        {"xlwt xls", xlsHolds, made("xls_exact", "xls"), false, false},
        {"hand-made wk1", wk1Holds, made("wk1_exact", "wk1"), false, false},
    };
    for (const Source& source : sources) {
        QList<Row> chosen;
        for (const Row& r : rows)
            if (source.holds(r.first) && source.holds(r.memo) && (source.negativeZero || r.name != "Null"))
                chosen << r;
        const QString file = source.write(chosen);
        sql("DELETE FROM Addresses");
        QString error;
        const auto preview = AddressImport::readSource(file, import, &error, 100);
        ASSERT_TRUE(preview.has_value()) << source.what << ": " << error.toStdString();
        ASSERT_EQ(preview->size(), chosen.size() + 1) << source.what;
        const AddressImport::Result result = AddressImport::run(*dm, import, file);
        ASSERT_TRUE(result.ok) << source.what << ": " << result.message.toStdString();
        ASSERT_EQ(result.imported, chosen.size()) << source.what;
        const QJsonArray stored =
            storedRows(dbFile(), "SELECT Name, FirstName, Memo, Balance FROM Addresses ORDER BY ID");
        ASSERT_EQ(stored.size(), chosen.size()) << source.what;
        for (int i = 0; i < chosen.size(); ++i) {
            const Row& r = chosen[i];
            const auto kept = [&](const QString& t) -> QJsonValue {
                QString held = t;
                while (source.padded && held.endsWith(u' '))
                    held.chop(1);
                return held.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(held);
            };
            const QJsonArray got = stored[i].toArray();
            EXPECT_EQ(got[0], QJsonValue(r.name)) << source.what;
            EXPECT_EQ(got[1], kept(r.first)) << source.what << " " << r.name.toStdString();
            EXPECT_EQ(got[2].toString().size(), kept(r.memo).toString().size())
                << source.what << " " << r.name.toStdString();
            EXPECT_TRUE(got[2] == kept(r.memo)) << source.what << " " << r.name.toStdString();
            EXPECT_EQ(got[3].toString(), r.stored) << source.what << " " << r.name.toStdString();
            EXPECT_EQ(preview->value(i + 1).value(3), r.shown) << source.what << " " << r.name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, AddressImportTest, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);

} // namespace
