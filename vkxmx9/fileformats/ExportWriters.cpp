// What each export format cannot hold, or holds in a form of its own, from its published description or its
// library's documented limits, and what its writer does: a value is written whole, or changed as the format
// allows and said with its places (Changes), or the export is refused naming the place. Every answer of a
// writing library and every error flag of an XML writer is read.
//
// format         | limit or special form                              | written as
// ---------------+----------------------------------------------------+------------------------------------
// XML            | names: XML 1.0 name characters, not beginning with | a name derived, the caption in the
//                | "xml", unique                                      | attribute "caption"; said
// XML, .ods,     | text: no control character but tab, CR and LF; no  | U+000B, U+000C: line break, said;
// .docx          | lone surrogate, U+FFFE, U+FFFF                     | other controls: blank, said; the
//                |                                                    | rest "?", said (xmlText)
// XML            | a bare CR is read as LF                            | "&#13;": whole
// .ods           | white space in a paragraph collapses; tab and line | a paragraph (text:p) a line, blanks
//                | break are elements, but LibreOffice Calc (7.4)     | as text:s with their count, a tab
//                | drops text:tab and text:line-break in a cell; it   | as text:tab and the exact text in
//                | reads a cell's lines from its paragraphs and takes | office:string-value: whole in Calc
//                | office:string-value, where given, as the text      | and in readers that follow the format
// .ods           | dates: years 1 to 9999                             | the date's text, said
// .docx          | tab and line break are run elements                | w:tab, w:br: whole
// .xlsx          | 1 048 576 rows, 16 384 columns                     | refused
//                | a text: 32 767 characters, Excel counting UTF-16   | refused with its place, as .xls
//                | units                                              |
//                | control characters; "_xHHHH_" is read as an escape | the library's _xHHHH_; a literal
//                |                                                    | "_" before xHHHH_ as _x005F_: whole
//                | no lone surrogate, U+FFFE, U+FFFF                  | "?", said
//                | numbers: 16 significant digits; whole numbers to   | rounded, said; beyond: digits as
//                | 2^53                                               | text, said
//                | dates: 1900 to 9999                                | the date's text, said
//                | sheet name: 31 characters, none of []:*?/\, no     | "_" instead (the table's name)
//                | apostrophe first or last                           |
// .xls           | 65 536 rows, 256 columns, 32 767 UTF-16 units a    | refused (OldSpreadsheetWriters)
//                | text                                               |
// .wk1, .wq1     | 8 192 rows, 256 columns, 240 bytes of code page    | refused; controls as blanks, said
//                | 850, one line a label                              |
// dBase          | field names: 10 ASCII letters, digits or "_",      | in capitals; shortened, replaced or
//                | unique, readers ignoring case                      | numbered: said
//                | texts: 254 bytes of Windows-1252; shapelib ends    | cut, said; "?", said; zero as a
//                | one at a zero character                            | blank, said
//                | a value wider than its field (shapelib answers 0)  | refused with its place
//                | numbers: 20 characters                             | rounded, said; column as text, said
//                | dates: years 1 to 9999                             | column as text, said
// SPSS           | names: 64 bytes of letters, digits, _.@#$, a       | changed, said; the caption is the
//                | letter first, no reserved word, unique without     | label (255 bytes)
//                | case                                               |
//                | texts: 32 767 bytes; ReadStat ends one at a zero   | refused with its place; zero as a
//                | character                                          | blank, said
//                | numbers are doubles                                | column as text, said
// LDIF           | attribute names: ASCII letters, digits, "-"        | changed, said
//                | values: safe strings only                          | base64 otherwise: whole
// RTF            | ASCII; line break and tab are control words        | \uN, \line, \tab: whole; U+000B,
//                |                                                    | U+000C \line, other controls blank:
//                |                                                    | said
//                | LibreOffice Writer (7.4) turns a run of blanks in  | a blank not between two other
//                | one text into U+2006 and blank pairs               | characters as a group "{ }": whole
// PDF            | a cell one line of 40 characters of Windows-1252   | cut, blanks, "?": said
// SYLK, DIF      | one line a value; SYLK ends a text at a double     | breaks as blanks, said; SYLK's
//                | quote                                              | quotes as apostrophes, said
// SQL            | a script ends at a zero character                  | zero as a blank, said
// text, CSV,     | every character of the chosen character set        | Windows-1252: "?", said; separators
// SQL, HTML      |                                                    | in unquoted text, said

#include "ExportWriters.h"

#include "ExportWriterSupport.h"
#include "WindowsText.h"
#include "ZipParts.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <shapefil.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace ExportWriters {

bool cancelled(QString* error) {
    if (error)
        *error = QCoreApplication::translate("TfrmDatenModul", "Datenexport wurde vom Benutzer abgebrochen.");
    return false;
}

// A write of the file's library failed: the system's reason where a further write shows it, the target named.
bool writeFailed(const AtomicFile::Replacement& file, QString* error) {
    if (error) {
        const QString reason = AtomicFile::reasonWritesFail(file.path());
        *error = AtomicFile::failureText(
            file.target(), reason.isEmpty() ? QCoreApplication::translate("TfrmDatenModul",
                                                                          "Datei kann nicht angelegt werden.")
                                            : reason);
    }
    return false;
}

// A cell the library refused: the file named, the cell by its place (listRow -1 for the captions), the
// reason.
bool cellRefused(const Sheet& s, const QString& target, int listRow, int column, const QString& reason,
                 QString* error) {
    if (error) {
        const QString where =
            listRow < 0 ? QCoreApplication::translate("TfrmDatenModul", "Überschrift der Spalte \"%1\"")
                              .arg(s.columns.value(column))
                        : QCoreApplication::translate("TfrmDatenModul", "Zeile %1, Spalte \"%2\"")
                              .arg(listRow + 1)
                              .arg(s.columns.value(column));
        *error = AtomicFile::failureText(
            target,
            QCoreApplication::translate("TfrmDatenModul", "Die Zelle (%1) kann nicht geschrieben werden: %2")
                .arg(where, reason));
    }
    return false;
}

bool step(const Sheet& s, int row) {
    return !s.step || s.step(row);
}

namespace {

// A number as a program reads it back: a point, no grouping, all digits of a double.
QString plainNumber(const QVariant& v) {
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

// A name made of the characters allowed: others become "_"; it starts with a letter.
QString identifier(const QString& name, const std::function<bool(QChar)>& allowed) {
    QString out;
    for (const QChar c : name)
        out += allowed(c) ? c : u'_';
    if (out.isEmpty() || !out[0].isLetter())
        out.prepend(u'F');
    return out;
}

Moment momentOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().isValid() ? Moment::Date : Moment::None;
    case QMetaType::QTime:
        return v.toTime().isValid() ? Moment::Time : Moment::None;
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? Moment::DateTime : Moment::None;
    default:
        return Moment::None;
    }
}

namespace {

// One part of a date or time format as the export specification writes it (Qt's letters): a field (its
// letter, repeated count times; "A" for AM/PM) or literal text.
struct FormatPart {
    QChar letter;
    int count = 0;
    QString literal;
};

QList<FormatPart> formatParts(const QString& f) {
    QList<FormatPart> parts;
    const auto literal = [&parts](const QString& text) {
        if (!parts.isEmpty() && parts.last().count == 0)
            parts.last().literal += text;
        else
            parts << FormatPart{QChar(), 0, text};
    };
    for (qsizetype i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == u'\'') {
            // Quoted text; two quotes are one.
            QString text;
            qsizetype j = i + 1;
            if (j < f.size() && f[j] == u'\'') {
                literal(QStringLiteral("'"));
                i = j + 1;
                continue;
            }
            for (; j < f.size(); ++j) {
                if (f[j] == u'\'') {
                    if (j + 1 < f.size() && f[j + 1] == u'\'') {
                        text += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += f[j];
            }
            literal(text);
            i = j + 1;
            continue;
        }
        if (QStringLiteral("dMyhHmszaA").contains(c)) {
            qsizetype j = i;
            while (j < f.size() && f[j] == c)
                ++j;
            if (c == u'a' || c == u'A') {
                if (j < f.size() && (f[j] == u'p' || f[j] == u'P'))
                    ++j;
                parts << FormatPart{u'A', 1, {}};
            } else {
                parts << FormatPart{c, int(j - i), {}};
            }
            i = j;
            continue;
        }
        literal(QString(c));
        ++i;
    }
    return parts;
}

// The format as a spreadsheet number format ("dd.mm.yyyy hh:mm:ss"): literal text escaped.
QString spreadsheetFormat(const QString& qtFormat) {
    QString out;
    for (const FormatPart& p : formatParts(qtFormat)) {
        if (p.count == 0) {
            for (const QChar c : p.literal)
                out += QStringLiteral(" :-/.").contains(c) ? QString(c) : QStringLiteral("\\") + c;
            continue;
        }
        const int n = p.count;
        switch (p.letter.unicode()) {
        case 'd':
            out += QString(std::min(n, 4), u'd');
            break;
        case 'M':
            out += QString(std::min(n, 4), u'm');
            break;
        case 'y':
            out += n >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy");
            break;
        case 'h':
        case 'H':
            out += n >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
            break;
        case 'm':
            out += n >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
            break;
        case 's':
            out += n >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
            break;
        case 'z':
            // Fractions of a second follow a point in these formats, whatever separator the text used.
            if (out.endsWith(QStringLiteral("\\,")))
                out.chop(2);
            if (!out.endsWith(u'.'))
                out += u'.';
            out += n >= 3 ? QStringLiteral("000") : QStringLiteral("0");
            break;
        case 'A':
            out += QStringLiteral("AM/PM");
            break;
        }
    }
    return out;
}

// The format for a kind of cell: the export specification's date form, time form, or both.
QString momentFormat(const Sheet& s, Moment m) {
    return m == Moment::Date   ? s.dateFormat
           : m == Moment::Time ? s.timeFormat
                               : s.dateFormat + u' ' + s.timeFormat;
}

} // namespace

QString spreadsheetNumberFormat(const Sheet& s, const QVariant& value) {
    const Moment m = momentOf(value);
    return m == Moment::None ? QString() : spreadsheetFormat(momentFormat(s, m));
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool fitsDouble(const QVariant& v) {
    // Beyond 2^53 a double holds only some whole numbers, and writers of 16 digits (libxlsxwriter) not even
    // those.
    constexpr qint64 Exact = qint64(1) << 53;
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return v.toLongLong() >= -Exact && v.toLongLong() <= Exact;
    case QMetaType::ULongLong:
        return v.toULongLong() <= quint64(Exact);
    default:
        return isNumber(v); // doubles, and whole numbers of 32 bits and less
    }
}

void Changes::add(Kind kind, int row, const QString& column) {
    constexpr qsizetype Named = 10;
    Places& p = m_kinds[kind];
    ++p.count;
    if (p.first.size() < Named)
        p.first << (row <= 0 ? QCoreApplication::translate("TfrmDatenModul", "Überschrift der Spalte \"%1\"")
                                   .arg(column)
                             : QCoreApplication::translate("TfrmDatenModul", "Zeile %1, Spalte \"%2\"")
                                   .arg(row)
                                   .arg(column));
}

void Changes::addName(const QString& column, const QString& written) {
    constexpr qsizetype Named = 10;
    Places& p = m_kinds[NameChanged];
    ++p.count;
    if (p.first.size() < Named)
        p.first
            << QCoreApplication::translate("TfrmDatenModul", "Spalte \"%1\" als \"%2\"").arg(column, written);
}

QString Changes::text() const {
    QStringList paragraphs;
    for (const auto& [kind, places] : m_kinds) {
        static const char* const What[] = {
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Zeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht "
                              "fasst, wurden als Leerzeichen geschrieben: %1."),
            QT_TRANSLATE_NOOP(
                "TfrmDatenModul",
                "Zahlen, die dieses Format nicht genau fasst, wurden als Text geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul", "Spalten mit Zahlen, die dieses Format nicht genau fasst, "
                                                "wurden ganz als Text geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Doppelte Anführungszeichen, die dieses Format in Texten nicht "
                              "fasst, wurden als Apostrophe geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Zahlen, die dieses Format nicht genau fasst, wurden gerundet: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul", "Texte, die länger sind, als dieses Format in einer Zelle "
                                                "fasst, wurden gekürzt: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul", "Zeichen, die der Zeichensatz dieses Formats nicht kennt, "
                                                "wurden als \"?\" geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Daten außerhalb der Jahre, die dieses Format fasst, wurden als "
                              "Text geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Texte, die das Feld- oder Datensatztrennzeichen enthalten, wurden unverändert "
                              "geschrieben; wer die Datei liest, trennt sie dort: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Manuelle Zeilenumbrüche und Seitenumbrüche (Steuerzeichen, wie Word sie in "
                              "kopiertem Text hinterlässt), die dieses Format nicht fasst, wurden als "
                              "Zeilenumbruch geschrieben: %1."),
            QT_TRANSLATE_NOOP("TfrmDatenModul",
                              "Spaltennamen, die dieses Format nicht fasst, wurden unter einem Namen "
                              "geschrieben, den es fasst: %1.")};
        QString where = places.first.join(QStringLiteral("; "));
        if (places.count > places.first.size())
            where += u' ' + QCoreApplication::translate("TfrmDatenModul", "und %1 weitere Zellen")
                                .arg(places.count - places.first.size());
        paragraphs << QCoreApplication::translate("TfrmDatenModul", What[kind]).arg(where);
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

// At most the 16 that SPSS shows.
int decimalsOf(double v) {
    const QString n = QString::number(v, 'e', QLocale::FloatingPointShortest);
    const qsizetype e = n.indexOf(u'e');
    const qsizetype point = n.indexOf(u'.');
    const int digits = point < 0 ? 0 : int(e - point - 1);
    return std::clamp(digits - n.mid(e + 1).toInt(), 0, 16);
}

bool dateWithin(const QVariant& v, const QDate& first, const QDate& last) {
    const Moment m = momentOf(v);
    if (m != Moment::Date && m != Moment::DateTime)
        return true;
    const QDate d = m == Moment::Date ? v.toDate() : v.toDateTime().date();
    return d >= first && d <= last;
}

void changed(const Sheet& s, Changes::Kind kind, int listRow, int column) {
    if (s.changes)
        s.changes->add(kind, listRow + 1, s.columns.value(column));
}

// An XML name every parser takes, whichever edition of XML 1.0 it follows: ASCII letters and digits, "_",
// "-", "." and the letters of Latin-1 (umlauts, ß); every other character becomes "_". It begins with a
// letter or "_", and not with "xml" in any case, which XML keeps for itself.
QString xmlName(const QString& caption) {
    QString name;
    for (const QChar c : caption) {
        const char16_t u = c.unicode();
        const bool latin1Letter = u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7;
        const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'_' || u == u'-' || u == u'.';
        name += ascii || latin1Letter ? c : QChar(u'_');
    }
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_') ||
        name.startsWith(QStringLiteral("xml"), Qt::CaseInsensitive))
        name.prepend(u'_');
    return name;
}

bool isXmlNameOf(QStringView name, QStringView caption) {
    const QString made = xmlName(caption.toString());
    if (name == made)
        return true;
    if (!name.startsWith(made) || name.size() < made.size() + 2 || name[made.size()] != u'_')
        return false;
    bool ok = false;
    return name.mid(made.size() + 1).toInt(&ok) >= 2 && ok && name[made.size() + 1] != u'0';
}

QString xmlText(const Sheet& s, const QString& t, int listRow, int column, bool controls) {
    QString out = t;
    bool breaks = false, blanks = false, replaced = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (!controls && c < 0x20) {
            continue;
        } else if (c == 0x0B || c == 0x0C) {
            out[i] = u'\n';
            breaks = true;
        } else if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            out[i] = u' ';
            blanks = true;
        } else if (c == 0xFFFE || c == 0xFFFF) {
            out[i] = u'?';
            replaced = true;
        } else if (QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out[i] = u'?';
            replaced = true;
        }
    }
    if (breaks)
        changed(s, Changes::BreaksAsLineBreaks, listRow, column);
    if (blanks)
        changed(s, Changes::BreaksAsBlanks, listRow, column);
    if (replaced)
        changed(s, Changes::CharactersReplaced, listRow, column);
    return out;
}

bool sql(const Sheet& s, QString& out, QString* error) {
    const auto quoteName = [](QString n) { return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    QStringList names;
    for (const QString& c : s.columns)
        names << quoteName(c);
    const QString head =
        QStringLiteral("INSERT INTO ") + quoteName(s.name.isEmpty() ? QStringLiteral("Data") : s.name) +
        QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        QStringList values;
        for (int c = 0; c < s.columns.size(); ++c) {
            const QVariant v = s.value(r, c);
            if (!v.isValid() || v.isNull())
                values << QStringLiteral("NULL");
            else if (isNumber(v))
                values << plainNumber(v);
            else {
                // SQL parsers end a script at a zero character: one becomes a blank, said.
                QString t = s.text(r, c);
                if (t.contains(QChar(0))) {
                    changed(s, Changes::BreaksAsBlanks, r, c);
                    t.replace(QChar(0), u' ');
                }
                values << u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
            }
        }
        out += head + values.join(QStringLiteral(", ")) + QStringLiteral(");\r\n");
    }
    return true;
}

bool sylk(const Sheet& s, QString& out, QString* error) {
    // Text cells: a ";" doubled; line breaks become blanks (a record is one line) and double quotes
    // apostrophes (a text ends at one), both said.
    const auto textCell = [&s](QString t, int listRow, int column) {
        if (t.contains(u'\r') || t.contains(u'\n'))
            changed(s, Changes::BreaksAsBlanks, listRow, column);
        if (t.contains(u'"'))
            changed(s, Changes::QuotesAsApostrophes, listRow, column);
        t.replace(u';', QStringLiteral(";;")).replace(u'"', QStringLiteral("'"));
        t.replace(u'\r', u' ').replace(u'\n', u' ');
        return u'"' + t + u'"';
    };
    out = QStringLiteral("ID;PMX9\r\n");
    int y = 1;
    if (s.captions) {
        for (int c = 0; c < s.columns.size(); ++c)
            out += QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(y).arg(c + 1).arg(textCell(s.columns[c], -1, c));
        ++y;
    }
    for (int r = 0; r < s.rows; ++r, ++y) {
        if (!step(s, r))
            return cancelled(error);
        for (int c = 0; c < s.columns.size(); ++c) {
            const QVariant v = s.value(r, c);
            if (!v.isValid() || v.isNull())
                continue;
            out += QStringLiteral("C;Y%1;X%2;K%3\r\n")
                       .arg(y)
                       .arg(c + 1)
                       .arg(isNumber(v) ? plainNumber(v) : textCell(s.text(r, c), r, c));
        }
    }
    out += QStringLiteral("E\r\n");
    return true;
}

bool dif(const Sheet& s, QString& out, QString* error) {
    // A value is one line: line breaks become blanks, said.
    const auto textCell = [&s](QString t, int listRow, int column) {
        if (t.contains(u'\r') || t.contains(u'\n')) {
            changed(s, Changes::BreaksAsBlanks, listRow, column);
            t.replace(u'\r', u' ').replace(u'\n', u' ');
        }
        return QStringLiteral("1,0\r\n\"") + t.replace(u'"', QStringLiteral("\"\"")) +
               QStringLiteral("\"\r\n");
    };
    const int rows = s.rows + (s.captions ? 1 : 0);
    out = QStringLiteral("TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0,%1\r\n\"\"\r\nTUPLES\r\n0,%"
                         "2\r\n\"\"\r\nDATA\r\n0,0\r\n\"\"\r\n")
              .arg(s.columns.size())
              .arg(rows);
    if (s.captions) {
        out += QStringLiteral("-1,0\r\nBOT\r\n");
        for (int c = 0; c < s.columns.size(); ++c)
            out += textCell(s.columns[c], -1, c);
    }
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        out += QStringLiteral("-1,0\r\nBOT\r\n");
        for (int c = 0; c < s.columns.size(); ++c) {
            const QVariant v = s.value(r, c);
            if (isNumber(v))
                out += QStringLiteral("0,") + plainNumber(v) + QStringLiteral("\r\nV\r\n");
            else
                out += textCell(v.isValid() ? s.text(r, c) : QString(), r, c);
        }
    }
    out += QStringLiteral("-1,0\r\nEOD\r\n");
    return true;
}

bool ldif(const Sheet& s, QByteArray& out, QString* error) {
    // Attribute names: letters, digits and "-", starting with a letter; the same name twice gets a number.
    QStringList attributes;
    for (const QString& c : s.columns) {
        QString a = identifier(
            c, [](QChar ch) { return ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == u'-'); });
        a.replace(u'_', u'-');
        QString unique = a;
        for (int n = 2; attributes.contains(unique, Qt::CaseInsensitive); ++n)
            unique = a + QString::number(n);
        attributes << unique;
        if (unique != c && s.changes)
            s.changes->addName(c, unique);
    }
    const QByteArray unit = identifier(s.name.isEmpty() ? QStringLiteral("Data") : s.name, [](QChar ch) {
                                return ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == u'-');
                            }).toLatin1();
    // A value that is not a safe string (non-ASCII, line breaks, a leading blank, ":" or "<", a trailing
    // blank) is written in base64 after "::".
    const auto line = [](const QByteArray& attribute, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        bool safe = !bytes.startsWith(' ') && !bytes.startsWith(':') && !bytes.startsWith('<') &&
                    !bytes.endsWith(' ');
        for (const char c : bytes)
            safe = safe && c > 0 && c != '\r' && c != '\n';
        return safe ? attribute + ": " + bytes + '\n' : attribute + ":: " + bytes.toBase64() + '\n';
    };
    out = "version: 1\n";
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        out += "\ndn: cn=" + QByteArray::number(r + 1) + ",ou=" + unit +
               "\nobjectClass: top\ncn: " + QByteArray::number(r + 1) + '\n';
        for (int c = 0; c < s.columns.size(); ++c) {
            const QVariant v = s.value(r, c);
            if (v.isValid() && !v.isNull())
                out += line(attributes[c].toLatin1(), s.text(r, c));
        }
    }
    return true;
}

bool rtf(const Sheet& s, QByteArray& out, QString* error) {
    // Text in RTF: control characters escaped, everything outside ASCII as a Unicode escape. A line break (CR
    // LF, CR, LF) is a line of the cell, as is Word's manual line or page break (said); other control
    // characters are blanks (said). A blank that does not stand between two other characters (one of several
    // in a row, or at a line's start or end) is a group of its own, which every reader takes as the blank it
    // is: LibreOffice Writer reads a run of blanks within one text as other, narrower spaces.
    const auto escaped = [&s](const QString& t, int listRow, int column) {
        QByteArray o;
        bool breaks = false, blanks = false;
        const auto plain = [&t](qsizetype i) {
            return i >= 0 && i < t.size() && t[i] != u' ' && t[i].unicode() >= 32;
        };
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            const ushort u = c.unicode();
            if (c == u' ' && !(plain(i - 1) && plain(i + 1)))
                o += "{ }";
            else if (c == u'\\' || c == u'{' || c == u'}')
                o += '\\' + QByteArray(1, char(u));
            else if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
                continue;
            else if (c == u'\n' || c == u'\r')
                o += "\\line ";
            else if (u == 0x0B || u == 0x0C) {
                o += "\\line ";
                breaks = true;
            } else if (c == u'\t')
                o += "\\tab ";
            else if (u < 32) {
                o += plain(i - 1) && plain(i + 1) ? " " : "{ }";
                blanks = true;
            } else if (u < 128)
                o += char(u);
            else
                o += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
        if (breaks)
            changed(s, Changes::BreaksAsLineBreaks, listRow, column);
        if (blanks)
            changed(s, Changes::BreaksAsBlanks, listRow, column);
        return o;
    };
    const int count = int(s.columns.size());
    // Columns share the width of a landscape page (in twips) between its margins.
    const int width = count ? std::max(300, 14000 / count) : 14000;
    QByteArray rowHead = "\\trowd\\trgaph70";
    for (int c = 0; c < count; ++c)
        rowHead += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                   QByteArray::number((c + 1) * width);
    rowHead += '\n';
    const auto row = [&](const std::function<QString(int)>& cell, int listRow) {
        QByteArray o = rowHead;
        for (int c = 0; c < count; ++c)
            o += "\\pard\\intbl " + escaped(cell(c), listRow, c) + "\\cell\n";
        return o + "\\row\n";
    };
    out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss "
          "Arial;}}\\landscape\\paperw16838\\paperh11906"
          "\\margl1134\\margr1134\\fs16\n";
    if (s.captions)
        out += row([&](int c) { return s.columns[c]; }, -1);
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        out += row([&](int c) { return s.text(r, c); }, r);
    }
    out += "\\pard\\par}\n";
    return true;
}

bool pdf(const Sheet& s, QByteArray& out, QString* error) {
    // Lines of text in a fixed-width font, columns padded to their widest value (at most 40 characters), on
    // landscape A4 pages; the caption line repeats on every page. The font's size shrinks so that a line
    // fits the page's width.
    constexpr double PageWidth = 842, PageHeight = 595, Margin = 36;
    const int count = int(s.columns.size());
    QList<int> widths(count, 1);
    QList<QStringList> lines;
    // A cell is one line of at most 40 characters of Windows-1252 (the standard font's); what does not fit is
    // said.
    constexpr int Widest = 40;
    const auto cellText = [&s](QString t, int listRow, int column) {
        bool blanked = false;
        for (QChar& ch : t)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
                ch = u' ';
                blanked = true;
            }
        if (blanked)
            changed(s, Changes::BreaksAsBlanks, listRow, column);
        if (t.size() > Widest) {
            changed(s, Changes::TextCut, listRow, column);
            t = t.left(Widest - (t[Widest - 1].isHighSurrogate() ? 1 : 0));
        }
        if (decodeAnsi(encodeAnsi(t)) != t)
            changed(s, Changes::CharactersReplaced, listRow, column);
        return t;
    };
    QStringList captions;
    if (s.captions)
        for (int c = 0; c < count; ++c) {
            captions << cellText(s.columns[c], -1, c);
            widths[c] = std::max(widths[c], int(captions.last().size()));
        }
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        QStringList line;
        for (int c = 0; c < count; ++c) {
            line << cellText(s.text(r, c), r, c);
            widths[c] = std::max(widths[c], int(line.last().size()));
        }
        lines << line;
    }
    int chars = 0;
    for (int w : widths)
        chars += w + 2;
    const double size = std::clamp((PageWidth - 2 * Margin) / (0.6 * std::max(chars, 1)), 4.0, 9.0);
    const double leading = size * 1.25;
    const int perPage = std::max(1, int((PageHeight - 2 * Margin) / leading) - (s.captions ? 1 : 0));
    const auto pdfText = [&](const QStringList& cells) {
        QString t;
        for (int c = 0; c < count; ++c)
            t += cells.value(c).leftJustified(widths[c] + 2, u' ');
        QByteArray o;
        for (const char b : encodeAnsi(t.trimmed())) {
            if (b == '(' || b == ')' || b == '\\')
                o += '\\';
            o += b;
        }
        return '(' + o + ") Tj\n";
    };
    QList<QByteArray> objects;                                     // object n+1 is objects[n]
    objects << "<< /Type /Catalog /Pages 2 0 R >>" << QByteArray() /* pages, below */
            << "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";
    QList<int> pageObjects;
    const int pages = std::max(1, int((lines.size() + perPage - 1) / perPage));
    for (int p = 0; p < pages; ++p) {
        QByteArray content = "BT\n/F1 " + QByteArray::number(size, 'f', 2) + " Tf\n" +
                             QByteArray::number(leading, 'f', 2) + " TL\n" + QByteArray::number(Margin) +
                             ' ' + QByteArray::number(PageHeight - Margin - size, 'f', 2) + " Td\n";
        if (s.captions)
            content += pdfText(captions) + "T*\n";
        for (qsizetype l = qsizetype(p) * perPage; l < std::min(lines.size(), qsizetype(p + 1) * perPage);
             ++l)
            content += pdfText(lines[l]) + "T*\n";
        content += "ET\n";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "endstream";
        const int contentObject = int(objects.size());
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   QByteArray::number(contentObject) + " 0 R >>";
        pageObjects << int(objects.size());
    }
    QByteArray kids;
    for (int p : pageObjects)
        kids += QByteArray::number(p) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects << "<< /Producer (MX9) /Subject (MX9 PDF export) >>";
    out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Info " +
           QByteArray::number(objects.size()) + " 0 R >>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return true;
}

namespace {

// A text as the paragraphs of an OpenDocument cell, one a line (CR LF, CR and LF alike end one): that is how
// spreadsheets write and read a cell of several lines (LibreOffice Calc drops a text:line-break in a cell).
// Readers collapse white space, so a blank at the start or the end of a line, or one of several in a row, is
// a space element (text:s, with their count); a tab is text:tab, which Calc drops too: a cell holding one
// carries its exact text in office:string-value as well (odfStringValue). The text is one XML 1.0 holds
// (xmlText).
void odfParagraphs(QXmlStreamWriter& x, const QString& ns, const QString& t) {
    const auto blankAt = [&t](qsizetype i) {
        return i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n');
    };
    qsizetype i = 0;
    for (;;) {
        x.writeStartElement(ns, QStringLiteral("p"));
        QString run;
        const auto flush = [&] {
            if (!run.isEmpty())
                x.writeCharacters(run);
            run.clear();
        };
        for (; i < t.size() && t[i] != u'\r' && t[i] != u'\n'; ++i) {
            const QChar c = t[i];
            if (c == u'\t') {
                flush();
                x.writeEmptyElement(ns, QStringLiteral("tab"));
            } else if (c == u' ') {
                qsizetype end = i;
                while (end < t.size() && t[end] == u' ')
                    ++end;
                const qsizetype count = end - i;
                // One blank between two other characters of the same line stays as it is.
                if (count == 1 && !run.isEmpty() && end < t.size() && !blankAt(end)) {
                    run += u' ';
                } else {
                    flush();
                    x.writeEmptyElement(ns, QStringLiteral("s"));
                    if (count > 1)
                        x.writeAttribute(ns, QStringLiteral("c"), QString::number(count));
                }
                i = end - 1;
            } else {
                run += c;
            }
        }
        flush();
        x.writeEndElement();
        if (i >= t.size())
            return;
        // The line's end: CR LF is one.
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
            ++i;
        ++i;
    }
}

// The exact text of a cell whose paragraphs LibreOffice Calc would not read whole (it holds a tab), with its
// line ends as line feeds; empty where the paragraphs suffice.
std::optional<QString> odfStringValue(const QString& t) {
    if (!t.contains(u'\t'))
        return std::nullopt;
    QString value = t;
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return value;
}

} // namespace

bool ods(const Sheet& s, QByteArray& out, QString* error) {
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
    const QString number = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
    const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
    QByteArray content;
    QXmlStreamWriter x(&content);
    // The display forms of dates, times and both: a data style each, and a cell style that uses it.
    const auto dataStyle = [&](Moment m) {
        const QString name = QStringLiteral("N%1").arg(int(m));
        x.writeStartElement(number,
                            m == Moment::Time ? QStringLiteral("time-style") : QStringLiteral("date-style"));
        x.writeAttribute(style, QStringLiteral("name"), name);
        const QList<FormatPart> parts = formatParts(momentFormat(s, m));
        for (int i = 0; i < parts.size(); ++i) {
            const FormatPart& p = parts[i];
            if (p.count == 0) {
                // A separator before fractions of a second belongs to the seconds.
                if (i + 1 < parts.size() && parts[i + 1].letter == u'z')
                    continue;
                x.writeTextElement(number, QStringLiteral("text"), p.literal);
                continue;
            }
            // Fractions of a second are written with the seconds.
            if (p.letter == u'z')
                continue;
            const bool longForm =
                p.count == 2 || (p.count >= 4 && p.letter != u'y') || (p.count >= 3 && p.letter == u'y');
            const char* element = "am-pm";
            switch (p.letter.unicode()) {
            case 'd':
                element = p.count >= 3 ? "day-of-week" : "day";
                break;
            case 'M':
                element = "month";
                break;
            case 'y':
                element = "year";
                break;
            case 'h':
            case 'H':
                element = "hours";
                break;
            case 'm':
                element = "minutes";
                break;
            case 's':
                element = "seconds";
                break;
            }
            x.writeStartElement(number, QString::fromLatin1(element));
            if (longForm && p.letter != u'A')
                x.writeAttribute(number, QStringLiteral("style"), QStringLiteral("long"));
            if (p.letter == u'M' && p.count >= 3)
                x.writeAttribute(number, QStringLiteral("textual"), QStringLiteral("true"));
            if (p.letter == u's' && i + 2 < parts.size() && parts[i + 2].letter == u'z')
                x.writeAttribute(number, QStringLiteral("decimal-places"),
                                 QString::number(std::min(parts[i + 2].count, 3)));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeStartElement(style, QStringLiteral("style"));
        x.writeAttribute(style, QStringLiteral("name"), QStringLiteral("ce%1").arg(int(m)));
        x.writeAttribute(style, QStringLiteral("family"), QStringLiteral("table-cell"));
        x.writeAttribute(style, QStringLiteral("data-style-name"), name);
        x.writeEndElement();
    };
    x.writeStartDocument();
    x.writeNamespace(office, QStringLiteral("office"));
    x.writeNamespace(table, QStringLiteral("table"));
    x.writeNamespace(text, QStringLiteral("text"));
    x.writeNamespace(number, QStringLiteral("number"));
    x.writeNamespace(style, QStringLiteral("style"));
    x.writeStartElement(office, QStringLiteral("document-content"));
    x.writeAttribute(office, QStringLiteral("version"), QStringLiteral("1.2"));
    x.writeStartElement(office, QStringLiteral("automatic-styles"));
    for (const Moment m : {Moment::Date, Moment::Time, Moment::DateTime})
        dataStyle(m);
    x.writeEndElement();
    x.writeStartElement(office, QStringLiteral("body"));
    x.writeStartElement(office, QStringLiteral("spreadsheet"));
    x.writeStartElement(table, QStringLiteral("table"));
    x.writeAttribute(table, QStringLiteral("name"), s.name.isEmpty() ? QStringLiteral("Data") : s.name);
    const auto cell = [&](const QVariant& v, const QString& shown, int listRow, int column) {
        x.writeStartElement(table, QStringLiteral("table-cell"));
        const bool held = v.isValid() && !v.isNull();
        const QString written = held ? xmlText(s, shown, listRow, column) : QString();
        const Moment moment = momentOf(v);
        if (moment != Moment::None) {
            // Dates and times as the format's own values, shown in the export specification's forms.
            x.writeAttribute(table, QStringLiteral("style-name"), QStringLiteral("ce%1").arg(int(moment)));
            if (moment == Moment::Time) {
                const QTime t = v.toTime();
                x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("time"));
                x.writeAttribute(office, QStringLiteral("time-value"),
                                 t.toString(t.msec() ? QStringLiteral("'PT'HH'H'mm'M'ss.zzz'S'")
                                                     : QStringLiteral("'PT'HH'H'mm'M'ss'S'")));
            } else if (moment == Moment::Date) {
                x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("date"));
                x.writeAttribute(office, QStringLiteral("date-value"), v.toDate().toString(Qt::ISODate));
            } else {
                const QDateTime when = v.toDateTime();
                x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("date"));
                x.writeAttribute(office, QStringLiteral("date-value"),
                                 when.toString(when.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                                  : QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
            }
        } else if (isNumber(v)) {
            x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("float"));
            x.writeAttribute(office, QStringLiteral("value"), plainNumber(v));
        } else if (held) {
            x.writeAttribute(office, QStringLiteral("value-type"), QStringLiteral("string"));
            if (const std::optional<QString> exact = odfStringValue(written))
                x.writeAttribute(office, QStringLiteral("string-value"), *exact);
        }
        if (held)
            odfParagraphs(x, text, written);
        x.writeEndElement();
    };
    if (s.captions) {
        x.writeStartElement(table, QStringLiteral("table-row"));
        for (int c = 0; c < s.columns.size(); ++c)
            cell(s.columns[c], s.columns[c], -1, c);
        x.writeEndElement();
    }
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        x.writeStartElement(table, QStringLiteral("table-row"));
        for (int c = 0; c < s.columns.size(); ++c) {
            // ISO dates have four-digit years.
            QVariant v = s.value(r, c);
            if (!dateWithin(v, QDate(1, 1, 1), QDate(9999, 12, 31))) {
                changed(s, Changes::DateAsText, r, c);
                v = s.text(r, c);
            }
            cell(v, s.text(r, c), r, c);
        }
        x.writeEndElement();
    }
    x.writeEndDocument();
    // The writer refuses what XML cannot hold, which xmlText has replaced; a refusal left would be a broken
    // file.
    if (x.hasError()) {
        if (error)
            *error = QCoreApplication::translate("TfrmDatenModul", "Datei kann nicht angelegt werden.");
        return false;
    }
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
        " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    // The media type comes first and unpacked, so that the file is recognised by its first bytes.
    ZipParts::MemoryZip zip;
    if (!zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", true) ||
        !zip.add("content.xml", content, false) || !zip.add("META-INF/manifest.xml", manifest, false) ||
        !zip.finish()) {
        if (error)
            *error = zip.error();
        return false;
    }
    out = zip.bytes;
    return true;
}

bool xlsx(const Sheet& s, const AtomicFile::Replacement& file, QString* error) {
    // A refusal names the file, as a failed write does.
    const auto failed = [error, &file](const QString& why) {
        if (error)
            *error = AtomicFile::failureText(file.target(), why);
        return false;
    };
    // What a worksheet holds (the library refuses more): 1 048 576 rows, the caption row one of them, and
    // 16 384 columns.
    const qint64 rows = qint64(s.rows) + (s.captions ? 1 : 0);
    if (s.columns.size() > LXW_COL_MAX)
        return failed(tooManyColumns(s.columns.size(), LXW_COL_MAX));
    if (rows > LXW_ROW_MAX)
        return failed(tooManyRows(s.rows, LXW_ROW_MAX - (s.captions ? 1 : 0)));
    const QString fileName = file.path();
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* book = workbook_new(path.constData());
    if (!book)
        return writeFailed(file, error);
    // Sheet names: at most 31 characters, none of []:*?/\, no apostrophe at the start or the end.
    QString sheetName = s.name.isEmpty() ? QStringLiteral("Data") : s.name.left(31);
    if (sheetName.size() == 31 && sheetName.back().isHighSurrogate())
        sheetName.chop(1);
    for (qsizetype i = 0; i < sheetName.size(); ++i)
        if (QStringLiteral("[]:*?/\\").contains(sheetName[i]) || sheetName[i].unicode() < 0x20 ||
            (sheetName[i] == u'\'' && (i == 0 || i + 1 == sheetName.size())))
            sheetName[i] = u'_';
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
    if (!sheet)
        sheet = workbook_add_worksheet(book, nullptr);
    // The display forms of dates, times and both.
    lxw_format* formats[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const Moment m : {Moment::Date, Moment::Time, Moment::DateTime}) {
        formats[int(m)] = workbook_add_format(book);
        if (formats[int(m)])
            format_set_num_format(formats[int(m)],
                                  spreadsheetFormat(momentFormat(s, m)).toUtf8().constData());
    }
    bool ok = sheet && formats[1] && formats[2] && formats[3];
    if (!ok)
        writeFailed(file, error);
    // Every cell's answer of the library is read: a refused cell fails the export, naming the cell. A text
    // holds 32 767 characters, which Excel counts in UTF-16 code units (the library in characters, so
    // that it never refuses one within this bound); a longer one is refused, as in Excel 97 workbooks, since
    // a remark cut is a remark lost. Control characters the library stores in Excel's own escapes
    // (_x000B_); characters XML cannot hold at all become "?", said.
    constexpr int TextLength = 32767;
    const auto refused = [&](lxw_error e, int listRow, int column) {
        if (e == LXW_NO_ERROR)
            return true;
        ok = cellRefused(s, file.target(), listRow, column, QString::fromUtf8(lxw_strerror(e)), error);
        return false;
    };
    const auto writeText = [&](lxw_row_t y, int column, int listRow, const QString& t) {
        if (t.size() > TextLength) {
            ok = failed(tooLongUtf16(listRow + 1, s.columns[column], t.size(), TextLength));
            return false;
        }
        // Excel reads "_x" with four hexadecimal digits and "_" as the character of that number (the escape
        // the library stores control characters in): such a sequence of the text itself keeps its "_" in
        // the same escape, "_x005F_".
        static const QRegularExpression escapeLike(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
        const QString kept =
            xmlText(s, t, listRow, column, false).replace(escapeLike, QStringLiteral("_x005F_"));
        return refused(
            worksheet_write_string(sheet, y, lxw_col_t(column), kept.toUtf8().constData(), nullptr), listRow,
            column);
    };
    lxw_row_t y = 0;
    if (ok && s.captions) {
        for (int c = 0; c < s.columns.size() && ok; ++c)
            writeText(y, c, -1, s.columns[c]);
        ++y;
    }
    for (int r = 0; r < s.rows && ok; ++r, ++y) {
        if (!step(s, r)) {
            ok = cancelled(error);
            break;
        }
        for (int c = 0; c < s.columns.size() && ok; ++c) {
            QVariant v = s.value(r, c);
            // Excel's dates begin in 1900 and end in 9999; others are written as text.
            if (!dateWithin(v, QDate(1900, 1, 1), QDate(9999, 12, 31))) {
                changed(s, Changes::DateAsText, r, c);
                v = s.text(r, c);
            }
            const Moment moment = momentOf(v);
            if (moment != Moment::None) {
                // A time alone is a day's fraction, without a date.
                const QDate d = moment == Moment::Date       ? v.toDate()
                                : moment == Moment::DateTime ? v.toDateTime().date()
                                                             : QDate();
                const QTime t = moment == Moment::Time       ? v.toTime()
                                : moment == Moment::DateTime ? v.toDateTime().time()
                                                             : QTime(0, 0);
                lxw_datetime when{};
                if (d.isValid()) {
                    when.year = d.year();
                    when.month = d.month();
                    when.day = d.day();
                }
                when.hour = t.hour();
                when.min = t.minute();
                when.sec = t.second() + t.msec() / 1000.0;
                refused(worksheet_write_datetime(sheet, y, lxw_col_t(c), &when, formats[int(moment)]), r, c);
            } else if (isNumber(v) && fitsDouble(v)) {
                // The library writes 16 significant digits: a double that needs 17 loses its last one.
                const double d = v.toDouble();
                if (QByteArray::number(d, 'g', 16).toDouble() != d)
                    changed(s, Changes::NumberRounded, r, c);
                refused(worksheet_write_number(sheet, y, lxw_col_t(c), d, nullptr), r, c);
            } else if (v.isValid() && !v.isNull()) {
                // A whole number a double cannot hold keeps its digits as a text.
                if (isNumber(v))
                    changed(s, Changes::NumberAsText, r, c);
                writeText(y, c, r, s.text(r, c));
            }
        }
    }
    const lxw_error closed = workbook_close(book);
    if (ok && closed != LXW_NO_ERROR)
        return writeFailed(file, error);
    // The library's zip writer does not report every failed write (a full disk): the file must end in the
    // zip's end record, right after the central directory it names.
    if (ok) {
        QFile f(fileName);
        const qint64 size = f.size();
        QByteArray end;
        if (f.open(QIODevice::ReadOnly) && size >= 22 && f.seek(size - 22))
            end = f.read(22);
        const auto le32 = [&end](int at) {
            return quint32(quint8(end[at])) | quint32(quint8(end[at + 1])) << 8 |
                   quint32(quint8(end[at + 2])) << 16 | quint32(quint8(end[at + 3])) << 24;
        };
        if (end.size() != 22 || !end.startsWith("PK\x05\x06") || qint64(le32(12)) + le32(16) != size - 22)
            return writeFailed(file, error);
    }
    return ok;
}

bool dbf(const Sheet& s, const AtomicFile::Replacement& replacement, QString* error) {
    const QString fileName = replacement.path();
    const auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    enum class Type { Text, Number, Whole, Date, Timestamp };
    const int count = int(s.columns.size());
    // The type of a column is that of its values: a number column holds only numbers, a date column only
    // dates; text columns are as wide as their longest value in the Windows code page (at most 254).
    QList<Type> types(count, Type::Text);
    QList<bool> seen(count, false);
    // Number fields have 20 characters.
    constexpr int NumberWidth = 20;
    QList<int> widths(count, 1), wholeDigits(count, 1), decimals(count, 0), tooLarge(count, -1);
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < count; ++c) {
            const QVariant v = s.value(r, c);
            if (!v.isValid() || v.isNull())
                continue;
            const Type t = isNumber(v) ? (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float
                                              ? Type::Number
                                              : Type::Whole)
                           : momentOf(v) == Moment::Date     ? Type::Date
                           : momentOf(v) == Moment::DateTime ? Type::Timestamp
                                                             : Type::Text;
            if (!seen[c])
                types[c] = t;
            else if (types[c] != t)
                types[c] = (types[c] == Type::Whole && t == Type::Number) ||
                                   (types[c] == Type::Number && t == Type::Whole)
                               ? Type::Number
                               : Type::Text;
            seen[c] = true;
            widths[c] = std::min(254, std::max(widths[c], int(encodeAnsi(s.text(r, c)).size())));
            if (isNumber(v)) {
                const double d = v.toDouble();
                const bool fraction = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
                // The whole part's digits and the sign, which the digits of -0.25's whole part lack.
                const int digits = int(
                    fraction ? QByteArray::number(std::trunc(std::fabs(d)), 'f', 0).size() + (d < 0 ? 1 : 0)
                             : v.toString().size());
                if (digits > NumberWidth - 2 && tooLarge[c] < 0)
                    tooLarge[c] = r;
                wholeDigits[c] = std::max(wholeDigits[c], digits);
                if (fraction)
                    decimals[c] = std::max(decimals[c], decimalsOf(d));
            }
        }
    // Fractional numbers keep the decimals their most precise value needs, as far as a number field's 20
    // characters allow; a value rounded to fit is said. A column with a number too large for the field is
    // written as text.
    for (int c = 0; c < count; ++c) {
        // Date fields hold four-digit years, and their readers no more in timestamps.
        if (types[c] == Type::Date || types[c] == Type::Timestamp)
            for (int r = 0; r < s.rows; ++r)
                if (!dateWithin(s.value(r, c), QDate(1, 1, 1), QDate(9999, 12, 31))) {
                    types[c] = Type::Text;
                    changed(s, Changes::DateAsText, r, c);
                    break;
                }
        if (types[c] != Type::Number)
            continue;
        if (tooLarge[c] >= 0) {
            types[c] = Type::Text;
            changed(s, Changes::ColumnAsText, tooLarge[c], c);
            continue;
        }
        decimals[c] = std::clamp(decimals[c], 1, NumberWidth - 1 - wholeDigits[c]);
    }
    DBFHandle h = DBFCreateEx(QFile::encodeName(fileName).constData(), "LDID/87");
    if (!h)
        return writeFailed(replacement, error);
    std::unique_ptr<DBFInfo, decltype(&DBFClose)> file(h, DBFClose);
    // Field names: at most 10 ASCII letters, digits or "_", unique.
    QStringList names;
    for (int c = 0; c < count; ++c) {
        QString n =
            identifier(s.columns[c],
                       [](QChar ch) { return ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == u'_'); })
                .left(10)
                .toUpper();
        QString unique = n;
        for (int k = 2; names.contains(unique); ++k)
            unique = n.left(10 - int(QString::number(k).size())) + QString::number(k);
        names << unique;
        // Readers compare field names without regard to case, which dBase writes in capitals: a name said
        // is one shortened, with other characters, or numbered.
        if (unique != s.columns[c].toUpper() && s.changes)
            s.changes->addName(s.columns[c], unique);
        const QByteArray name = unique.toLatin1();
        const int added =
            types[c] == Type::Number
                ? DBFAddField(h, name.constData(), FTDouble, wholeDigits[c] + 1 + decimals[c], decimals[c])
            : types[c] == Type::Whole ? DBFAddField(h, name.constData(), FTDouble, std::max(19, widths[c]), 0)
            : types[c] == Type::Date  ? DBFAddNativeFieldType(h, name.constData(), 'D', 8, 0)
            : types[c] == Type::Timestamp ? DBFAddNativeFieldType(h, name.constData(), 'T', 8, 0)
                                          : DBFAddField(h, name.constData(), FTString, widths[c], 0);
        if (added < 0)
            return failed(QCoreApplication::translate("TfrmDatenModul", "Datei kann nicht angelegt werden."));
    }
    // Timestamps are binary (day number, milliseconds of the day), which shapelib cannot write: their places
    // are kept blank and filled in once the file is closed.
    QList<std::pair<qint64, QByteArray>> stamps;
    for (int r = 0; r < s.rows; ++r) {
        if (!step(s, r))
            return cancelled(error);
        for (int c = 0; c < count; ++c) {
            const QVariant v = s.value(r, c);
            // Every write's answer is read: shapelib answers 0 for a value it cut to its field (the widths
            // above leave none) or a record it could not make.
            int stored = 1;
            if (types[c] == Type::Timestamp) {
                char blank[] = "        ";
                stored = DBFWriteAttributeDirectly(h, r, c, blank);
                if (!v.isValid() || v.isNull())
                    continue;
                const QDateTime when = v.toDateTime();
                QByteArray bytes(8, '\0');
                qToLittleEndian(quint32(when.date().toJulianDay()), bytes.data());
                qToLittleEndian(quint32(when.time().msecsSinceStartOfDay()), bytes.data() + 4);
                stamps.append(
                    {qint64(h->nHeaderLength) + qint64(r) * h->nRecordLength + h->panFieldOffset[c], bytes});
            } else if (!v.isValid() || v.isNull()) {
                stored = DBFWriteNULLAttribute(h, r, c);
            } else if (types[c] == Type::Whole) {
                // Whole numbers as their digits: the field is text, and a double would round those beyond
                // 2^53.
                QByteArray digits = v.toString().toLatin1().rightJustified(h->panFieldSize[c], ' ');
                stored = DBFWriteAttributeDirectly(h, r, c, digits.data());
            } else if (types[c] == Type::Number) {
                const double d = v.toDouble();
                if (!fitsDouble(v) || QByteArray::number(d, 'f', decimals[c]).toDouble() != d)
                    changed(s, Changes::NumberRounded, r, c);
                stored = DBFWriteDoubleAttribute(h, r, c, d);
            } else if (types[c] == Type::Date) {
                // A date field takes its eight digits as they stand (the string writer would format a
                // number).
                QByteArray digits = v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
                stored = DBFWriteAttributeDirectly(h, r, c, digits.data());
            } else {
                // A text ends at a zero character in shapelib's hands: one becomes a blank, said.
                QString t = s.text(r, c);
                if (t.contains(QChar(0))) {
                    changed(s, Changes::BreaksAsBlanks, r, c);
                    t.replace(QChar(0), u' ');
                }
                const QByteArray bytes = encodeAnsi(t);
                if (decodeAnsi(bytes) != t)
                    changed(s, Changes::CharactersReplaced, r, c);
                if (bytes.size() > 254)
                    changed(s, Changes::TextCut, r, c);
                stored = DBFWriteStringAttribute(h, r, c, bytes.left(254).constData());
            }
            // A write that failed (a full disk) is said with the system's reason.
            if (!stored && !AtomicFile::reasonWritesFail(fileName).isEmpty())
                return writeFailed(replacement, error);
            if (!stored)
                return cellRefused(
                    s, replacement.target(), r, c,
                    QCoreApplication::translate("TfrmDatenModul", "Der Wert ist breiter als sein Feld."),
                    error);
        }
    }
    // shapelib says nothing when a write fails (a full disk): the closed file must hold every record.
    const qint64 expected = qint64(h->nHeaderLength) + qint64(h->nRecords) * h->nRecordLength;
    file.reset();
    if (QFileInfo(fileName).size() < expected)
        return writeFailed(replacement, error);
    if (!stamps.isEmpty()) {
        QFile f(fileName);
        bool written = f.open(QIODevice::ReadWrite);
        for (const auto& [at, bytes] : std::as_const(stamps))
            written = written && f.seek(at) && f.write(bytes) == bytes.size();
        if (!written || !f.flush())
            return writeFailed(replacement, error);
    }
    return true;
}

} // namespace ExportWriters
