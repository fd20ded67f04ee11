// The address import reads every way its formats store a text, through the real reader program: blanks,
// tabs and line breaks in the elements and escapes of the zipped formats, XML's and dBase's rules for blanks,
// files of the program saved again by LibreOffice; zipped sources are read as they unpack, bounded by the
// cells they make, so that a long list fits and a bomb is refused.
#include "AddressImport.h"
#include "AddressSources.h"
#include "AppFolders.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "SourceProcess.h"
#include "ZipParts.h"

#include "tests/ProviderFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTranslator>

namespace {

using dbtest::sqlite3;

const QString Values[] = {"  vorn", "hinten  ", "Müller  GmbH", "Zeile1\nZeile2", "a\tb"};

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

QByteArray odsRow(const QByteArray& cellContent) {
    return "<table:table-row><table:table-cell office:value-type=\"string\">" + cellContent +
           "</table:table-cell></table:table-row>";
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
    QByteArray dbf(32, '\0');
    dbf[0] = 0x03;
    const auto le = [&dbf](int at, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            dbf[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    const QList<QByteArray> texts = {"  vorn", "hinten  ", "M\xFCller  GmbH", " "};
    le(4, quint32(texts.size()), 4);
    le(8, 32 + 32 + 1, 2);
    le(10, 1 + 14, 2);
    QByteArray field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 14;
    dbf += field + "\r";
    for (const QByteArray& t : texts)
        dbf += " " + t.leftJustified(14, ' ');
    dbf += "\x1A";
    EXPECT_EQ(records(write("texte.dbf", dbf)),
              QList<QStringList>({{"NAME"}, {"  vorn"}, {"hinten"}, {"Müller  GmbH"}, {""}}));
}

// The program's own files come back as they left: exported by the program, and the zipped ones also after
// LibreOffice opened and saved them again (tests/data/make_resaved.sh made those, from the program's export
// of these very values). dBase cannot tell blanks at a text's end from its padding.
TEST_P(AddressSourceTexts, OwnFilesComeBackAsTheyLeftAlsoAfterLibreOfficeSavedThem) {
    using Kind = ExportSpecification::Kind;
    QList<QStringList> want{{"Name"}};
    for (const QString& v : Values)
        want << QStringList{v};
    const QString data = MX9_DATABASE_SOURCE_DIR "/../fileformats/tests/data/resaved.";
    for (const char* suffix : {"ods", "xlsx", "docx"})
        EXPECT_EQ(records(data + suffix), want) << suffix;

    for (const Kind kind : {Kind::Ods, Kind::Xlsx, Kind::Docx, Kind::Xml, Kind::Dbf}) {
        MemTable t("Adressen");
        t.addField("Name", TFieldType::ftString, 50);
        t.open();
        for (const QString& v : Values)
            t.appendRecord({v});
        ExportSpecification spec;
        spec.kind = kind;
        const QString file = root.root() + "/eigen." + ExportSpecification::suffix(kind);
        QString error;
        ASSERT_TRUE(MeasuredDataExport::write(t, spec, file, {}, &error)) << error.toStdString();
        QList<QStringList> own = want;
        if (kind == Kind::Dbf) {
            own[0] = QStringList{"NAME"};
            own[2] = QStringList{"hinten"};
        }
        EXPECT_EQ(records(file), own) << ExportSpecification::kindName(kind).toStdString();
    }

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

    // What the import gives of the file LibreOffice saved.
    ImportSpecification s;
    s.mapping = {{0, "Name"}};
    s.captions = true;
    const AddressImport::Result r = AddressImport::run(*dm, s, data + "ods");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.imported, std::size(Values));
    QStringList stored;
    for (const QString& v : Values)
        stored << "'" + v + "'";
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
