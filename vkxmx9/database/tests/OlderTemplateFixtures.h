/*
 * Builds, byte by byte, the older template formats that the tests feed to the readers.
 * StreamWriter keeps one growing buffer: each chained call appends a one-byte-length property
 * name, a tag byte and the value. twoSeriesChart uses it to write a chart stream. pngOf assembles
 * a small PNG with zlib's compress and crc32, and embeddedPngHex turns it into the hex text of a
 * report attribute. measurementReport puts that text into an XML report, and twoPageReport inserts
 * a second page into that report.
 */
#pragma once

// Templates as older databases hold them, written by the tests from the formats' descriptions: the former
// report engine's XML document and the former chart library's binary component stream.

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

namespace oldtpl {

// Writes a binary component stream: "TPF0", then objects of class and name, typed property values, children.
class StreamWriter {
public:
    // Every stream starts with the four-byte signature. Later calls only append, so bytes() at any
    // point returns everything written so far.
    StreamWriter() { m_b = "TPF0"; }

    // Writes no end marker. The caller closes the object's property list with endList() and then
    // its child list with a second endList(), as each series in twoSeriesChart does.
    StreamWriter& begin(const QByteArray& className, const QByteArray& name) {
        shortString(className);
        shortString(name);
        return *this;
    }
    StreamWriter& endList() {
        m_b += char(0);
        return *this;
    }
    // Tag 6 is followed by a short string, so the value has the same one-byte length prefix as the
    // property name.
    StreamWriter& text(const QByteArray& property, const QByteArray& value) {
        shortString(property);
        m_b += char(6);
        shortString(value);
        return *this;
    }
    // The length is the count of UTF-8 bytes, not characters: "ä" counts 2. The count is written
    // as four little-endian bytes before the bytes themselves.
    StreamWriter& utf8(const QByteArray& property, const QString& value) {
        shortString(property);
        m_b += char(20);
        int32(value.toUtf8().size());
        m_b += value.toUtf8();
        return *this;
    }
    // Same layout as text(), only the tag differs (7 instead of 6). twoSeriesChart uses it for a
    // colour name and a data source name.
    StreamWriter& ident(const QByteArray& property, const QByteArray& value) {
        shortString(property);
        m_b += char(7);
        shortString(value);
        return *this;
    }
    StreamWriter& integer(const QByteArray& property, qint32 value) {
        shortString(property);
        m_b += char(4);
        int32(value);
        return *this;
    }
    // The value lives in the tag byte itself (9 for true, 8 for false) and no payload follows.
    StreamWriter& boolean(const QByteArray& property, bool value) {
        shortString(property);
        m_b += char(value ? 9 : 8);
        return *this;
    }
    // A list of texts, as a chart title's lines are saved.
    StreamWriter& strings(const QByteArray& property, const QList<QByteArray>& lines) {
        // Tag 1 opens the list, each line is tagged 6 like a text value, and a 0 closes it. An
        // empty list gives just 1 then 0.
        shortString(property);
        m_b += char(1);
        for (const QByteArray& l : lines) {
            m_b += char(6);
            shortString(l);
        }
        m_b += char(0);
        return *this;
    }
    // An 80-bit floating-point value.
    StreamWriter& extended(const QByteArray& property, double value) {
        shortString(property);
        m_b += char(5);
        int exponent = 0;
        // Example: 1.0 gives m = 0.5 and exponent = 1. -2.5 gives m = 0.625 and exponent = 2.
        const double m = std::frexp(std::abs(value), &exponent); // value = m * 2^exponent, 0.5 <= m < 1
        // The 64-bit mantissa carries the leading one bit explicitly. For 1.0, 0.5 · 2^64 = 2^63,
        // so only the top bit is set. Zero is handled separately, because frexp returns m = 0 with
        // exponent 0 for it.
        const quint64 mantissa = value == 0 ? 0 : quint64(std::ldexp(m, 64));
        // The exponent is biased by 16383 and stored one lower than frexp's. For 1.0 that gives
        // 16383. For -2.5 it gives 16384 with the sign bit 0x8000 added.
        const quint16 se = value == 0 ? 0 : quint16((exponent - 1 + 16383) | (value < 0 ? 0x8000 : 0));
        char buf[10];
        // Ten bytes in all: the eight mantissa bytes first, then the sign-and-exponent word, both
        // little-endian.
        qToLittleEndian(mantissa, buf);
        qToLittleEndian(se, buf + 8);
        m_b += QByteArray(buf, 10);
        return *this;
    }
    QByteArray bytes() const { return m_b; }

private:
    // The length is stored in a single byte, so names and values are expected to stay under 256
    // bytes.
    void shortString(const QByteArray& s) {
        m_b += char(s.size());
        m_b += s;
    }
    // Little-endian, so 0xFF0000 is written as 00 00 FF 00.
    void int32(qint32 v) {
        char buf[4];
        qToLittleEndian(v, buf);
        m_b += QByteArray(buf, 4);
    }
    QByteArray m_b;
};

// A chart of two line series over Messdaten0's AD0 (red, by colour name) and AD1 (blue, by number), with its
// title and axis titles, as the chart library saved a data-bound chart.
inline QByteArray twoSeriesChart() {
    StreamWriter w;
    // The chart's own properties end with this endList(). Its children, the two series, follow as
    // the next objects in the stream.
    w.begin("TDBChart", "DBChart1")
        .strings("Title.Text.Strings", {"Druckverlauf"})
        .text("LeftAxis.Title.Caption", "mbar")
        .text("BottomAxis.Title.Caption", "Zeit")
        .boolean("View3D", false)
        .endList();
    // Each series ends with two endList() calls: the first ends its properties, the second its
    // empty child list.
    w.begin("TLineSeries", "Series1")
        .ident("SeriesColor", "clRed")
        .text("Title", "Druck")
        .ident("DataSource", "Messdaten0")
        .text("XValues.ValueSource", "DatumZeit")
        .boolean("XValues.DateTime", true)
        .text("YValues.ValueSource", "AD0")
        .endList()
        .endList();
    // Here the colour is written as a number rather than a name, and the data source is given in a
    // qualified form, so readers meet both spellings.
    w.begin("TLineSeries", "Series2")
        .integer("SeriesColor", 0xFF0000)
        .text("Title", "Temperatur")
        .ident("DataSource", "frmMain.Messdaten0")
        .text("XValues.ValueSource", "DatumZeit")
        .text("YValues.ValueSource", "AD1")
        .endList()
        .endList();
    // Closes the chart's child list. Without it the stream would end inside the chart object.
    w.endList(); // the chart's children
    return w.bytes();
}

// A PNG file of 8 × 4 pixels of one colour, written chunk by chunk.
inline QByteArray pngOf(int red, int green, int blue) {
    // The length covers only the data, while the CRC covers the type and the data. Both are
    // big-endian. IEND, with no data, gives length 0, the four type bytes and the CRC of the type
    // alone.
    const auto chunk = [](const QByteArray& type, const QByteArray& data) {
        char length[4];
        qToBigEndian(quint32(data.size()), length);
        const QByteArray typed = type + data;
        char crc[4];
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc);
        return QByteArray(length, 4) + typed + QByteArray(crc, 4);
    };
    // Width 8 and height 4 fill the first eight bytes. The compression, filter and interlace bytes
    // after the two set here stay 0.
    QByteArray header(13, 0);
    qToBigEndian(quint32(8), header.data());
    qToBigEndian(quint32(4), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    QByteArray raw;
    // Each row is one filter byte plus 8 pixels × 3 bytes, which is 25 bytes. Four rows give 100
    // uncompressed bytes.
    for (int y = 0; y < 4; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < 8; ++x)
            raw.append(char(red)).append(char(green)).append(char(blue));
    }
    // compressBound gives the worst-case size. compress lowers packedSize to the real length,
    // which the truncate below then applies.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(int(packedSize), 0);
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.constData()),
             uLong(raw.size()));
    packed.truncate(int(packedSize));
    // The eight-byte signature comes first, then IHDR, IDAT and IEND in the order a PNG needs.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", {});
}

// A small picture as the report engine embedded it: the picture class's name, then the PNG file.
inline QString embeddedPngHex(int red, int green, int blue) {
    // The leading byte 9 is the length of "TPngImage", the same short-string form the stream
    // writer uses. The whole run is written as uppercase hex, as it appears in the attribute.
    return QString::fromLatin1((QByteArray("\x09TPngImage") + pngOf(red, green, blue)).toHex().toUpper());
}

// A report: title, page header with a picture, a master band over Data with field and function expressions,
// a page footer with the page number, and a script with code, which is not carried over.
inline QByteArray measurementReport() {
    // Only %1 is replaced by arg(), because it is the lowest-numbered placeholder. The "%2.3f"
    // display format therefore stays literal in the output.
    const QString picture = embeddedPngHex(0, 128, 255);
    // Line breaks in the script text are written as &#13;&#10;, and quotes and angle brackets
    // inside expressions as &#34;, &#60; and &#62;, so the attribute values stay valid XML.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
               "<TfrxReport Version=\"4.9\" DotMatrixReport=\"False\" ReportOptions.Name=\"Prüfprotokoll\" "
               "ScriptLanguage=\"PascalScript\" ScriptText.Text=\"procedure Memo1OnBeforePrint(Sender: "
               "TfrxComponent);&#13;&#10;begin&#13;&#10;  Memo1.Color := clRed;&#13;&#10;end;&#13;&#10;"
               "&#13;&#10;begin&#13;&#10;&#13;&#10;end.\">\r\n"
               "  <Datasets>\r\n"
               "    <item DataSet=\"frxDBData\" DataSetName=\"Data\"/>\r\n"
               "  </Datasets>\r\n"
               "  <TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\"/>\r\n"
               "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
               "LeftMargin=\"20\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n"
               "    <TfrxPageFooter Name=\"PageFooter1\" Height=\"22.67718\" Top=\"400\" Width=\"680.3154\">\r\n"
               "      <TfrxMemoView Name=\"Memo9\" Left=\"480\" Top=\"3.77953\" Width=\"200\" Height=\"18.89765\" "
               "HAlign=\"haRight\" Font.Height=\"-11\" Font.Name=\"Arial\" "
               "Memo.UTF8W=\"Seite [Page#] von [TotalPages#]\"/>\r\n"
               "    </TfrxPageFooter>\r\n"
               "    <TfrxReportTitle Name=\"ReportTitle1\" Height=\"45.35436\" Top=\"18.89765\" "
               "Width=\"680.3154\">\r\n"
               "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"7.55906\" Width=\"680.3154\" "
               "Height=\"30.23624\" HAlign=\"haCenter\" Font.Color=\"128\" Font.Height=\"-24\" "
               "Font.Name=\"Arial\" Font.Style=\"1\" Frame.Typ=\"8\" Frame.Width=\"2\" "
               "Memo.UTF8W=\"Prüfprotokoll Gasleitung\" OnBeforePrint=\"Memo1OnBeforePrint\"/>\r\n"
               "    </TfrxReportTitle>\r\n"
               "    <TfrxPageHeader Name=\"PageHeader1\" Height=\"56.69295\" Top=\"86.92919\" "
               "Width=\"680.3154\">\r\n"
               "      <TfrxPictureView Name=\"Picture1\" Left=\"0\" Top=\"0\" Width=\"75.5906\" "
               "Height=\"37.7953\" KeepAspectRatio=\"True\" Picture.PropData=\"%1\"/>\r\n"
               "      <TfrxMemoView Name=\"Memo2\" Left=\"94.48825\" Top=\"0\" Width=\"400\" "
               "Height=\"18.89765\" Memo.UTF8W=\"Firma Valmor Service\"/>\r\n"
               "      <TfrxLineView Name=\"Line1\" Left=\"0\" Top=\"52.91342\" Width=\"680.3154\" "
               "Height=\"0\" Frame.Width=\"1.5\"/>\r\n"
               "    </TfrxPageHeader>\r\n"
               "    <TfrxMasterData Name=\"MasterData1\" Height=\"120\" Top=\"166.29932\" Width=\"680.3154\" "
               "DataSet=\"frxDBData\" DataSetName=\"Data\" RowCount=\"0\">\r\n"
               "      <TfrxMemoView Name=\"Memo3\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18.89765\" "
               "DataSet=\"frxDBData\" DataSetName=\"Data\" "
               "Memo.UTF8W=\"Seriennummer: [Data.&#34;SerialNo&#34;]\"/>\r\n"
               "      <TfrxMemoView Name=\"Memo4\" Left=\"0\" Top=\"22.67718\" Width=\"300\" Height=\"18.89765\" "
               "Memo.UTF8W=\"Prüfdruck: [PressureToStr1(&#60;Data.&#34;Result1&#34;&#62;, True)]\"/>\r\n"
               "      <TfrxMemoView Name=\"Memo5\" Left=\"0\" Top=\"45.35436\" Width=\"300\" Height=\"18.89765\" "
               "DisplayFormat.FormatStr=\"dd.mm.yyyy\" DisplayFormat.Kind=\"fkDateTime\" "
               "Memo.UTF8W=\"Beginn: [Data.&#34;StartDateMeas&#34;]\"/>\r\n"
               "      <TfrxMemoView Name=\"Memo6\" Left=\"320\" Top=\"0\" Width=\"200\" Height=\"18.89765\" "
               "DisplayFormat.FormatStr=\"%2.3f\" DisplayFormat.Kind=\"fkNumeric\" Color=\"15790320\" "
               "Frame.Typ=\"15\" Memo.UTF8W=\"[Data.&#34;Result2&#34;]\"/>\r\n"
               "      <TfrxShapeView Name=\"Shape1\" Left=\"560\" Top=\"0\" Width=\"40\" Height=\"40\" "
               "Shape=\"skEllipse\" Color=\"65280\"/>\r\n"
               "      <TfrxCrossView Name=\"Cross1\" Left=\"0\" Top=\"70\" Width=\"200\" Height=\"40\"/>\r\n"
               "    </TfrxMasterData>\r\n"
               "  </TfrxReportPage>\r\n"
               "</TfrxReport>\r\n")
        .arg(picture)
        .toUtf8();
}

// The report above with a second page: an appendix band over Data with a text of its own.
inline QByteArray twoPageReport() {
    QByteArray report = measurementReport();
    // Inserting right before the closing tag places Page2 after Page1 in document order, and
    // leaves the rest of the first report byte for byte unchanged.
    report.insert(
        report.lastIndexOf("</TfrxReport>"),
        "  <TfrxReportPage Name=\"Page2\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" "
        "LeftMargin=\"20\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n"
        "    <TfrxMasterData Name=\"MasterData2\" Height=\"40\" Top=\"20\" Width=\"680.3154\" "
        "DataSet=\"frxDBData\" DataSetName=\"Data\" RowCount=\"0\">\r\n"
        "      <TfrxMemoView Name=\"Memo20\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"18.89765\" "
        "Memo.UTF8W=\"Anhang zu [Data.&#34;SerialNo&#34;]\"/>\r\n"
        "    </TfrxMasterData>\r\n"
        "  </TfrxReportPage>\r\n");
    return report;
}

} // namespace oldtpl
