#pragma once

#include "MarkupScan.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

class QXmlStreamReader;

// What the address sources share: the texts of their refusals, the forms the import's value checks read, the
// collecting of cells, the unpacking of zipped parts and the measuring of XML within the limits of
// AddressSources.h.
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
QString tooDeep(const QString& fileName);

// Numbers with a decimal comma, dates "dd.MM.yyyy" (with " HH:mm:ss" when the time is not midnight),
// Booleans "Wahr (True)" / "Falsch (False)".
QString germanNumber(double v);
QString dateText(const QDate& day, const QTime& time = {});
QString booleanText(bool v);

// Cells by row and column within the cell limit. A row holds cells up to its last value: the empty cells
// before a value (padding, spanned and repeated cells) are made and counted, those after it not; a column
// beyond the ones a specification can name is dropped. Rows without any value are left out, as empty lines of
// a text file are.
class Collector {
public:
    // False, with nothing made, when the value and the empty cells before it in its row would pass the limit.
    bool set(qint64 row, qint64 column, const QString& value);
    // Whether that many more cells stay within the limit.
    bool fits(qint64 cells) const;
    // The rows in order.
    Records records() const;

private:
    QMap<qint64, QStringList> m_rows;
    qint64 m_cells = 0;
};

// The parts of a zipped spreadsheet whose names are wanted, unpacked up to AddressSources::MaxUnpackedBytes
// all together (found by the archive's central directory, else by its local headers); empty with the refusal
// in *error when the file is no zip, is damaged or unpacks to more.
std::optional<QHash<QString, QByteArray>> zipParts(const QByteArray& bytes, const QString& fileName,
                                                   const std::function<bool(const QString&)>& wanted,
                                                   QString* error);
// The part of that name as above, found by the central directory only; a missing part makes the file one of
// another kind.
std::optional<QByteArray> zipPart(const QByteArray& bytes, const QString& fileName, const QString& name,
                                  QString* error);

// An XML document or part as text for the XML reader, refused before it is parsed when its encoding is
// unknown or its markup passes the limits (nesting, attributes of one element, namespaces in force).
std::optional<QString> checkedXml(const QByteArray& bytes, const QString& fileName, QString* error);
// The refusal of markup whose measures pass the limits, with maxAttributes on one element.
std::optional<QString> markupRefusal(const MarkupScan::Counts& c, const QString& fileName, int maxAttributes);

// The text of the element just started and of all elements in it, read without recursion; the reader stands
// on the element's end afterwards.
QString elementText(QXmlStreamReader& x);

} // namespace SourceCells
