// The address import reads every way its formats store a text, through the real reader program: blanks,
// tabs and line breaks in the elements and escapes of the zipped formats, XML's and dBase's rules for blanks,
// the program's exports as LibreOffice shows them and saved again by it; zipped sources are read as they
// unpack, bounded by the cells they make, so that a long list fits and a bomb is refused.
#include "AddressImport.h"
#include "AddressSources.h"
#include "AppFolders.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "SourceProcess.h"
#include "ZipParts.h"

#include "tests/ProviderFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>

namespace {

using dbtest::sqlite3;

class AddressSourceTexts : public dbtest::ProviderFixture {
protected:
    QString dbFile() const { return root.settings() + "/MX9.s3db"; }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = root.root() + "/" + name;
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return file;
    }
    // A zip of the parts, deflated.
    QString zipped(const QString& name, const QList<std::pair<const char*, QByteArray>>& parts) {
        ZipParts::MemoryZip zip;
        for (const auto& [part, bytes] : parts)
            EXPECT_TRUE(zip.add(part, bytes, false)) << zip.error().toStdString();
        EXPECT_TRUE(zip.finish());
        return write(name, zip.bytes);
    }
    QList<QStringList> records(const QString& file, qsizetype maxRecords = -1) {
        ImportSpecification s;
        s.mapping = {{0, "Name"}};
        QString error;
        const auto read = AddressImport::readSource(file, s, &error, maxRecords);
        EXPECT_TRUE(read.has_value()) << file.toStdString() << ": " << error.toStdString();
        return read.value_or(QList<QStringList>());
    }
    QString refusal(const QString& file) {
        ImportSpecification s;
        s.mapping = {{0, "Name"}};
        QString error;
        EXPECT_FALSE(AddressImport::readSource(file, s, &error).has_value()) << file.toStdString();
        return error;
    }
};

const QByteArray OdsHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><office:body><office:spreadsheet>"
                           "<table:table table:name=\"A\">";
const QByteArray OdsTail = "</table:table></office:spreadsheet></office:body></office:document-content>";

// A row of one text cell of this content, or of this cell where the content is a whole cell.
QByteArray odsRow(const QByteArray& cellContent) {
    if (cellContent.startsWith("<table:table-cell"))
        return "<table:table-row>" + cellContent + "</table:table-row>";
    return "<table:table-row><table:table-cell office:value-type=\"string\">" + cellContent +
           "</table:table-cell></table:table-row>";
}

// A dBase table of one text field of 40 bytes, with its language driver byte and the texts' bytes as given.
QByteArray dbfTable(quint8 languageDriver, const QByteArray& fieldName, const QList<QByteArray>& texts) {
    constexpr int Width = 40;
    QByteArray dbf(32, '\0');
    dbf[0] = 0x03;
    const auto le = [&dbf](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            dbf[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    le(4, quint32(texts.size()), 4);
    le(8, 32 + 32 + 1, 2);
    le(10, 1 + Width, 2);
    dbf[29] = char(languageDriver);
    QByteArray field(32, '\0');
    field.replace(0, fieldName.size(), fieldName);
    field[11] = 'C';
    field[16] = char(Width);
    dbf += field + "\r";
    for (const QByteArray& t : texts)
        dbf += " " + t.leftJustified(Width, ' ', true);
    return dbf + "\x1A";
}

const QByteArray DocxHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body><w:tbl>";
const QByteArray DocxTail = "</w:tbl><w:p/></w:body></w:document>";

// Each reader's ways of storing a text, one row of its table per way: what the file holds, what the import
// reads.
TEST_P(AddressSourceTexts, EachReaderReadsEveryWayItsFormatStoresText) {
    struct Case {
        QByteArray stored;
        QString read;
    };
    // OpenDocument: runs of blanks, tabs and line breaks in elements of their own, paragraphs, spans, links
    // and fields as their text; a soft page break is no character; a cell's annotation, a drawing in it are
    // no part of its text; blanks written as characters stay as written.
    const QList<Case> ods = {
        {"<text:p><text:s text:c=\"2\"/>vorn</text:p>", "  vorn"},
        {"<text:p>hinten <text:s/></text:p>", "hinten  "},
        {"<text:p>Müller <text:s/>GmbH</text:p>", "Müller  GmbH"},
        {"<text:p>Zeile1<text:line-break/>Zeile2</text:p>", "Zeile1\nZeile2"},
        {"<text:p>a<text:tab/>b</text:p>", "a\tb"},
        {"<text:p>Absatz1</text:p><text:p>Absatz2</text:p>", "Absatz1\nAbsatz2"},
        {"<text:p/><text:p>zweiter</text:p>", "\nzweiter"},
        {"<text:p>ge<text:soft-page-break/>teilt</text:p>", "geteilt"},
        {"<text:p><text:span text:style-name=\"T1\">fett<text:s text:c=\"3\"/></text:span>und "
         "<text:a xlink:href=\"https://example.org\">Link</text:a></text:p>",
         "fett   und Link"},
        {"<office:annotation><text:p>Notiz</text:p></"
         "office:annotation><text:p>Wert<draw:frame><draw:text-box>"
         "<text:p>Bild</text:p></draw:text-box></draw:frame></text:p>",
         "Wert"},
        {"<text:p>  so\tgeschrieben  </text:p>", "  so\tgeschrieben  "},
        // A text cell's exact text in office:string-value, where given, in place of its paragraphs (the
        // program writes it for a text with a tab, which the spreadsheet program drops from paragraphs); a
        // number's is no text.
        {"<table:table-cell office:value-type=\"string\" office:string-value=\"a&#9;b&#10;c\"><text:p>a"
         "<text:tab/>b</text:p><text:p>c</text:p></table:table-cell>",
         "a\tb\nc"},
        {"<table:table-cell office:value-type=\"string\" office:string-value=\"  x  \"><text:p>y</text:p>"
         "</table:table-cell>",
         "  x  "},
        {"<table:table-cell office:value-type=\"float\" office:value=\"2.5\" office:string-value=\"x\">"
         "<text:p>2.5</text:p></table:table-cell>",
         "2,5"},
    };
    // Excel: shared strings of runs (without phonetic hints), inline strings, blanks kept, the format's
    // escapes of characters ("_xHHHH_", "_x005F_" for "_"), a formula's text result.
    const QList<Case> xlsxShared = {
        {"<si><t xml:space=\"preserve\">  vorn</t></si>", "  vorn"},
        {"<si><r><t>Mül</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ler  GmbH</t></r></si>",
         "Müller  GmbH"},
        {"<si><t>Zeile1\nZeile2</t></si>", "Zeile1\nZeile2"},
        {"<si><t>a_x0009_b</t></si>", "a\tb"},
        {"<si><t>_x005F_x0041_ und _x00e4_</t></si>", "_x0041_ und ä"},
        {"<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></si>", "漢字"},
    };
    const QList<Case> xlsxCells = {
        {"t=\"inlineStr\"><is><r><t xml:space=\"preserve\">hinten  </t></r><r><t>!</t></r></is>",
         "hinten  !"},
        {"t=\"str\"><f>\"A\"&amp;\"B\"</f><v>_x0041_B</v>", "AB"},
    };
    // Word: runs whose blanks at either end count only under xml:space="preserve", tabs, line and page
    // breaks, paragraphs; deleted text and field instructions are no part of the cell, a field's result is.
    const QList<Case> docx = {
        {"<w:p><w:r><w:t xml:space=\"preserve\">  vorn</w:t></w:r></w:p>", "  vorn"},
        {"<w:p><w:r><w:t xml:space=\"preserve\">Müller  GmbH </w:t><w:t>  ohne  </w:t></w:r></w:p>",
         "Müller  GmbH ohne"},
        {"<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>", "a\tb"},
        {"<w:p><w:r><w:t>Zeile1</w:t><w:br/><w:t>Zeile2</w:t><w:cr/><w:t>Zeile3</w:t><w:br w:type=\"page\"/>"
         "<w:t>Seite2</w:t></w:r></w:p>",
         "Zeile1\nZeile2\nZeile3\fSeite2"},
        {"<w:p/><w:p><w:r><w:t>zweiter</w:t></w:r></w:p>", "\nzweiter"},
        {"<w:p><w:r><w:t>bleibt</w:t></w:r><w:del><w:r><w:delText>weg</w:delText><w:tab/></w:r></w:del>"
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r>"
         "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         "bleibt7"},
        {"<w:p><w:r><w:t>Bindestrich</w:t><w:noBreakHyphen/><w:t>frei</w:t><w:softHyphen/></w:r></w:p>",
         "Bindestrich\u2011frei\u00AD"},
    };

    QByteArray content = OdsHead;
    for (const Case& c : ods)
        content += odsRow(c.stored);
    QList<QStringList> want;
    for (const Case& c : ods)
        want << QStringList{c.read};
    EXPECT_EQ(records(zipped("texte.ods", {{"content.xml", content + OdsTail}})), want);

    QByteArray shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    want.clear();
    for (qsizetype i = 0; i < xlsxShared.size(); ++i) {
        shared += xlsxShared[i].stored;
        sheet += QByteArray("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>")
                     .replace("%1", QByteArray::number(i + 1))
                     .replace("%2", QByteArray::number(i));
        want << QStringList{xlsxShared[i].read};
    }
    for (qsizetype i = 0; i < xlsxCells.size(); ++i) {
        const QByteArray row = QByteArray::number(xlsxShared.size() + i + 1);
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\" " + xlsxCells[i].stored + "</c></row>";
        want << QStringList{xlsxCells[i].read};
    }
    EXPECT_EQ(records(zipped(
                  "texte.xlsx",
                  {{"xl/workbook.xml",
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                    "<sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"http://schemas."
                    "openxmlformats.org/officeDocument/2006/relationships/worksheet\"/></Relationships>"},
                   {"xl/sharedStrings.xml", shared + "</sst>"},
                   {"xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>"}})),
              want);

    content = DocxHead;
    want.clear();
    for (const Case& c : docx) {
        content += "<w:tr><w:tc>" + c.stored + "</w:tc></w:tr>";
        want << QStringList{c.read};
    }
    EXPECT_EQ(records(zipped("texte.docx", {{"[Content_Types].xml", "<Types/>"},
                                            {"word/document.xml", content + DocxTail}})),
              want);

    // XML: every character of a field's content is data (line breaks as the parser normalises them, written
    // as references they stay); the blanks between a field's child elements are indentation.
    EXPECT_EQ(records(write("texte.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Adressen>\n"
                                         "  <Adresse>\n    <Name>  vorn</Name>\n    <Ort>hinten  </Ort>\n"
                                         "  </Adresse>\n  <Adresse>\n    <Name>Zeile1\r\nZeile2</Name>\n"
                                         "    <Ort>a&#9;b&#13;</Ort>\n  </Adresse>\n  <Adresse>\n"
                                         "    <Name>  </Name>\n    <Ort><![CDATA[ x ]]></Ort>\n  </Adresse>\n"
                                         "  <Adresse>\n    <Name>\n      <Vorname>Anna</Vorname>\n"
                                         "    </Name>\n  </Adresse>\n</Adressen>\n")),
              QList<QStringList>({{"Name", "Ort"},
                                  {"  vorn", "hinten  "},
                                  {"Zeile1\nZeile2", "a\tb\r"},
                                  {"  ", " x "},
                                  {"Anna"}}));

    // dBase: a text field is padded with blanks at its end; blanks at its start are data.
    EXPECT_EQ(
        records(write("texte.dbf", dbfTable(0, "NAME", {"  vorn", "hinten  ", "M\xFCller  GmbH", " "}))),
        QList<QStringList>({{"NAME"}, {"  vorn"}, {"hinten"}, {"Müller  GmbH"}, {""}}));
}

// dBase texts and field names are read in the table's own code page: the one its ".cpg" names, in the
// spellings writers use, else the one its language driver stands for. A ".cpg" naming one the program cannot
// decode refuses the table, nothing imported. (The tables' bytes are python's encodings of the texts.)
TEST_P(AddressSourceTexts, DbaseTablesAreReadInTheirOwnCodePage) {
    const QString polish = "Łódź Dvořák Świętochłowice";
    const QByteArray polish1250 = "\xA3\xF3"
                                  "d\x9F Dvo\xF8\xE1k \x8Cwi\xEAtoch\xB3owice";
    const QString moscow = "Москва Щукино ёЁ";
    const QByteArray moscow1251 = "\xCC\xEE\xF1\xEA\xE2\xE0 \xD9\xF3\xEA\xE8\xED\xEE \xB8\xA8";
    const QString hello = "Привет Ёлка №";
    const QByteArray hello866 = "\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xAB\xAA\xA0 \xFC";
    const QString mixed = "Łódź Москва 漢字 😀";
    struct Case {
        const char* cpg; // nullptr: no ".cpg" beside the table
        quint8 driver;
        QByteArray name, text;
        QString readName, read;
    };
    const Case cases[] = {
        {"1250", 0, "NAME", polish1250, "NAME", polish},
        {"ANSI 1250", 0x57, "NAME", polish1250, "NAME", polish},
        {"\xEF\xBB\xBFISO 8859-2\r\n", 0, "NAME",
         "\xA3\xF3"
         "d\xBC",
         "NAME", "Łódź"},
        {"88592", 0, "NAME",
         "\xA3\xF3"
         "d\xBC",
         "NAME", "Łódź"},
        {"CP1251", 0, "\xC3\xCE\xD0\xCE\xC4", moscow1251, "ГОРОД", moscow},
        {"windows-1251", 0, "NAME", moscow1251, "NAME", moscow},
        {"LDID/201", 0, "NAME", moscow1251, "NAME", moscow},
        {"866", 0, "NAME", hello866, "NAME", hello},
        {"OEM 866", 0x57, "NAME", hello866, "NAME", hello},
        {"UTF-8", 0xC9, "NAME", mixed.toUtf8(), "NAME", mixed},
        {"KOI8-R", 0, "NAME", "\xED\xCF\xD3\xCB\xD7\xC1", "NAME", "Москва"},
        // No .cpg, or an empty one: the language driver.
        {nullptr, 0xC8, "NAME", polish1250, "NAME", polish},
        {"", 0xC8, "NAME", polish1250, "NAME", polish},
        {nullptr, 0xC9, "NAME", moscow1251, "NAME", moscow},
        {nullptr, 0x65, "NAME", hello866, "NAME", hello},
        {nullptr, 0x64, "NAME", "\x9D\xA5\x86", "NAME", "Łąć"},
        {nullptr, 0x01, "NAME", "M\x81ller \x9B", "NAME", "Müller ¢"},
        {nullptr, 0x02, "NAME", "M\x81ller \x9B", "NAME", "Müller ø"},
        {nullptr, 0x57, "NAME", "\x80 \x8C", "NAME", "€ Œ"},
        {nullptr, 0xCB, "NAME", "\xCA\xFE\xF3\xF4\xE1\xF2", "NAME", "Κώστας"},
        {nullptr, 0xCA, "NAME", "\xDDstanbul \xF0\xFE", "NAME", "İstanbul ğş"},
        // Neither said: UTF-8 where the texts are valid UTF-8, else Windows-1252.
        {nullptr, 0, "NAME", mixed.toUtf8(), "NAME", mixed},
        {nullptr, 0, "NAME", "M\xFCller", "NAME", "Müller"},
    };
    QDir folder(root.root());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cpg ? c.cpg : "(no .cpg)") + " / driver " + std::to_string(c.driver));
        // The table's name in capitals and its .cpg's in small letters, as they come from other systems.
        const QString table = write("KUNDEN.DBF", dbfTable(c.driver, c.name, {c.text}));
        folder.remove("kunden.cpg");
        if (c.cpg)
            write("kunden.cpg", c.cpg);
        EXPECT_EQ(records(table), (QList<QStringList>{{c.readName}, {c.read}}));
    }

    // A code page the program cannot decode, or one that does not keep ASCII as it is: refused with the
    // table's and the .cpg's names, in German and in English, and nothing imported.
    const QString table = write("KUNDEN.DBF", dbfTable(0xC8, "NAME", {polish1250}));
    folder.remove("kunden.cpg");
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    const QString englishFile = AppFolders::programFile(QStringLiteral("translations/database_texts_en.qm"));
    QTranslator english;
    ASSERT_TRUE(english.load(englishFile));
    for (const char* unknown : {"EBCDIC-XYZ", "UTF-16", "OEM", "LDID/255", "12345"}) {
        write("kunden.cpg", unknown);
        for (const bool inEnglish : {false, true}) {
            if (inEnglish) {
                QCoreApplication::installTranslator(&english);
                SourceProcess::setTranslationFiles({englishFile});
            }
            const AddressImport::Result refused = AddressImport::run(*dm, s, table);
            EXPECT_FALSE(refused.ok) << unknown;
            const QString said =
                inEnglish ? table + " cannot be read: the file kunden.cpg beside it names the code page \"" +
                                unknown + "\", which the program does not know."
                          : table +
                                " kann nicht gelesen werden: Die Datei kunden.cpg daneben nennt die Codepage "
                                "\"" +
                                unknown + "\", die das Programm nicht kennt.";
            EXPECT_TRUE(refused.message.contains(said)) << refused.message.toStdString();
            QCoreApplication::removeTranslator(&english);
            SourceProcess::setTranslationFiles({});
        }
    }
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), "0");
    // The same table with a code page it names imports.
    write("kunden.cpg", "1250");
    const AddressImport::Result r = AddressImport::run(*dm, s, table);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name FROM Addresses"), polish);
}

// The program's exports of a list show in LibreOffice as the list held them (Calc for the spreadsheets,
// Writer for the documents): blanks at a text's ends and in a row, line breaks (LF and CR LF alike, one line
// break each) and tabs. The import brings each file back, as exported (the Excel files keep a CR LF as it
// is) and as LibreOffice saved it again; LibreOffice reads the files as the writers make them now. dBase
// cannot tell blanks at a text's end from its padding.
TEST_P(AddressSourceTexts, OwnFilesComeBackAsTheyLeftAlsoAfterLibreOfficeSavedThem) {
    using Kind = ExportSpecification::Kind;
    const QStringList list = {"  vorn",           "hinten  ", "Müller  GmbH", "Zeile1\nZeile2",
                              "Zeile1\r\nZeile2", "a\tb",     "x  \t  y",     "\tZeile1\n  Zeile2\t",
                              "\nzweite Zeile",   "Ende\n\n", "Ünïcödé 😀"};
    QList<QStringList> want{{"Name"}}, exact{{"Name"}};
    for (QString v : list) {
        exact << QStringList{v};
        want << QStringList{v.replace("\r\n", "\n")};
    }
    const auto exported = [&](Kind kind) {
        MemTable t("Adressen");
        t.addField("Name", TFieldType::ftString, 50);
        t.open();
        for (const QString& v : list)
            t.appendRecord({v});
        ExportSpecification spec;
        spec.kind = kind;
        const QString file = root.root() + "/eigen." + ExportSpecification::suffix(kind);
        QString error;
        EXPECT_TRUE(MeasuredDataExport::write(t, spec, file, {}, &error)) << error.toStdString();
        return file;
    };
    const struct {
        Kind kind;
        const QList<QStringList>* imported; // nullptr: no source of the import
    } opened[] = {{Kind::Ods, &want},
                  {Kind::Xlsx, &exact},
                  {Kind::Xls, &exact},
                  {Kind::Docx, &want},
                  {Kind::Rtf, nullptr}};
    QStringList files;
    for (const auto& o : opened)
        files << exported(o.kind);
    const QString saveDir = root.root() + "/gespeichert";
    ASSERT_TRUE(QDir().mkpath(saveDir));
    QString error;
    const std::optional<QHash<QString, dbtest::OfficeView>> views = dbtest::openedInLibreOffice(
        MX9_PYTHON3, MX9_DATABASE_SOURCE_DIR "/tests/read_with_libreoffice.py", files, saveDir, &error);
    ASSERT_TRUE(views) << error.toStdString();
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(views->value(files[i]).cells, want);
        if (!opened[i].imported)
            continue;
        EXPECT_EQ(records(files[i]), *opened[i].imported);
        EXPECT_EQ(records(views->value(files[i]).saved), want);
    }

    // XML comes back from the import as it left (a carriage return is a character of its own there); dBase
    // with its field name in capitals, blanks at a text's end taken for padding and, in Windows-1252, "?" for
    // a character that code page lacks (said by the export).
    QList<QStringList> dbf{{"NAME"}};
    for (const QString& v : list) {
        QString padded = v == u"hinten  " ? QStringLiteral("hinten") : v;
        dbf << QStringList{padded.replace(QStringLiteral("😀"), QStringLiteral("?"))};
    }
    EXPECT_EQ(records(exported(Kind::Xml)), exact);
    EXPECT_EQ(records(exported(Kind::Dbf)), dbf);

    // Captions that are no XML names leave under names made of them and come back as they were; an element
    // that only looks like such a name keeps its own.
    {
        const QStringList captions{"Verbrauch m³", "Verbrauch m²", "1. Feld", "xmlNotiz", "Name"};
        MemTable t("Adressen");
        for (const QString& c : captions)
            t.addField(c, TFieldType::ftString, 50);
        t.open();
        t.appendRecord({"12,5", "3", "eins", "  frei  ", "Müller"});
        ExportSpecification spec;
        spec.kind = Kind::Xml;
        const QString file = root.root() + "/namen.xml";
        QString error;
        ASSERT_TRUE(MeasuredDataExport::write(t, spec, file, {}, &error)) << error.toStdString();
        EXPECT_EQ(records(file), (QList<QStringList>{captions, {"12,5", "3", "eins", "  frei  ", "Müller"}}));
        const QString foreign = root.root() + "/fremd.xml";
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<Liste><Eintrag><Ort caption=\"Stadt\">Jena</Ort><a_b_2 caption=\"a b\">x</a_b_2>"
                "<a_b_02 caption=\"a b\">y</a_b_02></Eintrag></Liste>");
        f.close();
        EXPECT_EQ(records(foreign), (QList<QStringList>{{"Ort", "a b", "a_b_02"}, {"Jena", "x", "y"}}));
    }

    // What the import stores of the .ods LibreOffice saved.
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    s.captions = true;
    const AddressImport::Result r = AddressImport::run(*dm, s, views->value(files.first()).saved);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, list.size());
    QStringList stored;
    for (const QStringList& row : want.mid(1))
        stored << "'" + row.first() + "'";
    EXPECT_EQ(sqlite3(dbFile(), "SELECT quote(Name) FROM Addresses ORDER BY ID"), stored.join('\n'));
}

// A zipped source is read as it unpacks, bounded by the cells it makes: an .ods whose content unpacks to more
// than 64 MB imports whole; parts that unpack to far more than their cells need, a text longer than any
// parser should hold, more shared texts than cells may be made, more entries than are looked at are refused,
// each early and said so.
TEST_P(AddressSourceTexts, ZippedSourcesAreBoundedByTheCellsTheyMake) {
    // LibreOffice's markup for a cell of text: some 110 bytes a cell.
    const auto cell = [](const QByteArray& text) {
        return "<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\"><text:p>" + text +
               "</text:p></table:table-cell>";
    };
    constexpr int Rows = 130000;
    QByteArray content = OdsHead;
    content.reserve(80 << 20);
    for (int r = 0; r < Rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        content += "<table:table-row table:style-name=\"ro1\">" + cell("Müller " + n) +
                   cell("Bad Weißensee") + cell("Ringstraße " + n) +
                   cell(QByteArray::number(10000 + r % 89999)) + cell("Anna-Lena") + "</table:table-row>";
    }
    content += OdsTail;
    ASSERT_GT(content.size(), AddressSources::MaxUnpackedBytes);
    const QString large = zipped("gross.ods", {{"content.xml", content}});
    ImportSpecification s;
    s.mapping = {{0, "Name"}, {1, "City"}, {3, "HouseNo"}};
    s.captions = false;
    const AddressImport::Result r = AddressImport::run(*dm, s, large);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, Rows);
    EXPECT_EQ(sqlite3(dbFile(), "SELECT Name, City, HouseNo FROM Addresses WHERE ID = (SELECT max(ID) FROM "
                                "Addresses)"),
              QString("Müller %1|Bad Weißensee|%2").arg(Rows - 1).arg(10000 + (Rows - 1) % 89999));
    content.clear();

    struct Bomb {
        const char* what;
        QString file;
        QString german, english; // the end of the message in each language
    };
    const QString tooLarge =
        "ist zu groß: entpackt mehr als 64 MB und mehr als 1 KB je Zelle, die es ergibt.";
    const QString tooLargeEnglish =
        "is too large: it unpacks to more than 64 MB and more than 1 KB for each cell it makes.";
    // One cell, then empty rows that make nothing.
    QByteArray empty = OdsHead + odsRow("<text:p>eins</text:p>");
    empty += QByteArray("<table:table-row/>").repeated(96 << 16);
    // A text longer than the longest construct, after cells that let the part unpack that much.
    QByteArray longText = OdsHead;
    for (int r = 0; r < 20000; ++r)
        longText += odsRow("<text:p>x</text:p>");
    longText += odsRow("<text:p>" + QByteArray(AddressSources::MaxConstruct + 1, 'a') + "</text:p>");
    // More shared texts than cells may be made, none used.
    const QByteArray strings =
        "<sst>" + QByteArray("<si/>").repeated(AddressSources::MaxCells + 1) + "</sst>";
    // More entries than are looked at, before the part.
    QList<std::pair<const char*, QByteArray>> manyEntries;
    static const QList<QByteArray> names = [] {
        QList<QByteArray> n;
        for (int i = 0; i <= 10000; ++i)
            n << QByteArray::number(i);
        return n;
    }();
    for (const QByteArray& name : names)
        manyEntries.append({name.constData(), QByteArray()});
    manyEntries.append({"content.xml", OdsHead + OdsTail});
    const Bomb bombs[] = {
        {"empty rows", zipped("leer.ods", {{"content.xml", empty + OdsTail}}), tooLarge, tooLargeEnglish},
        {"long text", zipped("lang.ods", {{"content.xml", longText + OdsTail}}),
         "enthält einen Text oder ein Element von mehr als 67108864 Zeichen am Stück.",
         "holds a text or an element of more than 67108864 characters in one piece."},
        {"shared texts",
         zipped("texte.xlsx", {{"xl/workbook.xml", "<workbook/>"},
                               {"xl/sharedStrings.xml", strings},
                               {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}}),
         "hat mehr als 4000000 Zellen.", "has more than 4000000 cells."},
        {"empty paragraphs",
         zipped("leer.docx",
                {{"word/document.xml",
                  DocxHead + QByteArray("<w:tr><w:tc><w:p/></w:tc></w:tr>").repeated(3 << 20) + DocxTail}}),
         tooLarge, tooLargeEnglish},
        {"many entries", zipped("viele.ods", manyEntries),
         "ist beschädigt: Das Archiv hat mehr als 10000 Einträge.",
         "is damaged: The archive has more than 10000 entries."},
    };
    empty.clear();
    longText.clear();
    // In English as the program shows it: its own texts and the reader's, which it hands the same
    // translation.
    const QString englishFile = AppFolders::programFile(QStringLiteral("translations/database_texts_en.qm"));
    QTranslator english;
    ASSERT_TRUE(english.load(englishFile));
    for (const bool inEnglish : {false, true}) {
        if (inEnglish) {
            QCoreApplication::installTranslator(&english);
            SourceProcess::setTranslationFiles({englishFile});
        }
        for (const Bomb& b : bombs) {
            ASSERT_LT(QFileInfo(b.file).size(), 1 << 20) << b.what;
            const AddressImport::Result refused = AddressImport::run(*dm, s, b.file);
            EXPECT_FALSE(refused.ok) << b.what;
            EXPECT_TRUE(refused.message.contains(b.file + " " + (inEnglish ? b.english : b.german)))
                << b.what << ": " << refused.message.toStdString();
        }
    }
    QCoreApplication::removeTranslator(&english);
    SourceProcess::setTranslationFiles({});
    // Nothing of a refused file was imported: the large list's rows alone.
    EXPECT_EQ(sqlite3(dbFile(), "SELECT count(*) FROM Addresses"), QString::number(Rows));
}

INSTANTIATE_TEST_SUITE_P(Providers, AddressSourceTexts, ::testing::Values(QString("SQLite")),
                         dbtest::providerName);

} // namespace
