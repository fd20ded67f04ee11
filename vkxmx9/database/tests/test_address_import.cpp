#include "AddressImport.h"
#include "MeasuredDataExport.h"

#include "tests/ProviderFixture.h"

#include <QFile>
#include <QFileInfo>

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
                     ";\"Musterstadt; an der langen Stra\xC3\x9F" "e\";01.03.2024;1.234,50;Wahr (True);" +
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

INSTANTIATE_TEST_SUITE_P(Providers, AddressImportTest, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);

} // namespace
