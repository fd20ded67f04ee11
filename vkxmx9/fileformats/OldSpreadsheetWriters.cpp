// The spreadsheet formats of the 1990s as export targets: Excel 97 workbooks (BIFF8 records in an OLE2
// compound file), Lotus 1-2-3 worksheets (.wk1) and Quattro Pro notebooks (.wq1, the same records under
// another first record). Written from the formats' public descriptions: numbers, texts, dates and times as
// the formats' own cell types; whatever a format cannot hold (too many rows or columns, a text too long) is
// refused with a message instead of a file that readers cut or refuse. What can be written changed without a
// loss is, and said: whole numbers beyond 2^53, which their doubles cannot hold, as texts of their digits;
// line breaks and tabs in the worksheets' one-line labels as blanks.
#include "ExportWriterSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <optional>

namespace ExportWriters {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("TfrmDatenModul", source);
}

bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

QString notCarried(int row, const QString& column, const QString& character) {
    if (row <= 0)
        return text("Die Überschrift der Spalte \"%1\" enthält das Zeichen \"%2\", das dieses Format nicht "
                    "fasst.")
            .arg(column, character);
    return text("Der Text in Zeile %1, Spalte \"%2\" enthält das Zeichen \"%3\", das dieses Format nicht "
                "fasst.")
        .arg(row)
        .arg(column, character);
}

// Little-endian bytes, as all these formats store their numbers.
struct Bytes {
    QByteArray b;
    Bytes& u8(unsigned v) {
        b.append(char(quint8(v)));
        return *this;
    }
    Bytes& u16(unsigned v) {
        char x[2];
        qToLittleEndian(quint16(v), x);
        b.append(x, 2);
        return *this;
    }
    Bytes& u32(quint32 v) {
        char x[4];
        qToLittleEndian(v, x);
        b.append(x, 4);
        return *this;
    }
    Bytes& f64(double v) {
        char x[8];
        qToLittleEndian(v, x);
        b.append(x, 8);
        return *this;
    }
    Bytes& utf16(const QString& t) {
        for (const QChar c : t)
            u16(c.unicode());
        return *this;
    }
};

// A record of both formats: its number, the length of its data, the data.
QByteArray record(quint16 type, const QByteArray& data) {
    return Bytes().u16(type).u16(unsigned(data.size())).b + data;
}

// The captions as texts of the first row (r -1), then the values of every row that are not empty, the
// sheet's step taken before each row; false when a cell is refused or the user cancels. y is the sheet's row,
// r the list's.
bool eachCell(const Sheet& s, QString* error,
              const std::function<bool(int y, int c, int r, const QString&)>& label,
              const std::function<bool(int y, int c, int r, const QVariant&)>& cell) {
    const qsizetype columns = s.columns.size();
    int y = 0;
    if (s.captions) {
        for (int c = 0; c < columns; ++c)
            if (!label(y, c, -1, s.columns[c]))
                return false;
        ++y;
    }
    for (int r = 0; r < s.rows; ++r, ++y) {
        if (!step(s, r))
            return cancelled(error);
        for (int c = 0; c < columns; ++c) {
            const QVariant v = s.value(r, c);
            if (v.isValid() && !v.isNull() && !cell(y, c, r, v))
                return false;
        }
    }
    return true;
}

// A date or time as both spreadsheets count it: days since 30 December 1899 (with the 29 February 1900 they
// count, so that days before March 1900 are one less), a time as the fraction of its day. Nothing for days
// before 1900 or after 9999, which they cannot show. With wholeSeconds the time is cut to its second.
std::optional<double> serial(const QVariant& v, Moment m, bool wholeSeconds = false) {
    const auto fraction = [wholeSeconds](const QTime& t) {
        const int ms = t.msecsSinceStartOfDay();
        return (wholeSeconds ? ms / 1000 * 1000 : ms) / 86400000.0;
    };
    if (m == Moment::Time)
        return fraction(v.toTime());
    const QDate d = m == Moment::Date ? v.toDate() : v.toDateTime().date();
    if (d < QDate(1900, 1, 1) || d > QDate(9999, 12, 31))
        return std::nullopt;
    const double day = double(QDate(1899, 12, 30).daysTo(d) - (d < QDate(1900, 3, 1) ? 1 : 0));
    return m == Moment::Date ? day : day + fraction(v.toDateTime().time());
}

// Whole numbers that fit a 16-bit cell of the Lotus formats.
std::optional<qint16> smallInteger(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(n);
}

// ---- Excel 97: BIFF8 workbook stream ----

constexpr int XlsRows = 65536, XlsColumns = 256, XlsTextLength = 32767;
// Records longer than this continue in CONTINUE records.
constexpr int BiffRecordData = 8224;

// The cell formats written after the 15 style formats and the default cell format: dates, times, both.
constexpr quint16 XfDefault = 15;
quint16 xfOf(Moment m) {
    return m == Moment::Date ? 16 : m == Moment::Time ? 17 : m == Moment::DateTime ? 18 : XfDefault;
}

QByteArray biffBof(quint16 kind) {
    // BIFF8, the build and year of Excel 97, the file history and lowest version flags of that release.
    return record(0x0809, Bytes().u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0x41).u32(0x06).b);
}

// The shared string table (SST): every distinct text once, in UTF-16; a string that does not fit the rest of
// a record goes on in a CONTINUE record, which then begins with the string's options byte again.
QByteArray sharedStrings(const QStringList& strings, quint32 uses) {
    QByteArray out;
    QByteArray body = Bytes().u32(uses).u32(quint32(strings.size())).b;
    quint16 type = 0x00FC;
    const auto flush = [&] {
        out += record(type, body);
        body.clear();
        type = 0x003C;
    };
    // A string is cut only between characters: a character outside the 16-bit plane (a surrogate pair) goes
    // whole into one record.
    const auto whole = [](const QString& t, qsizetype from, qsizetype n) {
        return from + n < t.size() && n > 0 && t[from + n - 1].isHighSurrogate() ? n - 1 : n;
    };
    for (const QString& s : strings) {
        // The header (length, options) is never split, nor is it left alone at a record's end: the first
        // character follows it.
        const qsizetype first = s.isEmpty() ? 0 : s[0].isHighSurrogate() ? 2 : 1;
        // A text that would go on over more than one further record begins a record of its own, so that
        // texts of up to 8 220 UTF-16 units take at most two, which readers that follow a text over one
        // further record only (libfreexl) still read whole.
        const qsizetype here = (BiffRecordData - body.size() - 3) / 2;
        const bool holdsStrings = body.size() > (type == 0x00FC ? 8 : 0);
        if (body.size() + 3 + first * 2 > BiffRecordData ||
            (holdsStrings && s.size() > here + (BiffRecordData - 1) / 2 - 1))
            flush();
        body += Bytes().u16(unsigned(s.size())).u8(0x01).b;
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype n = whole(s, done, std::min((BiffRecordData - body.size()) / 2, s.size() - done));
            if (n == 0) {
                flush();
                body += char(0x01);
                continue;
            }
            body += Bytes().utf16(s.mid(done, n)).b;
            done += n;
        }
    }
    flush();
    return out;
}

QByteArray workbookStream(const Sheet& s, const QByteArray& cells, const QStringList& strings, quint32 uses,
                          quint32 rows, quint16 columns) {
    Bytes g;
    g.b += biffBof(0x0005);
    g.b += record(0x0042, Bytes().u16(1200).b); // CODEPAGE: texts in UTF-16
    // WINDOW1: the window's place and size, the sheet tabs shown, the first sheet chosen.
    g.b += record(
        0x003D, Bytes().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).b);
    // FONT: Arial 10 pt; Excel expects at least five (the fifth is never referred to).
    const QByteArray font = record(
        0x0031,
        Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).u8(0).b + "Arial");
    for (int i = 0; i < 5; ++i)
        g.b += font;
    // FORMAT: the number formats of dates, times and both, in the export's forms.
    for (const Moment m : {Moment::Date, Moment::Time, Moment::DateTime}) {
        const QString f = spreadsheetNumberFormat(
            s, m == Moment::Date   ? QVariant(QDate(2000, 1, 1))
               : m == Moment::Time ? QVariant(QTime(0, 0))
                                   : QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0))));
        g.b +=
            record(0x041E, Bytes().u16(163 + xfOf(m) - XfDefault).u16(unsigned(f.size())).u8(1).utf16(f).b);
    }
    // XF: the 15 style formats, the default cell format, then those of dates, times and both.
    const auto xf = [](quint16 format, quint16 kind, quint8 used) {
        return record(
            0x00E0,
            Bytes().u16(0).u16(format).u16(kind).u8(0x20).u8(0).u8(0).u8(used).u32(0).u32(0).u16(0x20C0).b);
    };
    g.b += xf(0, 0xFFF5, 0);
    for (int i = 1; i < 15; ++i)
        g.b += xf(0, 0xFFF5, 0xF4);
    g.b += xf(0, 0x0001, 0);
    for (const Moment m : {Moment::Date, Moment::Time, Moment::DateTime})
        g.b += xf(quint16(163 + xfOf(m) - XfDefault), 0x0001, 0x04);
    g.b += record(0x0293, Bytes().u16(0x8000).u8(0).u8(0xFF).b); // STYLE: "Normal" on the first format
    // BOUNDSHEET: the sheet's name and where its records begin (filled in below).
    QString name = s.name.isEmpty() ? QStringLiteral("Data") : s.name.left(31);
    for (QChar& c : name)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    const qsizetype sheetPlace = g.b.size() + 4;
    g.b += record(0x0085, Bytes().u32(0).u8(0).u8(0).u8(unsigned(name.size())).u8(1).utf16(name).b);
    g.b += sharedStrings(strings, uses);
    g.b += record(0x000A, {});
    qToLittleEndian(quint32(g.b.size()), g.b.data() + sheetPlace);

    g.b += biffBof(0x0010);
    // DIMENSIONS: the rows and columns used (one past the last).
    g.b += record(0x0200, Bytes().u32(0).u32(rows).u16(0).u16(rows ? columns : 0).u16(0).b);
    // WINDOW2: grid lines and headings shown, the sheet chosen.
    g.b += record(0x023E, Bytes().u16(0x06B6).u16(0).u16(0).u16(64).u16(0).u16(0).u32(0).b);
    g.b += cells;
    g.b += record(0x000A, {});
    return g.b;
}

// An OLE2 compound file of one stream, "Workbook": 512-byte sectors, the stream first, then the directory,
// the allocation table and, for files beyond about 7 MB, the sectors that list the table's sectors. A
// stream shorter than 4096 bytes would belong in the small-stream area; it is padded instead, as readers
// expect of workbooks.
QByteArray compoundFile(QByteArray stream) {
    constexpr quint32 Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD, DifatSector = 0xFFFFFFFC;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 size = quint32(stream.size());
    const quint32 streamSectors = (size + 511) / 512;
    stream.append(QByteArray(qsizetype(streamSectors) * 512 - size, '\0'));
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = streamSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const quint32 directory = streamSectors, fatStart = directory + 1, difatStart = fatStart + fat;

    Bytes header;
    header.b = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0');
    header.u16(0x003E).u16(0x0003).u16(0xFFFE).u16(9).u16(6);
    header.b += QByteArray(6, '\0');
    header.u32(0).u32(fat).u32(directory).u32(0).u32(4096).u32(End).u32(0);
    header.u32(difat ? difatStart : End).u32(difat);
    for (quint32 i = 0; i < 109; ++i)
        header.u32(i < fat ? fatStart + i : Free);

    // The directory: the root, the stream, two unused entries.
    Bytes dir;
    const auto entry = [&dir](const QString& name, quint8 kind, quint32 child, quint32 start,
                              quint32 length) {
        const qsizetype at = dir.b.size();
        dir.utf16(name);
        dir.b.append(QByteArray(64 - 2 * name.size(), '\0'));
        dir.u16(name.isEmpty() ? 0 : unsigned(2 * name.size() + 2)).u8(kind).u8(1);
        dir.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(child);
        dir.b.append(QByteArray(16 + 4 + 16, '\0'));
        dir.u32(start).u32(length).u32(0);
        Q_ASSERT(dir.b.size() - at == 128);
    };
    entry(QStringLiteral("Root Entry"), 5, 1, End, 0);
    entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, size);
    entry({}, 0, 0xFFFFFFFF, 0, 0);
    entry({}, 0, 0xFFFFFFFF, 0, 0);

    QList<quint32> table(qsizetype(fat) * 128, Free);
    for (quint32 i = 0; i < streamSectors; ++i)
        table[i] = i + 1 == streamSectors ? End : i + 1;
    table[directory] = End;
    for (quint32 i = 0; i < fat; ++i)
        table[fatStart + i] = FatSector;
    for (quint32 i = 0; i < difat; ++i)
        table[difatStart + i] = DifatSector;
    Bytes allocation;
    for (const quint32 t : std::as_const(table))
        allocation.u32(t);
    Bytes more;
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 fatIndex = 109 + d * 127 + i;
            more.u32(fatIndex < fat ? fatStart + fatIndex : Free);
        }
        more.u32(d + 1 < difat ? difatStart + d + 1 : End);
    }
    return header.b + stream + dir.b + allocation.b + more.b;
}

// ---- Lotus 1-2-3 and Quattro Pro ----

constexpr int LotusRows = 8192, LotusColumns = 256, LotusTextLength = 240;

// The DOS code page 850, the 8-bit characters 0x80 to 0xFF: the one German DOS versions of these programs
// wrote and the program's own import reads (libwps is told it).
constexpr char16_t Cp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Text in code page 850. Line breaks and other control characters become blanks (a label is one line), and
// *blanked says so; a character the code page lacks is said in *missing, nothing written.
std::optional<QByteArray> encodeDos(const QString& t, QString* missing, bool* blanked) {
    static const QHash<char16_t, char> upper = [] {
        QHash<char16_t, char> h;
        for (int i = 0; i < 128; ++i)
            h.insert(Cp850[i], char(0x80 + i));
        return h;
    }();
    QByteArray out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
            *blanked = true;
        } else if (c < 0x80)
            out += char(c);
        else if (const auto found = upper.constFind(c); found != upper.cend())
            out += *found;
        else {
            *missing = t.mid(i, t[i].isHighSurrogate() && i + 1 < t.size() ? 2 : 1);
            return std::nullopt;
        }
    }
    return out;
}

// The cell format byte: unprotected (bit 7 clear), the "special" kind (bits 4 to 6 set), and general, the
// long international date (day, month, year) or the long international time (hours, minutes, seconds).
constexpr quint8 LotusGeneral = 0x71, LotusDate = 0x79, LotusTime = 0x7B;

bool lotus(const Sheet& s, QByteArray& out, QString* error, quint16 version) {
    const bool quattro = version == 0x5120;
    const qsizetype columns = s.columns.size();
    const qint64 rows = qint64(s.rows) + (s.captions ? 1 : 0);
    if (columns > LotusColumns)
        return failed(error, tooManyColumns(columns, LotusColumns));
    if (rows > LotusRows)
        return failed(error, tooManyRows(s.rows, LotusRows - (s.captions ? 1 : 0)));
    QByteArray cells;
    const auto label = [&](int row, int column, int listRow, const QString& t) {
        // An empty text is no cell.
        if (t.isEmpty())
            return true;
        QString missing;
        bool blanked = false;
        const std::optional<QByteArray> bytes = encodeDos(t, &missing, &blanked);
        if (!bytes)
            return failed(error, notCarried(listRow + 1, s.columns[column], missing));
        if (bytes->size() > LotusTextLength)
            return failed(error, tooLong(listRow + 1, s.columns[column], LotusTextLength));
        if (blanked)
            changed(s, Changes::BreaksAsBlanks, listRow, column);
        // "'": the text is shown left-aligned; Lotus ends it by a zero byte, Quattro Pro for DOS gives its
        // length in a byte before it (as libwps reads its files; gnumeric reads no such files).
        cells += record(0x000F, Bytes().u8(LotusGeneral).u16(unsigned(column)).u16(unsigned(row)).b + '\'' +
                                    (quattro ? char(bytes->size()) + *bytes : *bytes + '\0'));
        return true;
    };
    const auto number = [&](int row, int column, quint8 format, double v) {
        cells += record(0x000E, Bytes().u8(format).u16(unsigned(column)).u16(unsigned(row)).f64(v).b);
    };
    const bool written = eachCell(s, error, label, [&](int y, int c, int r, const QVariant& v) {
        const Moment m = momentOf(v);
        // Times to the second, as the formats show them: their readers round the shown second, so that
        // 23:59:59.5 would show as the next day's midnight.
        const std::optional<double> when = m == Moment::None ? std::nullopt : serial(v, m, true);
        if (m != Moment::None && !when)
            changed(s, Changes::DateAsText, r, c);
        if (when)
            number(y, c, m == Moment::Time ? LotusTime : LotusDate, *when);
        else if (const std::optional<qint16> n = isNumber(v) ? smallInteger(v) : std::nullopt)
            cells +=
                record(0x000D, Bytes().u8(LotusGeneral).u16(unsigned(c)).u16(unsigned(y)).u16(quint16(*n)).b);
        else if (isNumber(v) && fitsDouble(v))
            number(y, c, LotusGeneral, v.toDouble());
        else {
            // A whole number a double cannot hold keeps its digits as a label.
            if (isNumber(v))
                changed(s, Changes::NumberAsText, r, c);
            return label(y, c, r, s.text(r, c));
        }
        return true;
    });
    if (!written)
        return false;
    // BOF with the format's version, RANGE (the first and last column and row used), the cells, EOF.
    out = record(0x0000, Bytes().u16(version).b);
    out += record(0x0006, Bytes()
                              .u16(0)
                              .u16(0)
                              .u16(unsigned(columns && rows ? columns - 1 : 0))
                              .u16(unsigned(columns && rows ? rows - 1 : 0))
                              .b);
    out += cells;
    out += record(0x0001, {});
    return true;
}

} // namespace

QString tooManyRows(qint64 rows, int most) {
    return text("Die Tabelle hat %1 Zeilen; dieses Format fasst höchstens %2 Zeilen.").arg(rows).arg(most);
}

QString tooManyColumns(qsizetype columns, int most) {
    return text("Die Tabelle hat %1 Spalten; dieses Format fasst höchstens %2 Spalten.")
        .arg(columns)
        .arg(most);
}

// The row of a text in the list's own numbers (1 for its first row); 0 for the caption row.
QString tooLong(int row, const QString& column, int most) {
    if (row <= 0)
        return text("Die Überschrift der Spalte \"%1\" ist länger als die %2 Zeichen, die dieses Format in "
                    "einer Zelle fasst.")
            .arg(column)
            .arg(most);
    return text("Der Text in Zeile %1, Spalte \"%2\" ist länger als die %3 Zeichen, die dieses Format in "
                "einer "
                "Zelle fasst.")
        .arg(row)
        .arg(column)
        .arg(most);
}

// The same for a format that counts UTF-16 code units, as Excel does: a character beyond the first 65536
// (an emoji) takes two.
QString tooLongUtf16(int row, const QString& column, qsizetype units, int most) {
    if (row <= 0)
        return text("Die Überschrift der Spalte \"%1\" ist %2 UTF-16-Codeeinheiten lang (ein Zeichen "
                    "außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens %3 "
                    "in einer Zelle.")
            .arg(column)
            .arg(units)
            .arg(most);
    return text("Der Text in Zeile %1, Spalte \"%2\" ist %3 UTF-16-Codeeinheiten lang (ein Zeichen "
                "außerhalb der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens %4 in "
                "einer Zelle.")
        .arg(row)
        .arg(column)
        .arg(units)
        .arg(most);
}

bool xls(const Sheet& s, QByteArray& out, QString* error) {
    const qsizetype columns = s.columns.size();
    const qint64 rows = qint64(s.rows) + (s.captions ? 1 : 0);
    if (columns > XlsColumns)
        return failed(error, tooManyColumns(columns, XlsColumns));
    if (rows > XlsRows)
        return failed(error, tooManyRows(s.rows, XlsRows - (s.captions ? 1 : 0)));
    // Texts go to the shared string table once each; their cells (LABELSST) name them by number.
    QStringList strings;
    QHash<QString, quint32> numbers;
    quint32 uses = 0;
    Bytes cells;
    const auto label = [&](int row, int column, int listRow, const QString& t) {
        // An empty text is no cell: readers refuse a string of no characters in the shared table.
        if (t.isEmpty())
            return true;
        // QString counts UTF-16 code units, as the format does.
        if (t.size() > XlsTextLength)
            return failed(error, tooLongUtf16(listRow + 1, s.columns[column], t.size(), XlsTextLength));
        auto found = numbers.constFind(t);
        if (found == numbers.cend()) {
            found = numbers.insert(t, quint32(strings.size()));
            strings << t;
        }
        ++uses;
        cells.b +=
            record(0x00FD, Bytes().u16(unsigned(row)).u16(unsigned(column)).u16(XfDefault).u32(*found).b);
        return true;
    };
    const auto number = [&](int row, int column, quint16 format, double v) {
        cells.b += record(0x0203, Bytes().u16(unsigned(row)).u16(unsigned(column)).u16(format).f64(v).b);
    };
    const bool written = eachCell(s, error, label, [&](int y, int c, int r, const QVariant& v) {
        const Moment m = momentOf(v);
        const std::optional<double> when = m == Moment::None ? std::nullopt : serial(v, m);
        if (m != Moment::None && !when)
            changed(s, Changes::DateAsText, r, c);
        if (when)
            number(y, c, xfOf(m), *when);
        else if (isNumber(v) && fitsDouble(v))
            number(y, c, XfDefault, v.toDouble());
        else {
            // A whole number a double cannot hold keeps its digits as a text.
            if (isNumber(v))
                changed(s, Changes::NumberAsText, r, c);
            return label(y, c, r, s.text(r, c));
        }
        return true;
    });
    if (!written)
        return false;
    out = compoundFile(workbookStream(s, cells.b, strings, uses, quint32(rows), quint16(columns)));
    return true;
}

bool wk1(const Sheet& sheet, QByteArray& out, QString* error) {
    return lotus(sheet, out, error, 0x0406);
}

bool wq1(const Sheet& sheet, QByteArray& out, QString* error) {
    return lotus(sheet, out, error, 0x5120);
}

} // namespace ExportWriters
