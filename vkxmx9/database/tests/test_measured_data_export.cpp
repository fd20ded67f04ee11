#include "MeasuredDataExport.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"

#include "tests/ProviderFixture.h"

#include <QDateTime>
#include <QFile>

namespace {

QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class MeasuredDataExportTest : public dbtest::ProviderFixture {
protected:
    // A stored measurement whose first series has two samples.
    qint64 measurement() {
        ReadoutTables& ro = dm->Readout;
        ro.MakeMemoryTables();
        for (int i = 0; i < 5; ++i)
            ro.Messdaten(i).emptyTable();
        ro.Messdaten(0).appendRecord({QDateTime(QDate(2024, 3, 1), QTime(8, 0, 5), Qt::UTC), 1234.5, -0.25});
        ro.Messdaten(0).appendRecord({QDateTime(QDate(2024, 3, 1), QTime(8, 1, 5), Qt::UTC), 7.0});
        SqlRow row = newMeasurementRow(*dm);
        const qint64 id = row.insert().toLongLong();
        ro.SaveMessTable2(*dm, id);
        return id;
    }
    QString specFile(const QString& name) {
        return MeasuredDataExport::specificationFile(dm->IniDateiPfad, name, "Vortan");
    }
};

// A new specification is saved and runs as the default export: tab-separated text with German dates and
// decimal commas; a second run asks before replacing the file and keeps it when declined.
TEST_P(MeasuredDataExportTest, DefaultSpecificationWritesGermanText) {
    const qint64 id = measurement();
    ExportSpecification spec;
    spec.targetFile = root.root() + "/messdaten.txt";
    spec.columns = {"DatumZeit", "AD0", "AD1"};
    ASSERT_TRUE(spec.save(specFile("Kunde")));
    MeasuredDataExport::setDefaultName(*dm, "Vortan", 3, "Kunde");
    const QString name = MeasuredDataExport::defaultName(*dm, "Vortan", 3);
    EXPECT_EQ(name, "Kunde");
    EXPECT_EQ(MeasuredDataExport::defaultName(*dm, "Vortan", 4), "NOEXPORT");

    QStringList questions;
    MeasuredDataExport::Run run;
    run.confirmOverwrite = [&](const QString& q) {
        questions << q;
        return false;
    };
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", name, id, run),
              MeasuredDataExport::Outcome::Written);
    const QByteArray want = "\xEF\xBB\xBF"
                            "DatumZeit\tAD0\tAD1\r\n"
                            "01.03.2024 08:00:05\t1234,5\t-0,25\r\n"
                            "01.03.2024 08:01:05\t7\t\r\n";
    EXPECT_EQ(readFile(spec.targetFile), want);
    EXPECT_TRUE(questions.isEmpty());

    QFile::resize(spec.targetFile, 3);
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", name, id, run),
              MeasuredDataExport::Outcome::Declined);
    EXPECT_EQ(questions,
              QStringList{"Exportdatei ist bereits vorhanden!\r\nSoll die Datei überschrieben werden?"});
    EXPECT_EQ(readFile(spec.targetFile).size(), 3);
    run.confirmOverwrite = [](const QString&) { return true; };
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", name, id, run),
              MeasuredDataExport::Outcome::Written);
    EXPECT_EQ(readFile(spec.targetFile), want);
}

// A saved text export whose field separator is the decimal comma writes the numbers as they are and says
// which cells a reader will split.
TEST_P(MeasuredDataExportTest, SavedTextExportSaysNumbersHoldingItsSeparator) {
    const qint64 id = measurement();
    ExportSpecification spec;
    spec.targetFile = root.root() + "/komma.txt";
    spec.columns = {"AD0", "AD1"};
    spec.fieldSeparator = ",";
    ASSERT_TRUE(spec.save(specFile("Komma")));
    MeasuredDataExport::Run run;
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", "Komma", id, run),
              MeasuredDataExport::Outcome::Written);
    EXPECT_EQ(readFile(spec.targetFile), "\xEF\xBB\xBF"
                                         "AD0,AD1\r\n1234,5,-0,25\r\n7,\r\n");
    EXPECT_EQ(run.changes, "Texte, die das Feld- oder Datensatztrennzeichen enthalten, wurden unverändert "
                           "geschrieben; wer die Datei liest, trennt sie dort: Zeile 1, Spalte \"AD0\"; "
                           "Zeile 1, Spalte \"AD1\".");
}

// A saved export into an ODBC data source (a connection string naming the SQLite ODBC driver, from this
// test's own driver list) runs from the device frame's menu: the samples go into a new table as date-times
// and numbers, a second run appends them; the run names the table and the data source.
TEST_P(MeasuredDataExportTest, SavedOdbcExportWritesIntoATable) {
    const qint64 id = measurement();
    QFile drivers(root.root() + "/odbcinst.ini");
    ASSERT_TRUE(drivers.open(QIODevice::WriteOnly));
    drivers.write("[SQLite3]\nDriver=libsqlite3odbc.so\n");
    drivers.close();
    qputenv("ODBCSYSINI", root.root().toLocal8Bit());
    const QString database = root.root() + "/ziel.sqlite";
    ExportSpecification spec;
    spec.kind = ExportSpecification::Kind::Odbc;
    spec.dataSource = "Driver=SQLite3;Database=" + database;
    spec.table = "Proben";
    spec.columns = {"DatumZeit", "AD0", "AD1"};
    ASSERT_TRUE(spec.save(specFile("Datenbank")));
    for (int run = 1; run <= 2; ++run) {
        MeasuredDataExport::Run r;
        QString error;
        EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", "Datenbank", id, r, &error),
                  MeasuredDataExport::Outcome::Written)
            << error.toStdString();
        EXPECT_EQ(r.writtenTable, "Proben");
        EXPECT_EQ(r.writtenDataSource, spec.dataSource);
    }
    EXPECT_EQ(
        dbtest::sqlite3(database, "SELECT name || ':' || type FROM pragma_table_info('Proben') ORDER BY cid"),
        "DatumZeit:TIMESTAMP\nAD0:DOUBLE PRECISION\nAD1:DOUBLE PRECISION");
    EXPECT_EQ(dbtest::sqlite3(database,
                              "SELECT substr(DatumZeit, 1, 19), AD0, typeof(AD0), quote(AD1) FROM Proben"),
              "2024-03-01 08:00:05|1234.5|real|-0.25\n2024-03-01 08:01:05|7.0|real|NULL\n"
              "2024-03-01 08:00:05|1234.5|real|-0.25\n2024-03-01 08:01:05|7.0|real|NULL");
}

// NOEXPORT tells the user; a missing specification does nothing; names that are no file names are refused.
TEST_P(MeasuredDataExportTest, NoExportAndMissingSpecification) {
    const qint64 id = measurement();
    MeasuredDataExport::Run none;
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", "NOEXPORT", id, none),
              MeasuredDataExport::Outcome::NoExport);
    EXPECT_EQ(ui.messages.last(), "Für diesen Messungstyp ist kein Export hinterlegt.");
    const qsizetype shown = ui.messages.size();
    EXPECT_EQ(MeasuredDataExport::ExportMessdaten(*dm, "Vortan", "Gibtsnicht", id, none),
              MeasuredDataExport::Outcome::MissingSpecification);
    EXPECT_EQ(ui.messages.size(), shown);
    for (const char* bad : {"", "../x", "a/b", "a\\b", ".hidden"})
        EXPECT_TRUE(specFile(bad).isEmpty()) << bad;
}

// The other kinds: CSV quotes what needs it, HTML and XML escape; cancelling leaves the old target.
TEST_P(MeasuredDataExportTest, CsvHtmlXmlAndCancel) {
    measurement();
    MemTable t("Messdaten0");
    t.addField("Name", TFieldType::ftString, 20);
    t.addField("Wert", TFieldType::ftFloat);
    t.addField("Ok", TFieldType::ftBoolean);
    t.open();
    t.appendRecord({"a;\"b\"", 1.5, true});
    t.appendRecord({"<x&y>", QVariant(), false});
    const QString file = root.root() + "/out";
    ExportSpecification s;
    s.kind = ExportSpecification::Kind::Csv;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file));
    EXPECT_EQ(readFile(file), "\xEF\xBB\xBFName;Wert;Ok\r\n\"a;\"\"b\"\"\";1,5;Wahr\r\n<x&y>;;Falsch\r\n");
    s.kind = ExportSpecification::Kind::Html;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file));
    EXPECT_TRUE(readFile(file).contains("<tr><td>&lt;x&amp;y&gt;</td><td></td><td>Falsch</td></tr>"));
    s.kind = ExportSpecification::Kind::Xml;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file));
    EXPECT_TRUE(readFile(file).contains("<Name>&lt;x&amp;y&gt;</Name>")) << readFile(file).toStdString();
    EXPECT_TRUE(readFile(file).contains("<Messdaten0>"));

    const QByteArray before = readFile(file);
    QString error;
    EXPECT_FALSE(MeasuredDataExport::write(
        t, s, file, [](int, int) { return false; }, &error));
    EXPECT_EQ(error, "Datenexport wurde vom Benutzer abgebrochen.");
    EXPECT_EQ(readFile(file), before);

    // Unknown columns and a foreign specification file are errors, not silent empty exports.
    s.columns = {"Fehlt"};
    EXPECT_FALSE(MeasuredDataExport::write(t, s, file, {}, &error));
    QFile junk(root.root() + "/junk");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("[Export]\nformat=1\n");
    junk.close();
    EXPECT_FALSE(ExportSpecification::load(junk.fileName(), &error));
}

// Thousands grouped, a currency after currency values, column names that are no XML names made into ones;
// the settings survive a saved specification.
TEST(MeasuredDataExport, ThousandsCurrencyAndXmlNames) {
    dbtest::SettingsRoot root;
    MemTable t("Ergebnisse");
    t.addField("Start Zeit", TFieldType::ftString, 20);
    t.addField("Wert", TFieldType::ftFloat);
    t.addField("Preis", TFieldType::ftCurrency);
    t.open();
    t.appendRecord({"08:00", 1234567.5, 1999.0});
    t.appendRecord({"08:01", -1234.25, QVariant()});
    t.appendRecord({"08:02", 999.0, -12.5});
    ExportSpecification s;
    s.thousandsSeparator = ".";
    s.currencySymbol = "€";
    const QString file = root.root() + "/out";
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file));
    EXPECT_EQ(QString::fromUtf8(readFile(file)), QString::fromUtf8("\xEF\xBB\xBFStart Zeit\tWert\tPreis\r\n"
                                                                   "08:00\t1.234.567,5\t1.999 €\r\n"
                                                                   "08:01\t-1.234,25\t\r\n"
                                                                   "08:02\t999\t-12,5 €\r\n"));
    s.kind = ExportSpecification::Kind::Xml;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file));
    // The caption itself in the element's attribute.
    EXPECT_TRUE(readFile(file).contains("<Start_Zeit caption=\"Start Zeit\">08:00</Start_Zeit>"))
        << readFile(file).toStdString();
    ASSERT_TRUE(s.save(root.root() + "/spec"));
    const std::optional<ExportSpecification> back = ExportSpecification::load(root.root() + "/spec");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->thousandsSeparator, ".");
    EXPECT_EQ(back->currencySymbol, "€");
}

INSTANTIATE_TEST_SUITE_P(Providers, MeasuredDataExportTest, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);

} // namespace
