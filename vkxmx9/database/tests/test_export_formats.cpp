#include "AddressSources.h"
#include "ExportWriters.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "ZipParts.h"

#include "tests/DatabaseTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <limits>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kind = ExportSpecification::Kind;

// Two rows with what trips writers: separators, quotes and a backslash in text, text outside ASCII, a
// negative fraction, empty cells of every type.
void fillSample(MemTable& t) {
    t.addField("Name", TFieldType::ftString, 40);
    t.addField("Wert", TFieldType::ftFloat);
    t.addField("Anzahl", TFieldType::ftInteger);
    t.addField("Tag", TFieldType::ftDate);
    t.addField("Aktiv", TFieldType::ftBoolean);
    t.open();
    t.appendRecord({QString::fromUtf8("M\xC3\xBCller; \"A\""), 1234.5, 7, QDate(2024, 3, 1), true});
    t.appendRecord({QString::fromUtf8("Zo\xC3\xAB (x)\\"), -0.25, QVariant(), QVariant(), false});
}

// The columns chosen and put in another order; the user's own forms of dates and Booleans.
ExportSpecification spec(Kind kind) {
    ExportSpecification s;
    s.kind = kind;
    s.columns = {"Tag", "Name", "Wert", "Anzahl", "Aktiv"};
    s.dateFormat = "dd/MM/yyyy";
    s.trueText = "ja";
    s.falseText = "nein";
    return s;
}

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class ExportFormatsTest : public ::testing::Test {
protected:
    QString written(const QString& suffix, const ExportSpecification& s) {
        const QString file = dir.filePath("export." + suffix);
        QString error;
        EXPECT_TRUE(MeasuredDataExport::write(table, s, file, {}, &error)) << error.toStdString();
        return file;
    }
    QString written(Kind kind) { return written(ExportSpecification::suffix(kind), spec(kind)); }
    QString python(const char* kind, const QString& file) {
        return run(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", kind, file});
    }
    void SetUp() override { fillSample(table); }
    QTemporaryDir dir;
    MemTable table{"Werte"};
};

// The spreadsheets and dBase, read back by python's own readers: numbers stay numbers, empty cells are
// empty, text keeps its characters, dates are dates, Booleans have the chosen forms.
TEST_F(ExportFormatsTest, SpreadsheetsAndDbaseReadBackByIndependentReaders) {
    EXPECT_EQ(python("xlsx", written(Kind::Xlsx)), "sheet Werte\n"
                                                   "'Tag' | 'Name' | 'Wert' | 'Anzahl' | 'Aktiv'\n"
                                                   "datetime.datetime(2024, 3, 1, 0, 0) | 'Müller; \"A\"' | "
                                                   "1234.5 | 7 | 'ja'\n"
                                                   "None | 'Zoë (x)\\\\' | -0.25 | None | 'nein'");
    EXPECT_EQ(python("ods", written(Kind::Ods)),
              "sheet Werte\n"
              "'Tag' | 'Name' | 'Wert' | 'Anzahl' | 'Aktiv'\n"
              "datetime.date(2024, 3, 1) | 'Müller; \"A\"' | 1234.5 | 7.0 | "
              "'ja'\n"
              "None | 'Zoë (x)\\\\' | -0.25 | None | 'nein'");
    EXPECT_EQ(python("dbf", written(Kind::Dbf)),
              "fields [('TAG', 'D'), ('NAME', 'C'), ('WERT', 'N'), ('ANZAHL', 'N'), ('AKTIV', 'C')]\n"
              "datetime.date(2024, 3, 1) | 'Müller; \"A\"' | 1234.5 | 7 | 'ja'\n"
              "None | 'Zoë (x)\\\\' | -0.25 | None | 'nein'");
    // The OpenDocument file begins with its media type, unpacked, as readers recognise it.
    EXPECT_EQ(dbtest::fileBytes(dir.filePath("export.ods")).mid(30, 8), "mimetype");
    EXPECT_EQ(dbtest::fileBytes(dir.filePath("export.ods")).mid(38, 46),
              "application/vnd.oasis.opendocument.spreadsheet");
}

// SPSS, read back by ReadStat's own tool: one variable a column, named after the caption, numbers as numbers,
// the date column a date (seconds since 14 October 1582, the date format), texts in UTF-8, empty cells
// missing. Word, read back by python-docx: one table, a row per record, the caption row first.
TEST_F(ExportFormatsTest, SpssAndWordReadBackByIndependentReaders) {
    EXPECT_EQ(run("readstat", {written(Kind::Sav), "-"}),
              "\"Tag\",\"Name\",\"Wert\",\"Anzahl\",\"Aktiv\"\n"
              "13928630400.000000,\"Müller; \"\"A\"\"\",1234.500000,7.000000,\"ja\"\n"
              ",\"Zoë (x)\\\",-0.250000,,\"nein\"");
    // The variables' types and formats as ReadStat's metadata tool describes them.
    const QString metadata = dir.filePath("export.json");
    run("extract_metadata", {dir.filePath("export.sav"), metadata});
    const QStringList variables = QString::fromUtf8(dbtest::fileBytes(metadata)).split('\n');
    EXPECT_EQ(
        variables.mid(2, 5),
        QStringList(
            {R"({"type": "NUMERIC", "name": "Tag", "format": "DATE", "pattern": "dd-MMM-yyyy", "label": "Tag"},)",
             R"({"type": "STRING", "name": "Name", "label": "Name"},)",
             R"({"type": "NUMERIC", "name": "Wert", "format": "NUMBER", "decimals": 2, "label": "Wert"},)",
             R"({"type": "NUMERIC", "name": "Anzahl", "format": "NUMBER", "label": "Anzahl"},)",
             R"({"type": "STRING", "name": "Aktiv", "label": "Aktiv"}]})"}));
    EXPECT_EQ(python("docx", written(Kind::Docx)), "tables 1\n"
                                                   "'Tag' | 'Name' | 'Wert' | 'Anzahl' | 'Aktiv'\n"
                                                   "'01/03/2024' | 'Müller; \"A\"' | '1234,5' | '7' | 'ja'\n"
                                                   "'' | 'Zoë (x)\\\\' | '-0,25' | '' | 'nein'");
}

// SPSS, read back by ReadStat's tools: a time of day is a time variable (its seconds since midnight, the time
// format); variable names keep the letters, digits and signs SPSS allows in a UTF-8 file, start with a
// letter, are no reserved word, fit 64 bytes and are unique without regard to case.
TEST_F(ExportFormatsTest, SpssTimesAndNames) {
    MemTable t{"Zeiten"};
    const QStringList captions{"Größe µ",
                               "größe_µ",
                               "Uhrzeit",
                               "1. Wert (ppm)",
                               "AND",
                               "#@$.x",
                               QString(40, QChar(0xC4)),
                               QString(40, QChar(0xC4)) + "x"};
    for (const QString& c : captions)
        t.addField(c, c == "Uhrzeit" ? TFieldType::ftTime : TFieldType::ftInteger);
    t.open();
    t.appendRecord({1, 2, QTime(7, 8, 9), 4, 5, 6, 7, 8});
    t.appendRecord({QVariant(), QVariant(), QTime(23, 59, 59, 500), QVariant(), QVariant(), QVariant(),
                    QVariant(), QVariant()});
    ExportSpecification s;
    s.kind = Kind::Sav;
    const QString file = dir.filePath("zeiten.sav");
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
    const QString names = "Größe_µ,größe_µ_2,Uhrzeit,F1._Wert__ppm_,VAND,F#@$.x," + QString(32, QChar(0xC4)) +
                          "," + QString(31, QChar(0xC4)) + "_2";
    // Each name changed is said with the name written; the captions stay whole in the labels.
    QStringList renamed;
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (names.split(',')[i] != captions[i])
            renamed << "Spalte \"" + captions[i] + "\" als \"" + names.split(',')[i] + "\"";
    EXPECT_EQ(renamed.size(), 7);
    EXPECT_EQ(changes,
              "Spaltennamen, die dieses Format nicht fasst, wurden unter einem Namen geschrieben, den "
              "es fasst: " +
                  renamed.join("; ") + ".");
    QString header;
    for (const QString& n : names.split(','))
        header += (header.isEmpty() ? "\"" : ",\"") + n + "\"";
    EXPECT_EQ(run("readstat", {file, "-"}), header +
                                                "\n"
                                                "1.000000,2.000000,25689.000000,4.000000,5.000000,6.000000,"
                                                "7.000000,8.000000\n"
                                                ",,86399.500000,,,,,");
    const QString metadata = dir.filePath("zeiten.json");
    run("extract_metadata", {file, metadata});
    const QStringList variables = QString::fromUtf8(dbtest::fileBytes(metadata)).split('\n');
    ASSERT_GT(variables.size(), 4);
    EXPECT_EQ(
        variables[4],
        R"({"type": "NUMERIC", "name": "Uhrzeit", "format": "TIME", "pattern": "[h+]:[m+]:[s+]", "label": "Uhrzeit"},)");
    // The program's own address import reads the time variable back as a time of day.
    const std::optional<QList<QStringList>> records =
        AddressSources::read(file, AddressSources::Kind::Sav, &error);
    ASSERT_TRUE(records) << error.toStdString();
    ASSERT_EQ(records->size(), 3);
    EXPECT_EQ(records->at(1).value(2), "07:08:09");
}

// Excel 97, Lotus 1-2-3 and Quattro Pro files, read back by independent readers: xlrd and libfreexl (through
// the address import) for the workbook, libwps's converter for the worksheets. Numbers, texts with umlauts,
// dates, times and both keep their types (the worksheets show a date and time as its date); a date before
// 1900, which these formats cannot count, is its text; the worksheets' texts are in the DOS code page 850.
TEST_F(ExportFormatsTest, OldSpreadsheetsReadBackByIndependentReaders) {
    MemTable t{"Messwerte"};
    t.addField("Name", TFieldType::ftString, 40);
    t.addField("Wert", TFieldType::ftFloat);
    t.addField("Anzahl", TFieldType::ftInteger);
    t.addField("Tag", TFieldType::ftDate);
    t.addField("Uhrzeit", TFieldType::ftTime);
    t.addField("Zeitpunkt", TFieldType::ftDateTime);
    t.open();
    t.appendRecord({QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                      "e \xC2\xB5g/m\xC2\xB3 \"\xC3\x84\""),
                    1234.5, 7, QDate(2024, 3, 1), QTime(7, 8, 9),
                    QDateTime(QDate(2024, 3, 1), QTime(8, 20, 1))});
    t.appendRecord({QString::fromUtf8("Zo\xC3\xAB \xC2\xA7"), -0.25, 70000, QDate(1900, 1, 1),
                    QTime(23, 59, 30), QVariant()});
    t.appendRecord({QVariant(), QVariant(), -3, QDate(1899, 12, 31), QVariant(), QVariant()});
    ExportSpecification s;
    s.dateFormat = "dd.MM.yyyy";
    const auto write = [&](Kind kind) {
        s.kind = kind;
        const QString file = dir.filePath("messwerte." + ExportSpecification::suffix(kind));
        QString error;
        EXPECT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error)) << error.toStdString();
        return file;
    };
    const QString xls = write(Kind::Xls);
    EXPECT_EQ(python("xls", xls), "sheet Messwerte\n"
                                  "'Name' | 'Wert' | 'Anzahl' | 'Tag' | 'Uhrzeit' | 'Zeitpunkt'\n"
                                  "'Größe µg/m³ \"Ä\"' | 1234.5 | 7.0 | datetime.date(2024, 3, 1) | "
                                  "datetime.time(7, 8, 9) | datetime.datetime(2024, 3, 1, 8, 20, 1)\n"
                                  "'Zoë §' | -0.25 | 70000.0 | datetime.date(1900, 1, 1) | "
                                  "datetime.time(23, 59, 30) | None\n"
                                  "None | None | -3.0 | '31.12.1899' | None | None");
    EXPECT_EQ(run(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", "xls", xls, "formats"}),
              "dd.mm.yyyy\ndd.mm.yyyy hh:mm:ss\nhh:mm:ss");
    QString error;
    const std::optional<QList<QStringList>> freexl =
        AddressSources::read(xls, AddressSources::Kind::Xls, &error);
    ASSERT_TRUE(freexl) << error.toStdString();
    QStringList rows;
    for (const QStringList& row : *freexl)
        rows << row.join(" | ");
    EXPECT_EQ(rows.join('\n'),
              "Name | Wert | Anzahl | Tag | Uhrzeit | Zeitpunkt\n"
              "Größe µg/m³ \"Ä\" | 1234,5 | 7 | 01.03.2024 | 07:08:09 | 01.03.2024 08:20:01\n"
              "Zoë § | -0,25 | 70000 | 01.01.1900 | 23:59:30\n"
              " |  | -3 | 31.12.1899");

    // Lotus and Quattro: the same records under their own first record; the reader's date and time forms
    // chosen to match.
    for (const Kind kind : {Kind::Wks, Kind::Quattro}) {
        const QString file = write(kind);
        EXPECT_EQ(dbtest::fileBytes(file).left(6), kind == Kind::Wks
                                                       ? QByteArray("\x00\x00\x02\x00\x06\x04", 6)
                                                       : QByteArray("\x00\x00\x02\x00\x20\x51", 6));
        EXPECT_EQ(run("wks2csv", {"-e", "CP850", "-D", "%d.%m.%Y", "-T", "%H:%M:%S", file}),
                  "Col1,Col2,Col3,Col4,Col5,Col6\n"
                  "\"Name\",\"Wert\",\"Anzahl\",\"Tag\",\"Uhrzeit\",\"Zeitpunkt\"\n"
                  "\"Größe µg/m³ \"\"Ä\"\"\",\"1234.5\",\"7\",\"01.03.2024\",\"07:08:09\",\"01.03.2024\"\n"
                  "\"Zoë §\",\"-0.25\",\"70000\",\"01.01.1900\",\"23:59:30\",\"\"\n"
                  "\"\",\"\",\"-3\",\"31.12.1899\",\"\",\"\"")
            << ExportSpecification::kindName(kind).toStdString();
    }
}

// A workbook beyond the size one table of sector numbers holds (about 7 MB), with more texts than one record
// of the shared string table takes and a text longer than a record: read back whole by xlrd.
TEST_F(ExportFormatsTest, LargeWorkbookReadsBackWhole) {
    ExportWriters::Sheet sheet;
    sheet.name = "Gross";
    for (int c = 0; c < 10; ++c)
        sheet.columns << QString("S%1").arg(c);
    sheet.rows = 50000;
    const QString longText = QString(9000, QChar(0xE4)) + "!";
    sheet.value = [&](int r, int c) -> QVariant {
        if (c == 0)
            return r == 1 ? longText : QString("Zeile %1 \u00fc").arg(r);
        return r * 10.0 + c;
    };
    sheet.text = [&](int r, int c) { return sheet.value(r, c).toString(); };
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(ExportWriters::xls(sheet, bytes, &error)) << error.toStdString();
    EXPECT_GT(bytes.size(), 109 * 128 * 512);
    const QString file = dir.filePath("gross.xls");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    EXPECT_EQ(run(MX9_PYTHON3, {"-c",
                                "import sys, xlrd\n"
                                "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                "print(s.name, s.nrows, s.ncols)\n"
                                "print(repr(s.cell_value(1, 0)), s.cell_value(1, 9))\n"
                                "t = s.cell_value(2, 0)\n"
                                "print(len(t), t.count('\\u00e4'), t[-1])\n"
                                "print(repr(s.cell_value(50000, 0)), s.cell_value(50000, 9))",
                                file}),
              "Gross 50001 10\n'Zeile 0 ü' 9.0\n9001 9000 !\n'Zeile 49999 ü' 499999.0");
}

// What the formats cannot hold is refused with the reason, at one past their limits, and written at them:
// rows (said in the list's own rows; the caption row takes one of the format's), columns, the characters of
// one text (its row in the list's numbers).
TEST_F(ExportFormatsTest, OldSpreadsheetLimitsAreRefused) {
    using Writer = bool (*)(const ExportWriters::Sheet&, QByteArray&, QString*);
    struct Case {
        const char* format;
        Writer writer;
        int rows, columns, textLength;
        QString error;
        QString character = "x"; // the text's character, textLength times
    };
    const QString rows = "Die Tabelle hat %1 Zeilen; dieses Format fasst höchstens %2 Zeilen.";
    const QString columns = "Die Tabelle hat %1 Spalten; dieses Format fasst höchstens %2 Spalten.";
    const QString text =
        "Der Text in Zeile 1, Spalte \"S0\" ist länger als die %1 Zeichen, die dieses Format in "
        "einer Zelle fasst.";
    // Excel counts UTF-16 code units, and says so: 16 400 emoji are 32 800 of them.
    const QString units =
        "Der Text in Zeile 1, Spalte \"S0\" ist %1 UTF-16-Codeeinheiten lang (ein Zeichen "
        "außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens "
        "32767 in einer Zelle.";
    const Case cases[] = {
        {"xls", ExportWriters::xls, 65535, 1, 32767, ""},
        {"xls", ExportWriters::xls, 1, 256, 1, ""},
        {"xls", ExportWriters::xls, 65536, 1, 1, rows.arg(65536).arg(65535)},
        {"xls", ExportWriters::xls, 1, 257, 1, columns.arg(257).arg(256)},
        {"xls", ExportWriters::xls, 1, 1, 32768, units.arg(32768)},
        {"xls", ExportWriters::xls, 1, 1, 16383, "", "\U0001F600"},
        {"xls", ExportWriters::xls, 1, 1, 16400, units.arg(32800), "\U0001F600"},
        {"wk1", ExportWriters::wk1, 8191, 1, 240, ""},
        {"wk1", ExportWriters::wk1, 1, 256, 1, ""},
        {"wk1", ExportWriters::wk1, 8192, 1, 1, rows.arg(8192).arg(8191)},
        {"wk1", ExportWriters::wk1, 1, 257, 1, columns.arg(257).arg(256)},
        {"wk1", ExportWriters::wk1, 1, 1, 241, text.arg(240)},
        {"wq1", ExportWriters::wq1, 8192, 1, 1, rows.arg(8192).arg(8191)},
        {"wq1", ExportWriters::wq1, 1, 1, 241, text.arg(240)},
    };
    for (const Case& c : cases) {
        ExportWriters::Sheet sheet;
        for (int i = 0; i < c.columns; ++i)
            sheet.columns << QString("S%1").arg(i);
        sheet.rows = c.rows;
        const QString longText = c.character.repeated(c.textLength);
        sheet.value = [&](int r, int col) -> QVariant { return r == 0 && col == 0 ? longText : QVariant(r); };
        sheet.text = [&](int r, int col) { return sheet.value(r, col).toString(); };
        QByteArray bytes;
        QString error;
        const std::string what = std::string(c.format) + " " + std::to_string(c.rows) + "x" +
                                 std::to_string(c.columns) + " " + std::to_string(c.textLength);
        EXPECT_EQ(c.writer(sheet, bytes, &error), c.error.isEmpty()) << what;
        EXPECT_EQ(error, c.error) << what;
    }
}

// Whole numbers keep every digit in every format: as numbers up to 2^53, which a double holds; beyond it as
// numbers where the format writes digits (dBase, ODS, the texts) and as texts where its numbers are doubles,
// said with their places (the first ten of them). Texts that read as numbers stay texts.
TEST_F(ExportFormatsTest, WholeNumbersKeepEveryDigit) {
    MemTable t{"Nummern"};
    t.addField("Nr", TFieldType::ftLargeint);
    t.addField("Code", TFieldType::ftString, 20);
    t.open();
    const qlonglong exact = qlonglong(1) << 53;
    t.appendRecord({exact, "1e5"});
    t.appendRecord({exact + 1, "0012"});
    t.appendRecord({-exact - 1, "-0"});
    t.appendRecord({std::numeric_limits<qlonglong>::max(), QVariant()});
    for (int i = 0; i < 9; ++i)
        t.appendRecord({exact + 2, QVariant()});
    struct Case {
        Kind kind;
        std::function<QString(const QString&)> read;
        QString rows; // the first four, as read back
        QString changes;
    };
    const QString asText =
        "Zahlen, die dieses Format nicht genau fasst, wurden als Text geschrieben: Zeile 2, "
        "Spalte \"Nr\"; Zeile 3, Spalte \"Nr\"; Zeile 4, Spalte \"Nr\"; Zeile 5, Spalte "
        "\"Nr\"; Zeile 6, Spalte \"Nr\"; Zeile 7, Spalte \"Nr\"; Zeile 8, Spalte \"Nr\"; Zeile "
        "9, Spalte \"Nr\"; Zeile 10, Spalte \"Nr\"; Zeile 11, Spalte \"Nr\" und 2 weitere Zellen.";
    const auto python = [this](const char* kind) {
        return [this, kind](const QString& file) { return this->python(kind, file).section('\n', 1, 5); };
    };
    const auto wks = [](const QString& file) {
        return run("wks2csv", {"-e", "CP850", file}).section('\n', 1, 5);
    };
    const Case cases[] = {
        {Kind::Xls, python("xls"),
         "'Nr' | 'Code'\n9007199254740992.0 | '1e5'\n'9007199254740993' | '0012'\n"
         "'-9007199254740993' | '-0'\n'9223372036854775807' | None",
         asText},
        {Kind::Xlsx, python("xlsx"),
         "'Nr' | 'Code'\n9007199254740992 | '1e5'\n'9007199254740993' | '0012'\n"
         "'-9007199254740993' | '-0'\n'9223372036854775807' | None",
         asText},
        {Kind::Wks, wks,
         "\"Nr\",\"Code\"\n\"9.0072e+15\",\"1e5\"\n\"9007199254740993\",\"0012\"\n"
         "\"-9007199254740993\",\"-0\"\n\"9223372036854775807\",\"\"",
         asText},
        {Kind::Quattro, wks,
         "\"Nr\",\"Code\"\n\"9.0072e+15\",\"1e5\"\n\"9007199254740993\",\"0012\"\n"
         "\"-9007199254740993\",\"-0\"\n\"9223372036854775807\",\"\"",
         asText},
        {Kind::Sav,
         [](const QString& file) {
             return run("readstat", {file, "-"}).section('\n', 0, 4);
         },
         "\"Nr\",\"Code\"\n\"9007199254740992\",\"1e5\"\n\"9007199254740993\",\"0012\"\n"
         "\"-9007199254740993\",\"-0\"\n\"9223372036854775807\",\"\"",
         "Spalten mit Zahlen, die dieses Format nicht genau fasst, wurden ganz als Text geschrieben: Zeile "
         "2, "
         "Spalte \"Nr\"."},
        {Kind::Dbf, [this](const QString& file) { return this->python("dbf", file).section('\n', 0, 4); },
         "fields [('NR', 'N'), ('CODE', 'C')]\n9007199254740992 | '1e5'\n9007199254740993 | '0012'\n"
         "-9007199254740993 | '-0'\n9223372036854775807 | ''",
         ""},
        {Kind::Sql,
         [](const QString& file) { return QString::fromUtf8(dbtest::fileBytes(file)).section("\r\n", 0, 3); },
         "INSERT INTO \"Nummern\" (\"Nr\", \"Code\") VALUES (9007199254740992, '1e5');\r\n"
         "INSERT INTO \"Nummern\" (\"Nr\", \"Code\") VALUES (9007199254740993, '0012');\r\n"
         "INSERT INTO \"Nummern\" (\"Nr\", \"Code\") VALUES (-9007199254740993, '-0');\r\n"
         "INSERT INTO \"Nummern\" (\"Nr\", \"Code\") VALUES (9223372036854775807, NULL);",
         ""},
    };
    ExportSpecification s;
    for (const Case& c : cases) {
        s.kind = c.kind;
        const QString file = dir.filePath("nummern." + ExportSpecification::suffix(c.kind));
        QString error, changes = "<none>";
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        const std::string what = ExportSpecification::kindName(c.kind).toStdString();
        EXPECT_EQ(c.read(file), c.rows) << what;
        EXPECT_EQ(changes, c.changes) << what;
    }
    // Excel's library writes 16 significant digits: a double that needs 17 is rounded, and said.
    MemTable sums{"Summen"};
    sums.addField("Summe", TFieldType::ftFloat);
    sums.open();
    sums.appendRecord({0.1 + 0.2});
    sums.appendRecord({0.5});
    s.kind = Kind::Xlsx;
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(sums, s, dir.filePath("summen.xlsx"), {}, &error, &changes));
    EXPECT_EQ(changes,
              "Zahlen, die dieses Format nicht genau fasst, wurden gerundet: Zeile 1, Spalte \"Summe\".");
    // ODS writes the number's digits.
    s.kind = Kind::Ods;
    const QString ods = dir.filePath("nummern.ods");
    ASSERT_TRUE(MeasuredDataExport::write(t, s, ods));
    const QString content =
        run(MX9_PYTHON3, {"-c",
                          "import sys, zipfile; "
                          "print(zipfile.ZipFile(sys.argv[1]).read('content.xml').decode())",
                          ods});
    EXPECT_TRUE(content.contains("office:value=\"9007199254740993\"")) << content.toStdString();
    EXPECT_TRUE(content.contains("office:value=\"-9007199254740993\"")) << content.toStdString();
}

// dBase number fields keep the decimals their most precise value needs within the field's 20 characters;
// what is rounded to fit is said, and a column with a number too large for the field becomes text.
TEST_F(ExportFormatsTest, DbaseNumbersKeepTheirDecimals) {
    MemTable t{"Werte"};
    t.addField("Klein", TFieldType::ftFloat);
    t.addField("Breit", TFieldType::ftFloat);
    t.addField("Riesig", TFieldType::ftFloat);
    t.open();
    t.appendRecord({1e-9, 123456789012345.0, 2.5});
    t.appendRecord({1.100000023841858, 0.123456789, 1e25});
    t.appendRecord({-0.25, -7.5, QVariant()});
    // The sign takes a place of the field, also before a whole part of 0.
    t.appendRecord({-0.123456789012345, QVariant(), QVariant()});
    ExportSpecification s;
    s.kind = Kind::Dbf;
    const QString file = dir.filePath("werte.dbf");
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
    EXPECT_EQ(python("dbf", file), "fields [('KLEIN', 'N'), ('BREIT', 'N'), ('RIESIG', 'C')]\n"
                                   "1e-09 | 123456789012345.0 | '2,5'\n"
                                   "1.100000023841858 | 0.1235 | '1e+25'\n"
                                   "-0.25 | -7.5 | ''\n"
                                   "-0.123456789012345 | None | ''");
    EXPECT_EQ(changes,
              "Spalten mit Zahlen, die dieses Format nicht genau fasst, wurden ganz als Text "
              "geschrieben: Zeile 2, Spalte \"Riesig\".\n\n"
              "Zahlen, die dieses Format nicht genau fasst, wurden gerundet: Zeile 2, Spalte \"Breit\".");
}

// The PDF's cells are one line of at most 40 characters of Windows-1252, dBase texts at most 254 of them:
// what is changed to fit is said with its place.
TEST_F(ExportFormatsTest, PdfAndDbaseSayWhatTheyChange) {
    MemTable t{"Texte"};
    t.addField("Text", TFieldType::ftString, 300);
    t.open();
    t.appendRecord({QString(45, u'x')});
    t.appendRecord({"Zeile\nzwei"});
    t.appendRecord({QString::fromUtf8("\xE6\xBC\xA2 \xE2\x82\xAC")}); // a Han character and the euro sign
    t.appendRecord({QString(300, u'y')});
    ExportSpecification s;
    const QString cut = "Texte, die länger sind, als dieses Format in einer Zelle fasst, wurden gekürzt: ";
    const QString replaced = "Zeichen, die der Zeichensatz dieses Formats nicht kennt, wurden als \"?\" "
                             "geschrieben: Zeile 3, Spalte "
                             "\"Text\".";
    for (const Kind kind : {Kind::Pdf, Kind::Dbf}) {
        s.kind = kind;
        const QString file = dir.filePath("texte." + ExportSpecification::suffix(kind));
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        if (kind == Kind::Pdf) {
            EXPECT_EQ(changes,
                      "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht "
                      "fasst, wurden als Leerzeichen geschrieben: Zeile 2, Spalte \"Text\".\n\n" +
                          cut + "Zeile 1, Spalte \"Text\"; Zeile 4, Spalte \"Text\".\n\n" + replaced);
            const QStringList lines = run("pdftotext", {"-layout", file, "-"}).split('\n');
            EXPECT_EQ(lines.mid(1, 3),
                      QStringList({QString(40, u'x'), "Zeile zwei", QString::fromUtf8("? \xE2\x82\xAC")}));
        } else {
            EXPECT_EQ(changes, cut + "Zeile 4, Spalte \"Text\".\n\n" + replaced);
        }
    }
}

// The XML-based formats keep every text as it is: blanks at its ends and in a row, tabs and line breaks, each
// in the format's own form (OpenDocument's space, tab and line-break elements, Word's tab and break, a
// carriage return's reference in XML). What XML cannot hold at all is changed and said: Word's manual line
// break and page break become line breaks, other control characters blanks, a lone surrogate and U+FFFE "?".
// Read back by independent readers (expat, odfpy, python-docx, openpyxl); the files they refuse fail the
// test.
TEST_F(ExportFormatsTest, XmlFormatsKeepTextsOrSayTheirChanges) {
    MemTable t{"Texte"};
    t.addField("Text", TFieldType::ftString, 60);
    t.open();
    const QStringList values = {"  vorn",
                                "hinten  ",
                                "Müller  GmbH",
                                "Zeile1\nZeile2",
                                "a\tb",
                                "x\r\ny",
                                "Word\vUmbruch",
                                "Seite\fzwei",
                                "a\x01"
                                "b",
                                QString("k") + QChar(0xFFFE),
                                QString("l") + QChar(0xD800),
                                "Nr_x0041_"};
    for (const QString& v : values)
        t.appendRecord({v});
    const QString kept = "'  vorn'\n'hinten  '\n'Müller  GmbH'\n'Zeile1\\nZeile2'\n'a\\tb'\n";
    const QString changedRows = "'Word\\nUmbruch'\n'Seite\\nzwei'\n'a b'\n'k?'\n'l?'\n'Nr_x0041_'";
    const QString said =
        "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht fasst, "
        "wurden als Leerzeichen geschrieben: Zeile 9, Spalte \"Text\".\n\n"
        "Zeichen, die der Zeichensatz dieses Formats nicht kennt, wurden als \"?\" geschrieben: "
        "Zeile 10, Spalte \"Text\"; Zeile 11, Spalte \"Text\".\n\n"
        "Manuelle Zeilenumbrüche und Seitenumbrüche (Steuerzeichen, wie Word sie in kopiertem "
        "Text hinterlässt), die dieses Format nicht fasst, wurden als Zeilenumbruch "
        "geschrieben: Zeile 7, Spalte \"Text\"; Zeile 8, Spalte \"Text\".";
    struct Case {
        Kind kind;
        QString rows, changes;
    };
    const Case cases[] = {
        {Kind::Xml, kept + "'x\\r\\ny'\n" + changedRows, said},
        {Kind::Ods, kept + "'x\\ny'\n" + changedRows, said},
        {Kind::Docx, kept + "'x\\ny'\n" + changedRows, said},
        // The workbook keeps control characters in Excel's escapes, which Excel and LibreOffice read as the
        // characters and openpyxl shows as they are stored; a text that reads like one keeps its "_" in the
        // escape openpyxl reads.
        {Kind::Xlsx,
         kept + "'x_x000D_\\ny'\n'Word_x000B_Umbruch'\n'Seite_x000C_zwei'\n'a_x0001_b'\n'k?'\n'l?'\n"
                "'Nr_x0041_'",
         "Zeichen, die der Zeichensatz dieses Formats nicht kennt, wurden als \"?\" geschrieben: "
         "Zeile 10, Spalte \"Text\"; Zeile 11, Spalte \"Text\"."},
    };
    ExportSpecification s;
    for (const Case& c : cases) {
        s.kind = c.kind;
        const QString suffix = ExportSpecification::suffix(c.kind);
        const QString file = dir.filePath("texte." + suffix);
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        // The rows after the sheet's name and its caption row (XML: its root and its columns).
        EXPECT_EQ(python(suffix.toUtf8().constData(), file).section('\n', 2), c.rows) << suffix.toStdString();
        EXPECT_EQ(changes, c.changes) << suffix.toStdString();
    }
    // RTF: a line break, and Word's breaks (said), are lines of the cell; other control characters blanks.
    // DIF: a value is one line, its line breaks blanks (said).
    s.kind = Kind::Rtf;
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, dir.filePath("texte.rtf"), {}, &error, &changes));
    const QByteArray rtf = dbtest::fileBytes(dir.filePath("texte.rtf"));
    for (const char* part :
         {"Zeile1\\line Zeile2", "x\\line y", "Word\\line Umbruch", "Seite\\line zwei", "a b"})
        EXPECT_TRUE(rtf.contains(part)) << part;
    EXPECT_EQ(changes, said.section("\n\n", 0, 0) + "\n\n" + said.section("\n\n", 2, 2));
    s.kind = Kind::Dif;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, dir.filePath("texte.dif"), {}, &error, &changes));
    const QString dif = QString::fromUtf8(dbtest::fileBytes(dir.filePath("texte.dif")));
    EXPECT_TRUE(dif.contains("\r\n\"Zeile1 Zeile2\"\r\n")) << dif.toStdString();
    EXPECT_TRUE(dif.contains("\r\n\"x  y\"\r\n")) << dif.toStdString();
    EXPECT_EQ(changes,
              "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht fasst, "
              "wurden als Leerzeichen geschrieben: Zeile 4, Spalte \"Text\"; Zeile 6, Spalte \"Text\".");
}

// dBase (shapelib) and SPSS (ReadStat) take a text up to its first zero character, and an SQL script ends at
// one: it is written as a blank and said, so that the rest of the text (and the script) is not lost. Read
// back by dbfread, ReadStat and sqlite3.
TEST_F(ExportFormatsTest, ZeroCharactersLeaveAsBlanks) {
    MemTable t{"Texte"};
    t.addField("Text", TFieldType::ftString, 20);
    t.open();
    t.appendRecord({"ohne"});
    t.appendRecord({QString("vor") + QChar(0) + "nach"});
    const QString said =
        "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht fasst, "
        "wurden als Leerzeichen geschrieben: Zeile 2, Spalte \"Text\".";
    ExportSpecification s;
    for (const Kind kind : {Kind::Dbf, Kind::Sav}) {
        s.kind = kind;
        const QString file = dir.filePath("null." + ExportSpecification::suffix(kind));
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        EXPECT_EQ(changes, said);
        EXPECT_EQ(kind == Kind::Dbf ? python("dbf", file).section('\n', 1) : run("readstat", {file, "-"}),
                  kind == Kind::Dbf ? "'ohne'\n'vor nach'" : "\"Text\"\n\"ohne\"\n\"vor nach\"");
    }
    s.kind = Kind::Sql;
    const QString script = dir.filePath("null.sql"), db = dir.filePath("null.s3db");
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, script, {}, &error, &changes)) << error.toStdString();
    EXPECT_EQ(changes, said);
    dbtest::sqlite3(db, "CREATE TABLE Texte (Text)");
    dbtest::sqlite3(db, ".read '" + script + "'");
    EXPECT_EQ(dbtest::sqlite3(db, "SELECT Text FROM Texte ORDER BY rowid"), "ohne\nvor nach");
}

// Captions a format cannot take as names are written under names it takes and said with the name written:
// dBase's ten characters (KUNDENNUMM, KUNDENNUM2; capitals alone are no change, its readers ignore case), the
// characters SPSS and LDIF allow, XML names (the caption kept in the attribute "caption"). Read back by
// dbfread, ReadStat and expat.
TEST_F(ExportFormatsTest, RenamedColumnsAreSaid) {
    MemTable t{"Kunden"};
    const QStringList captions = {
        "Kundennummer alt", "Kundennummer neu", "Verbrauch m³", "1. Feld", "a b", "a_b", "xmlNotiz", "Name"};
    for (const QString& c : captions)
        t.addField(c, TFieldType::ftString, 10);
    t.open();
    t.appendRecord({"1", "2", "3", "4", "5", "6", "7", "8"});
    struct Case {
        Kind kind;
        QStringList names;
    };
    const Case cases[] = {
        {Kind::Dbf,
         {"KUNDENNUMM", "KUNDENNUM2", "VERBRAUCH_", "F1__FELD", "A_B", "A_B2", "XMLNOTIZ", "NAME"}},
        {Kind::Sav,
         {"Kundennummer_alt", "Kundennummer_neu", "Verbrauch_m_", "F1._Feld", "a_b", "a_b_2", "xmlNotiz",
          "Name"}},
        {Kind::Ldif,
         {"Kundennummer-alt", "Kundennummer-neu", "Verbrauch-m-", "F1--Feld", "a-b", "a-b2", "xmlNotiz",
          "Name"}},
        {Kind::Xml,
         {"Kundennummer_alt", "Kundennummer_neu", "Verbrauch_m_", "_1._Feld", "a_b", "a_b_2", "_xmlNotiz",
          "Name"}},
    };
    ExportSpecification s;
    for (const Case& c : cases) {
        s.kind = c.kind;
        const QString suffix = ExportSpecification::suffix(c.kind);
        const QString file = dir.filePath("kunden." + suffix);
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        QStringList places;
        for (qsizetype i = 0; i < captions.size(); ++i)
            if (c.names[i].compare(captions[i],
                                   c.kind == Kind::Dbf ? Qt::CaseInsensitive : Qt::CaseSensitive))
                places << "Spalte \"" + captions[i] + "\" als \"" + c.names[i] + "\"";
        EXPECT_EQ(changes,
                  "Spaltennamen, die dieses Format nicht fasst, wurden unter einem Namen geschrieben, "
                  "den es fasst: " +
                      places.join("; ") + ".")
            << suffix.toStdString();
        QString read;
        QStringList want;
        if (c.kind == Kind::Dbf) {
            read = python("dbf", file).section('\n', 0, 0);
            for (const QString& n : c.names)
                want << "('" + n + "', 'C')";
            EXPECT_EQ(read, "fields [" + want.join(", ") + "]");
        } else if (c.kind == Kind::Sav) {
            read = run("readstat", {file, "-"}).section('\n', 0, 0);
            EXPECT_EQ(read, "\"" + c.names.join("\",\"") + "\"");
        } else if (c.kind == Kind::Ldif) {
            read = QString::fromUtf8(dbtest::fileBytes(file));
            for (qsizetype i = 0; i < c.names.size(); ++i)
                EXPECT_TRUE(read.contains("\n" + c.names[i] + ": " + QString::number(i + 1) + "\n"))
                    << c.names[i].toStdString();
        } else {
            // Every changed name carries its caption.
            read = python("xml", file).section('\n', 1, 1);
            for (qsizetype i = 0; i < c.names.size(); ++i)
                want << "('" + c.names[i] + "', " +
                            (c.names[i] == captions[i] ? QString("None") : "'" + captions[i] + "'") + ")";
            EXPECT_EQ(read, "columns [" + want.join(", ") + "]");
        }
    }
}

// An .xlsx cell holds 32 767 characters, which Excel counts in UTF-16 code units: a longer text is refused
// with its place, as in Excel 97 workbooks, and no file is left; one at the limit reads back whole in
// openpyxl. Tables beyond a worksheet's rows or columns are refused before anything is written.
TEST_F(ExportFormatsTest, XlsxRefusesTextsItCannotHold) {
    const QString file = dir.filePath("lang.xlsx");
    const QString units = file +
                          ": Der Text in Zeile 2, Spalte \"Bemerkung\" ist %1 UTF-16-Codeeinheiten lang "
                          "(ein Zeichen außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses "
                          "Format fasst höchstens 32767 in einer Zelle.";
    struct Case {
        QString text;
        QString error;
    };
    const Case cases[] = {
        {QString(32767, u'x'), ""},
        {QString(40000, u'x'), units.arg(40000)},
        {QString("\U0001F600").repeated(16383), ""},
        {QString("\U0001F600").repeated(16384), units.arg(32768)},
    };
    for (const Case& c : cases) {
        MemTable t{"Notizen"};
        t.addField("Bemerkung", TFieldType::ftMemo);
        t.open();
        t.appendRecord({"kurz"});
        t.appendRecord({c.text});
        ExportSpecification s;
        s.kind = Kind::Xlsx;
        QString error;
        EXPECT_EQ(MeasuredDataExport::write(t, s, file, {}, &error), c.error.isEmpty()) << c.text.size();
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            const QString read = run(MX9_PYTHON3, {"-c",
                                                   "import openpyxl, sys\n"
                                                   "s = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                   "print(s['A3'].value == sys.argv[2])",
                                                   file, c.text});
            EXPECT_EQ(read, "True") << c.text.size();
            QFile::remove(file);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << c.text.size();
    }
    // Rows and columns: one past a worksheet's, refused before the library is asked.
    AtomicFile::Replacement replacement(file, "xlsx");
    ASSERT_TRUE(replacement.create());
    ExportWriters::Sheet sheet;
    sheet.columns = {"A"};
    sheet.rows = 1048576;
    sheet.value = [](int, int) { return QVariant(1); };
    sheet.text = [](int, int) { return QString("1"); };
    QString error;
    EXPECT_FALSE(ExportWriters::xlsx(sheet, replacement, &error));
    EXPECT_EQ(error,
              file + ": Die Tabelle hat 1048576 Zeilen; dieses Format fasst höchstens 1048575 Zeilen.");
    sheet.rows = 1;
    for (int c = 1; c < 16385; ++c)
        sheet.columns << QString("S%1").arg(c);
    EXPECT_FALSE(ExportWriters::xlsx(sheet, replacement, &error));
    EXPECT_EQ(error, file + ": Die Tabelle hat 16385 Spalten; dieses Format fasst höchstens 16384 Spalten.");
}

// Dates beyond what a format's dates hold (Excel's before 1900, five-digit years) are written as the text of
// the date, and said; the others stay dates, the day before 1900 (the zero of older programs' date-times)
// included where the format has it.
TEST_F(ExportFormatsTest, FarDatesStayWhole) {
    MemTable t{"Tage"};
    t.addField("Tag", TFieldType::ftDate);
    t.addField("Zeitpunkt", TFieldType::ftDateTime);
    t.open();
    t.appendRecord({QDate(1899, 12, 30), QDateTime(QDate(1850, 1, 1), QTime(1, 2, 3))});
    t.appendRecord({QDate(2024, 1, 31), QDateTime(QDate(2024, 1, 31), QTime(8, 0, 1))});
    t.appendRecord({QDate(10000, 1, 1), QDateTime(QDate(10000, 1, 1), QTime(0, 0))});
    const QString said = "Daten außerhalb der Jahre, die dieses Format fasst, wurden als Text geschrieben: ";
    const QString before1900 = "Zeile 1, Spalte \"Tag\"; Zeile 1, Spalte \"Zeitpunkt\"; ";
    const QString after9999 = "Zeile 3, Spalte \"Tag\"; Zeile 3, Spalte \"Zeitpunkt\".";
    const QString texts = "'30.12.1899' | '01.01.1850 01:02:03'\n";
    const QString farTexts = "\n'01.01.10000' | '01.01.10000 00:00:00'";
    struct Case {
        Kind kind;
        QString rows, changes;
    };
    const Case cases[] = {
        {Kind::Xlsx,
         texts + "datetime.datetime(2024, 1, 31, 0, 0) | datetime.datetime(2024, 1, 31, 8, 0, 1)" + farTexts,
         said + before1900 + after9999},
        {Kind::Xls, texts + "datetime.date(2024, 1, 31) | datetime.datetime(2024, 1, 31, 8, 0, 1)" + farTexts,
         said + before1900 + after9999},
        {Kind::Ods,
         "datetime.date(1899, 12, 30) | datetime.datetime(1850, 1, 1, 1, 2, 3)\n"
         "datetime.date(2024, 1, 31) | datetime.datetime(2024, 1, 31, 8, 0, 1)" +
             farTexts,
         said + after9999},
        {Kind::Dbf, texts + "'31.01.2024' | '31.01.2024 08:00:01'" + farTexts, said + after9999},
    };
    ExportSpecification s;
    for (const Case& c : cases) {
        s.kind = c.kind;
        const QString file = dir.filePath("tage." + ExportSpecification::suffix(c.kind));
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        const std::string what = ExportSpecification::kindName(c.kind).toStdString();
        // The rows after the sheet's name and the captions (dBase: after its fields, and the columns are
        // texts).
        EXPECT_EQ(python(ExportSpecification::suffix(c.kind).toUtf8().constData(), file)
                      .section('\n', c.kind == Kind::Dbf ? 1 : 2),
                  c.rows)
            << what;
        EXPECT_EQ(changes, c.changes) << what;
    }
    // Lotus: the same days as Excel 97.
    s.kind = Kind::Wks;
    QString error, changes;
    ASSERT_TRUE(MeasuredDataExport::write(t, s, dir.filePath("tage.wk1"), {}, &error, &changes));
    EXPECT_EQ(run("wks2csv", {"-e", "CP850", "-D", "%d.%m.%Y", "-T", "%H:%M:%S", dir.filePath("tage.wk1")}),
              "Col1,Col2\n\"Tag\",\"Zeitpunkt\"\n\"30.12.1899\",\"01.01.1850 01:02:03\"\n"
              "\"31.01.2024\",\"31.01.2024\"\n\"01.01.10000\",\"01.01.10000 00:00:00\"");
    EXPECT_EQ(changes, said + before1900 + after9999);
}

// A Lotus or Quattro label is one line: line breaks, tabs and other control characters become blanks, and
// the export says where (the caption row by its column).
TEST_F(ExportFormatsTest, WorksheetLabelsSayTheirBlanks) {
    MemTable t{"Notizen"};
    t.addField("Notiz\tlang", TFieldType::ftString, 40);
    t.addField("Kurz", TFieldType::ftString, 40);
    t.open();
    t.appendRecord({"eins", "a\x01"
                            "b"});
    t.appendRecord({"Zeile\r\nzwei", "ohne"});
    ExportSpecification s;
    for (const Kind kind : {Kind::Wks, Kind::Quattro}) {
        s.kind = kind;
        const QString file = dir.filePath("notizen." + ExportSpecification::suffix(kind));
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        const std::string what = ExportSpecification::kindName(kind).toStdString();
        EXPECT_EQ(run("wks2csv", {"-e", "CP850", file}),
                  "Col1,Col2\n\"Notiz lang\",\"Kurz\"\n\"eins\",\"a b\"\n\"Zeile  zwei\",\"ohne\"")
            << what;
        EXPECT_EQ(changes,
                  "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht fasst, "
                  "wurden als Leerzeichen geschrieben: Überschrift der Spalte \"Notiz\tlang\"; Zeile 1, "
                  "Spalte \"Kurz\"; Zeile 2, Spalte \"Notiz\tlang\".")
            << what;
    }
}

// Dates, times and both are the spreadsheets' own date and time values, shown in the export specification's
// forms (here the English ones); dBase keeps dates and timestamps in their field types, a time alone as text.
TEST_F(ExportFormatsTest, DatesAndTimesAreValuesNotTexts) {
    MemTable t{"Zeiten"};
    t.addField("Tag", TFieldType::ftDate);
    t.addField("Uhrzeit", TFieldType::ftTime);
    t.addField("Zeitpunkt", TFieldType::ftDateTime);
    t.open();
    t.appendRecord({QDate(2019, 5, 14), QTime(8, 25, 0), QDateTime(QDate(2019, 5, 14), QTime(8, 25, 1))});
    t.appendRecord({QDate(2020, 12, 31), QTime(23, 59, 58, 500), QVariant()});
    ExportSpecification s;
    s.dateFormat = "MM/dd/yyyy";
    s.timeFormat = "h:mm:ss AP";
    const auto write = [&](Kind kind) {
        s.kind = kind;
        const QString file = dir.filePath("zeiten." + ExportSpecification::suffix(kind));
        QString error;
        EXPECT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error)) << error.toStdString();
        return file;
    };
    const QString xlsx = write(Kind::Xlsx);
    EXPECT_EQ(python("xlsx", xlsx),
              "sheet Zeiten\n"
              "'Tag' | 'Uhrzeit' | 'Zeitpunkt'\n"
              "datetime.datetime(2019, 5, 14, 0, 0) | datetime.time(8, 25) | "
              "datetime.datetime(2019, 5, 14, 8, 25, 1)\n"
              "datetime.datetime(2020, 12, 31, 0, 0) | datetime.time(23, 59, 58, 500000) | "
              "None");
    EXPECT_EQ(run(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", "xlsx", xlsx, "formats"}),
              "h:mm:ss AM/PM\nmm/dd/yyyy\nmm/dd/yyyy h:mm:ss AM/PM");
    const QString ods = write(Kind::Ods);
    EXPECT_EQ(python("ods", ods), "sheet Zeiten\n"
                                  "'Tag' | 'Uhrzeit' | 'Zeitpunkt'\n"
                                  "datetime.date(2019, 5, 14) | datetime.time(8, 25) | "
                                  "datetime.datetime(2019, 5, 14, 8, 25, 1)\n"
                                  "datetime.date(2020, 12, 31) | datetime.time(23, 59, 58, 500000) | None");
    EXPECT_EQ(run(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", "ods", ods, "formats"}),
              "month+ / day+ / year+\n"
              "month+ / day+ / year+   hours : minutes+ : seconds+   am-pm\n"
              "hours : minutes+ : seconds+   am-pm");
    EXPECT_EQ(python("dbf", write(Kind::Dbf)),
              "fields [('TAG', 'D'), ('UHRZEIT', 'C'), ('ZEITPUNKT', 'T')]\n"
              "datetime.date(2019, 5, 14) | '8:25:00 AM' | datetime.datetime(2019, 5, 14, 8, 25, 1)\n"
              "datetime.date(2020, 12, 31) | '11:59:58 PM' | None");
}

// A list's stored values as the export writes them: the column keeps its field's kind, whatever form the
// database keeps the value in; a value not of the kind turns the column into text.
TEST(ListColumns, StoredValuesBecomeTheFieldsValues) {
    using T = TFieldType;
    struct Case {
        T field;
        QVariant stored;
        T column;
        std::optional<QVariant> want;
    };
    const QList<Case> cases = {
        {T::ftDate, "2019-05-14", T::ftDate, QVariant(QDate(2019, 5, 14))},
        {T::ftDate, QDate(2019, 5, 14), T::ftDate, QVariant(QDate(2019, 5, 14))},
        {T::ftDate, 2458617.5, T::ftDate, QVariant(QDate(2019, 5, 14))}, // a Julian-day real
        {T::ftTime, "08:25:00", T::ftTime, QVariant(QTime(8, 25))},
        {T::ftTimeStamp, "2019-05-14 08:25:01", T::ftDateTime,
         QVariant(QDateTime(QDate(2019, 5, 14), QTime(8, 25, 1)))},
        {T::ftInteger, "12", T::ftLargeint, QVariant(qlonglong(12))},
        {T::ftLargeint, qlonglong(1) << 40, T::ftLargeint, QVariant(qlonglong(1) << 40)},
        {T::ftSmallint, 3.0, T::ftLargeint, QVariant(qlonglong(3))},
        {T::ftFloat, "1013.25", T::ftFloat, QVariant(1013.25)},
        {T::ftCurrency, 2.5, T::ftCurrency, QVariant(2.5)},
        {T::ftBoolean, 1, T::ftBoolean, QVariant(true)},
        {T::ftBoolean, "false", T::ftBoolean, QVariant(false)},
        {T::ftDate, QVariant(QMetaType(QMetaType::QString)), T::ftDate, QVariant()}, // null
        {T::ftDate, "gestern", T::ftDate, std::nullopt},
        {T::ftTime, " ", T::ftTime, QVariant()},
        {T::ftInteger, "zwölf", T::ftLargeint, std::nullopt},
        {T::ftSmallint, 2.5, T::ftLargeint, std::nullopt},
        {T::ftBoolean, 7, T::ftBoolean, std::nullopt},
        {T::ftWideString, "Ergebnis", T::ftWideString, QVariant("Ergebnis")},
        {T::ftBlob, QByteArray("x"), T::ftWideString, QVariant(QByteArray("x"))},
        {T::ftUnknown, 4.5, T::ftUnknown, QVariant(4.5)},
    };
    for (const Case& c : cases) {
        const std::string what = QString("%1 %2").arg(int(c.field)).arg(c.stored.toString()).toStdString();
        EXPECT_EQ(MeasuredDataExport::listColumnType(c.field), c.column) << what;
        const std::optional<QVariant> got = MeasuredDataExport::listColumnValue(c.column, c.stored);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << what;
        if (got) {
            EXPECT_EQ(got->typeId(), c.want->typeId()) << what;
            EXPECT_EQ(*got, *c.want) << what;
        }
    }
}

// The SQL script runs in sqlite3 against a table of the same name: text quoted, numbers plain, null as NULL.
TEST_F(ExportFormatsTest, SqlScriptRunsInSqlite) {
    const QString db = dir.filePath("ziel.s3db");
    dbtest::sqlite3(db, "CREATE TABLE Werte (Tag, Name, Wert, Anzahl, Aktiv)");
    dbtest::sqlite3(db, ".read '" + written(Kind::Sql) + "'");
    EXPECT_EQ(dbtest::sqlite3(db, "SELECT quote(Tag), quote(Name), quote(Wert), quote(Anzahl), quote(Aktiv) "
                                  "FROM Werte ORDER BY rowid"),
              "'01/03/2024'|'Müller; \"A\"'|1234.5|7|'ja'\n"
              "NULL|'Zoë (x)\\'|-0.25|NULL|'nein'");
}

// The text formats, byte for byte where they are plain, parsed where they encode.
TEST_F(ExportFormatsTest, PlainTextFormatsAreExact) {
    const auto text = [&](Kind kind) { return QString::fromUtf8(dbtest::fileBytes(written(kind))); };
    EXPECT_EQ(text(Kind::Sylk),
              "ID;PMX9\r\n"
              "C;Y1;X1;K\"Tag\"\r\nC;Y1;X2;K\"Name\"\r\nC;Y1;X3;K\"Wert\"\r\nC;Y1;X4;K\"Anzahl\"\r\n"
              "C;Y1;X5;K\"Aktiv\"\r\n"
              "C;Y2;X1;K\"01/03/2024\"\r\nC;Y2;X2;K\"Müller;; 'A'\"\r\nC;Y2;X3;K1234.5\r\nC;Y2;X4;K7\r\n"
              "C;Y2;X5;K\"ja\"\r\n"
              "C;Y3;X2;K\"Zoë (x)\\\"\r\nC;Y3;X3;K-0.25\r\nC;Y3;X5;K\"nein\"\r\n"
              "E\r\n");
    // A text ends at a double quote: those of the texts become apostrophes, which the export says.
    QString error, changes;
    ASSERT_TRUE(
        MeasuredDataExport::write(table, spec(Kind::Sylk), dir.filePath("b.slk"), {}, &error, &changes));
    EXPECT_EQ(changes, "Doppelte Anführungszeichen, die dieses Format in Texten nicht fasst, wurden als "
                       "Apostrophe geschrieben: Zeile 1, Spalte \"Name\".");
    EXPECT_EQ(text(Kind::Dif),
              "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,5\r\n\"\"\r\nTUPLES\r\n0,3\r\n\"\"\r\nDATA\r\n0,0\r\n"
              "\"\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"Tag\"\r\n1,0\r\n\"Name\"\r\n1,0\r\n\"Wert\"\r\n1,0\r\n"
              "\"Anzahl\"\r\n1,0\r\n\"Aktiv\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"01/03/2024\"\r\n1,0\r\n\"Müller; \"\"A\"\"\"\r\n0,1234.5\r\nV\r\n"
              "0,7\r\nV\r\n1,0\r\n\"ja\"\r\n"
              "-1,0\r\nBOT\r\n1,0\r\n\"\"\r\n1,0\r\n\"Zoë (x)\\\"\r\n0,-0.25\r\nV\r\n1,0\r\n\"\"\r\n"
              "1,0\r\n\"nein\"\r\n"
              "-1,0\r\nEOD\r\n");
    // The clipboard: tab-separated lines as spreadsheets paste them, whatever separators the file formats
    // use.
    ExportSpecification clip = spec(Kind::Clipboard);
    clip.fieldSeparator = ";";
    EXPECT_EQ(MeasuredDataExport::clipboardText(table, clip).value_or("<failed>"),
              "Tag\tName\tWert\tAnzahl\tAktiv\n"
              "01/03/2024\tMüller; \"A\"\t1234,5\t7\tja\n"
              "\tZoë (x)\\\t-0,25\t\tnein\n");
    EXPECT_FALSE(MeasuredDataExport::write(table, clip, dir.filePath("clip.txt"), {}, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("clip.txt")));
}

// Separated text without quotes and the clipboard write every value as it is; a value or caption holding the
// field separator or a character of the record separator is named, since a reader splits it there. CSV quotes
// such values and says nothing.
TEST_F(ExportFormatsTest, SeparatedTextSaysWhereReadersSplit) {
    MemTable t{"Trenner"};
    t.addField("Name;Vorname", TFieldType::ftString, 40);
    t.addField("Notiz", TFieldType::ftString, 40);
    t.open();
    t.appendRecord({"Müller; Anna", "a\tb"});
    t.appendRecord({"Zoë", "eins|zwei"});
    t.appendRecord({"Kim", "Zeile\nzwei"});
    const QString said = "Texte, die das Feld- oder Datensatztrennzeichen enthalten, wurden unverändert "
                         "geschrieben; wer die Datei liest, trennt sie dort: ";
    struct Case {
        Kind kind;
        QString fieldSeparator, recordSeparator;
        QByteArray bytes;
        QString changes;
    };
    const Case cases[] = {
        {Kind::Text, ";", "\r\n",
         "Name;Vorname;Notiz\r\nMüller; Anna;a\tb\r\nZoë;eins|zwei\r\nKim;Zeile\nzwei\r\n",
         said + "Überschrift der Spalte \"Name;Vorname\"; Zeile 1, Spalte \"Name;Vorname\"; Zeile 3, Spalte "
                "\"Notiz\"."},
        {Kind::Text, "\t", "|", "Name;Vorname\tNotiz|Müller; Anna\ta\tb|Zoë\teins|zwei|Kim\tZeile\nzwei|",
         said + "Zeile 1, Spalte \"Notiz\"; Zeile 2, Spalte \"Notiz\"."},
        {Kind::Csv, ";", "\r\n",
         "\"Name;Vorname\";Notiz\r\n\"Müller; Anna\";a\tb\r\nZoë;eins|zwei\r\nKim;\"Zeile\nzwei\"\r\n", ""}};
    for (const Case& c : cases) {
        ExportSpecification s;
        s.kind = c.kind;
        s.fieldSeparator = c.fieldSeparator;
        s.recordSeparator = c.recordSeparator;
        const QString file = dir.filePath("trenner.txt");
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, file, {}, &error, &changes)) << error.toStdString();
        QByteArray bytes = dbtest::fileBytes(file);
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        EXPECT_EQ(bytes, c.bytes) << c.fieldSeparator.toStdString();
        EXPECT_EQ(changes, c.changes) << c.fieldSeparator.toStdString();
    }
    // The clipboard's tabs and line breaks, whatever the file kinds' separators.
    ExportSpecification clip;
    clip.kind = Kind::Clipboard;
    clip.fieldSeparator = ";";
    QString changes;
    EXPECT_EQ(MeasuredDataExport::clipboardText(t, clip, {}, nullptr, &changes).value_or("<failed>"),
              "Name;Vorname\tNotiz\nMüller; Anna\ta\tb\nZoë\teins|zwei\nKim\tZeile\nzwei\n");
    EXPECT_EQ(changes, said + "Zeile 1, Spalte \"Notiz\"; Zeile 3, Spalte \"Notiz\".");
}

// LDIF: one entry a row, null values left out, values that are not safe strings in base64.
TEST_F(ExportFormatsTest, LdifEntriesDecode) {
    const QList<QByteArray> lines = dbtest::fileBytes(written(Kind::Ldif)).split('\n');
    QList<QMap<QByteArray, QString>> entries;
    for (const QByteArray& line : lines) {
        if (line.startsWith("dn: "))
            entries.append(QMap<QByteArray, QString>());
        if (entries.isEmpty() || line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        ASSERT_GT(colon, 0) << line.toStdString();
        entries.last()[line.left(colon)] =
            line.mid(colon + 1).startsWith(':')
                ? QString::fromUtf8(QByteArray::fromBase64(line.mid(colon + 3)))
                : QString::fromUtf8(line.mid(colon + 2));
    }
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].value("dn"), "cn=1,ou=Werte");
    EXPECT_EQ(entries[0].value("Name"), "Müller; \"A\"");
    EXPECT_EQ(entries[0].value("Wert"), "1234,5");
    EXPECT_EQ(entries[0].value("Tag"), "01/03/2024");
    EXPECT_EQ(entries[1].value("Name"), "Zoë (x)\\");
    EXPECT_FALSE(entries[1].contains("Tag"));
    EXPECT_FALSE(entries[1].contains("Anzahl"));
    EXPECT_EQ(entries[1].value("Aktiv"), "nein");
}

// RTF: a table row per record with escaped text; PDF: the rows as lines, read back by pdftotext.
TEST_F(ExportFormatsTest, RtfAndPdfHoldTheRows) {
    const QByteArray rtf = dbtest::fileBytes(written(Kind::Rtf));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_EQ(rtf.count("\\row"), 3);
    EXPECT_EQ(rtf.count("\\cell\n"), 15);
    EXPECT_TRUE(rtf.contains("\\intbl M\\u252?ller; \"A\"\\cell")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\intbl Zo\\u235? (x)\\\\\\cell")) << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith("}\n"));
    // A tab stays a tab.
    MemTable tabs{"Tabs"};
    tabs.addField("T", TFieldType::ftString, 10);
    tabs.open();
    tabs.appendRecord({"a\tb"});
    ExportSpecification s;
    s.kind = Kind::Rtf;
    ASSERT_TRUE(MeasuredDataExport::write(tabs, s, dir.filePath("tabs.rtf")));
    EXPECT_TRUE(dbtest::fileBytes(dir.filePath("tabs.rtf")).contains("\\intbl a\\tab b\\cell"));

    const QStringList pdf = run("pdftotext", {"-layout", written(Kind::Pdf), "-"}).split('\n');
    ASSERT_EQ(pdf.size(), 3) << pdf.join('\n').toStdString();
    EXPECT_EQ(pdf[0].simplified(), "Tag Name Wert Anzahl Aktiv");
    EXPECT_EQ(pdf[1].simplified(), "01/03/2024 Müller; \"A\" 1234,5 7 ja");
    EXPECT_EQ(pdf[2].simplified(), "Zoë (x)\\ -0,25 nein");
}

// The character sets of the text formats: Windows-1252 without mark, UTF-16 with its mark, UTF-8 with a mark
// for text and CSV only; the HTML and XML files say which.
TEST_F(ExportFormatsTest, CharacterSets) {
    ExportSpecification s = spec(Kind::Csv);
    s.columns = {"Name"};
    s.captions = false;
    s.encoding = "Windows-1252";
    EXPECT_EQ(dbtest::fileBytes(written("csv", s)), "\"M\xFCller; \"\"A\"\"\"\r\nZo\xEB (x)\\\r\n");
    s.encoding = "UTF-16";
    const QByteArray utf16 = dbtest::fileBytes(written("csv", s));
    EXPECT_TRUE(utf16.startsWith("\xFF\xFE"));
    EXPECT_EQ(QStringDecoder(QStringDecoder::Utf16LE).decode(utf16.mid(2)),
              QString::fromUtf8("\"M\xC3\xBCller; \"\"A\"\"\"\r\nZo\xC3\xAB (x)\\\r\n"));
    s.kind = Kind::Xml;
    s.encoding = "Windows-1252";
    const QByteArray xml = dbtest::fileBytes(written("xml", s));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<Name>Zo\xEB (x)\\</Name>")) << xml.toStdString();
    s.kind = Kind::Html;
    const QByteArray html = dbtest::fileBytes(written("html", s));
    EXPECT_TRUE(html.contains("<meta charset=\"Windows-1252\">"));
    EXPECT_TRUE(html.contains("<td>M\xFCller; &quot;A&quot;</td>")) << html.toStdString();
    s.kind = Kind::Sql;
    EXPECT_TRUE(dbtest::fileBytes(written("sql", s)).contains("('M\xFCller; \"A\"')"));
    // A character Windows-1252 lacks is written as "?", which the export says; UTF-8 keeps it.
    MemTable t{"Zeichen"};
    t.addField("Name", TFieldType::ftString, 20);
    t.open();
    t.appendRecord({QString::fromUtf8("\xE6\xBC\xA2")});
    s.kind = Kind::Csv;
    for (const QString& encoding : {QStringLiteral("Windows-1252"), QStringLiteral("UTF-8")}) {
        s.encoding = encoding;
        QString error, changes;
        ASSERT_TRUE(MeasuredDataExport::write(t, s, dir.filePath("zeichen.csv"), {}, &error, &changes));
        EXPECT_EQ(changes, encoding == "UTF-8"
                               ? QString()
                               : "Zeichen, die der Zeichensatz dieses Formats nicht kennt, wurden "
                                 "als \"?\" geschrieben: Zeile 1, Spalte \"Name\".");
    }
}

// A cancelled export of any kind leaves the old file as it was and nothing beside it.
TEST_F(ExportFormatsTest, CancelKeepsTheOldFile) {
    for (const Kind kind :
         {Kind::Text, Kind::Xlsx, Kind::Ods, Kind::Dbf, Kind::Sql, Kind::Rtf, Kind::Pdf, Kind::Sylk,
          Kind::Dif, Kind::Ldif, Kind::Sav, Kind::Docx, Kind::Xls, Kind::Wks, Kind::Quattro}) {
        const QString file = dir.filePath("alt." + ExportSpecification::suffix(kind));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        QString error;
        EXPECT_FALSE(MeasuredDataExport::write(
            table, spec(kind), file, [](int, int) { return false; }, &error))
            << ExportSpecification::kindName(kind).toStdString();
        EXPECT_EQ(error, "Datenexport wurde vom Benutzer abgebrochen.");
        EXPECT_EQ(dbtest::fileBytes(file), "alt") << ExportSpecification::kindName(kind).toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
        QFile::remove(file);
    }
}

// The zip writer of the OpenDocument and Word files says why it fails: here the format's limit of 65 535
// entries, beyond which a zip without its 64-bit extension cannot count.
TEST(ZipWriter, SaysWhyItFails) {
    ZipParts::MemoryZip zip;
    for (int i = 0; i < 0xFFFF; ++i)
        ASSERT_TRUE(zip.add(QByteArray::number(i).constData(), {}, true)) << i;
    EXPECT_FALSE(zip.add("one-too-many", "x", false));
    EXPECT_EQ(zip.error(), QString::fromUtf8("Die Datei ist f\u00fcr das Zip-Format zu gro\u00df."));
    EXPECT_TRUE(zip.finish());
    EXPECT_EQ(zip.error(), QString());
}

// Every kind written to a file (all but the clipboard).
const Kind fileKinds[] = {Kind::Text, Kind::Csv, Kind::Html, Kind::Xml, Kind::Xlsx, Kind::Ods,
                          Kind::Sql,  Kind::Rtf, Kind::Pdf,  Kind::Dbf, Kind::Sylk, Kind::Dif,
                          Kind::Ldif, Kind::Sav, Kind::Docx, Kind::Xls, Kind::Wks,  Kind::Quattro};

// An export over a file only its owner may read keeps it so, in every kind; a new file is readable by all.
TEST_F(ExportFormatsTest, ExportOverAFileKeepsItsPermissions) {
    for (const Kind kind : fileKinds) {
        const std::string name = ExportSpecification::kindName(kind).toStdString();
        const QString file = dir.filePath("alt." + ExportSpecification::suffix(kind));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("alt");
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        QString error;
        EXPECT_TRUE(MeasuredDataExport::write(table, spec(kind), file, {}, &error))
            << name << error.toStdString();
        EXPECT_NE(dbtest::fileBytes(file), "alt") << name;
        EXPECT_EQ(dbtest::fileMode(file), 0600) << name;
        QFile::remove(file);
        const mode_t mask = ::umask(022);
        EXPECT_TRUE(MeasuredDataExport::write(table, spec(kind), file, {}, &error))
            << name << error.toStdString();
        ::umask(mask);
        EXPECT_EQ(dbtest::fileMode(file), 0644) << name;
        QFile::remove(file);
    }
}

// A full disk fails the export of every kind with the system's reason, names the file and leaves the old
// file as it was (with its permissions), nothing beside it. In a child process: a small tmpfs of its own
// where one can be mounted (the disk is full), else a file size limit (the file may not grow).
TEST_F(ExportFormatsTest, FullDiskFailsAndKeepsTheOldFile) {
    for (int i = 0; i < 3000; ++i)
        table.appendRecord(
            {QString("Zeile %1 mit einem l\u00e4ngeren Text, damit die Datei w\u00e4chst").arg(i), i * 0.5, i,
             QDate(2024, 3, 1).addDays(i % 300), i % 2 == 0});
    for (const Kind kind : fileKinds) {
        const std::string name = ExportSpecification::kindName(kind).toStdString();
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            QString folder = dir.path();
            QString reason;
            if (::unshare(CLONE_NEWNS) == 0 &&
                ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=32k") == 0) {
                reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
            } else {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{2 << 10, 2 << 10};
                setrlimit(RLIMIT_FSIZE, &limit);
                reason = QString::fromLocal8Bit(std::strerror(EFBIG));
            }
            const QString file = folder + "/alt." + ExportSpecification::suffix(kind);
            QString problems;
            {
                QFile f(file);
                if (!f.open(QIODevice::WriteOnly) || f.write("alt") != 3)
                    problems += "no old file\n";
            }
            ::chmod(QFile::encodeName(file).constData(), 0600);
            QString error;
            if (MeasuredDataExport::write(table, spec(kind), file, {}, &error))
                problems += "written\n";
            if (error != file + ": " + reason)
                problems += "error: " + error + "\n";
            if (dbtest::fileBytes(file) != "alt" || dbtest::fileMode(file) != 0600)
                problems += "old file changed\n";
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            if (left.size() != 1)
                problems += "beside it: " + left.join(' ') + "\n";
            const QByteArray text = problems.toUtf8();
            [[maybe_unused]] const ssize_t n = ::write(report[1], text.constData(), std::size_t(text.size()));
            _exit(0);
        }
        ::close(report[1]);
        QByteArray problems;
        char buffer[1024];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
            problems.append(buffer, n);
        ::close(report[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        EXPECT_EQ(problems.toStdString(), "") << name;
        QFile::remove(dir.filePath("alt." + ExportSpecification::suffix(kind)));
    }
}

// Every kind and character set survives saving and loading a specification.
TEST_F(ExportFormatsTest, SpecificationKeepsKindAndCharacterSet) {
    for (int k = int(Kind::Text); k <= int(Kind::Quattro); ++k) {
        ExportSpecification s = spec(Kind(k));
        s.encoding = k % 2 ? "Windows-1252" : "UTF-16";
        s.fieldSeparator = "|";
        s.recordSeparator = "\n";
        const QString file = dir.filePath("Vorgabe.EXP-Test");
        ASSERT_TRUE(s.save(file));
        const std::optional<ExportSpecification> back = ExportSpecification::load(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(int(back->kind), k);
        EXPECT_EQ(back->encoding, s.encoding);
        EXPECT_EQ(back->columns, s.columns);
        EXPECT_EQ(back->fieldSeparator, "|");
        EXPECT_EQ(back->recordSeparator, "\n");
        EXPECT_EQ(back->trueText, "ja");
    }
}

} // namespace
