#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

// The file formats of the export beside separated text, HTML and XML: each writes one table of typed cells.
// Numbers stay numbers where the format has them (spreadsheets, dBase, SPSS, SQL, SYLK, DIF); everything else
// is written as the export specification formats it (Booleans, decimal separator). Dates and times are the
// format's own date and time values where it has them (spreadsheets; dBase dates and timestamps), else text.
namespace ExportWriters {

// What the writers change in values their format cannot hold as they are (the file is written all the same),
// with the places: said to the user beside the export's success.
class Changes {
public:
    enum Kind {
        BreaksAsBlanks,      // line breaks, tabs and other control characters written as blanks
        NumberAsText,        // a number the format cannot hold exactly written as its digits, a text
        ColumnAsText,        // a column of numbers written as texts, for one the format cannot hold exactly
        QuotesAsApostrophes, // double quotes in a text written as apostrophes
        NumberRounded,       // a number rounded to the decimals the format's field holds
        TextCut,             // a text cut to the length the format holds in a cell
        CharactersReplaced,  // characters the format's character set lacks written as "?"
        DateAsText,          // a date the format's dates cannot hold written as text
        SeparatorsInText,    // a text holding a separator of separated text, written as it is
        BreaksAsLineBreaks,  // Word's manual line and page breaks written as the format's line break
        NameChanged          // a caption written under another name, the one the format allows
    };
    // row: the list's own number (1 for its first row), 0 for the caption row.
    void add(Kind kind, int row, const QString& column);
    // A caption written under another name (NameChanged), said with the name written.
    void addName(const QString& column, const QString& written);
    bool isEmpty() const { return m_kinds.empty(); }
    // One paragraph a kind of change, naming its first places; empty when nothing changed.
    QString text() const;

private:
    struct Places {
        int count = 0;
        QStringList first;
    };
    std::map<Kind, Places> m_kinds;
};

struct Sheet {
    QString name;        // the table's name (sheet, SQL table, LDIF unit)
    QStringList columns; // captions of the written columns, in order
    int rows = 0;
    // The value of a cell: a number (double or integer), a date (QDate, for dBase date fields) or null
    // (invalid) where the format keeps the type; text() for everything as the specification shows it.
    std::function<QVariant(int row, int column)> value;
    std::function<QString(int row, int column)> text;
    bool captions = true; // a caption row (spreadsheets, SYLK, DIF, RTF, PDF)
    // The forms (Qt's format letters) in which spreadsheets show the dates and times they keep as values.
    QString dateFormat = QStringLiteral("dd.MM.yyyy");
    QString timeFormat = QStringLiteral("HH:mm:ss");
    // Called before each row; false cancels.
    std::function<bool(int row)> step;
    // Takes the changes a writer makes; none: they are not told.
    Changes* changes = nullptr;
};

// Numbers of a cell as double / 64-bit integer, when the value is one.
bool isNumber(const QVariant& v);
// Whether a number keeps its value as a double (the number of the spreadsheets and SPSS): every double and
// the whole numbers from -2^53 to 2^53.
bool fitsDouble(const QVariant& v);

// Byte formats, written whole in memory and then saved by the caller. False with *error on cancel.
bool sql(const Sheet& sheet, QString& out, QString* error);
bool sylk(const Sheet& sheet, QString& out, QString* error);
bool dif(const Sheet& sheet, QString& out, QString* error);
bool ldif(const Sheet& sheet, QByteArray& out, QString* error);
bool rtf(const Sheet& sheet, QByteArray& out, QString* error);
bool pdf(const Sheet& sheet, QByteArray& out, QString* error);
bool ods(const Sheet& sheet, QByteArray& out, QString* error);
// SPSS data files (through ReadStat, SpssFile.cpp) and a Word document of one table (WordFile.cpp).
bool sav(const Sheet& sheet, QByteArray& out, QString* error);
bool docx(const Sheet& sheet, QByteArray& out, QString* error);
// Excel 97 workbooks (.xls), Lotus 1-2-3 (.wk1) and Quattro Pro (.wq1) worksheets
// (OldSpreadsheetWriters.cpp). False with *error when the table exceeds what the format holds (rows, columns,
// the length of a text).
bool xls(const Sheet& sheet, QByteArray& out, QString* error);
bool wk1(const Sheet& sheet, QByteArray& out, QString* error);
bool wq1(const Sheet& sheet, QByteArray& out, QString* error);

// An XML name every parser takes, made of a caption (the caption itself where it is one), and whether an
// element's name is the one made of a caption, numbered where two such names met ("a_b_2").
QString xmlName(const QString& caption);
bool isXmlNameOf(QStringView name, QStringView caption);

// Formats that their library writes to a file name: the replacement's fresh file beside the target, put in
// place by the caller. A failed write says why (the disk is full) and names the target.
bool xlsx(const Sheet& sheet, const AtomicFile::Replacement& file, QString* error);
bool dbf(const Sheet& sheet, const AtomicFile::Replacement& file, QString* error);

} // namespace ExportWriters
