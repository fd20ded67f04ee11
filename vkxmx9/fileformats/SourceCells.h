#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

// What the address sources read through other formats' libraries (SPSS, Lotus and Quattro, Access, Word)
// share: the texts of their refusals, the forms the import's value checks read, and the collecting of cells
// within the limits of AddressSources.h.
namespace SourceCells {

using Records = QList<QStringList>;

// A refusal's text (translated) in *error; false.
bool failed(QString* error, const QString& why);
QString notThisKind(const QString& fileName);
QString damaged(const QString& fileName, const QString& detail);
QString tooManyCells(const QString& fileName);
QString tooLarge(const QString& fileName);
// The file has no table (table empty) or none of that name.
QString noTable(const QString& fileName, const QString& table);

// Numbers with a decimal comma, dates "dd.MM.yyyy" (with " HH:mm:ss" when the time is not midnight),
// Booleans "Wahr (True)" / "Falsch (False)".
QString germanNumber(double v);
QString dateText(const QDate& day, const QTime& time = {});
QString booleanText(bool v);

// Cells by row and column. Every cell a source makes counts toward the limit, empty and repeated ones too,
// so that padding cannot make a small file expand; a column beyond the ones a specification can name is
// dropped. Rows without any value are left out, as empty lines of a text file are.
class Grid {
public:
    // False once the limit of cells is passed.
    bool set(qint64 row, qint64 column, const QString& value);
    // Counts cells that hold nothing (padding, repeats); false once the limit is passed.
    bool count(qint64 cells);
    Records records() const;

private:
    QMap<qint64, QStringList> m_rows;
    qint64 m_cells = 0;
};

} // namespace SourceCells
