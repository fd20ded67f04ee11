#include "SourceCells.h"

#include "AddressSources.h"

#include <QCoreApplication>

#include <algorithm>

namespace SourceCells {

namespace {
QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}
} // namespace

bool failed(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

QString notThisKind(const QString& fileName) {
    return text("%1 ist keine Tabelle dieses Formats.").arg(fileName);
}

QString damaged(const QString& fileName, const QString& detail) {
    return text("%1 ist beschädigt: %2").arg(fileName, detail);
}

QString tooManyCells(const QString& fileName) {
    return text("%1 hat mehr als %2 Zellen.").arg(fileName).arg(AddressSources::MaxCells);
}

QString tooLarge(const QString& fileName) {
    return text("%1 ist zu groß: entpackt mehr als %2 MB.").arg(fileName).arg(AddressSources::MaxUnpackedBytes >> 20);
}

QString noTable(const QString& fileName, const QString& table) {
    return table.isEmpty() ? text("%1 enthält keine Tabelle.").arg(fileName)
                           : text("%1 enthält keine Tabelle \"%2\".").arg(fileName, table);
}

QString germanNumber(double v) {
    return QString::number(v, 'g', 15).replace(u'.', u',');
}

QString dateText(const QDate& day, const QTime& time) {
    const QString d = day.toString(QStringLiteral("dd.MM.yyyy"));
    return !time.isValid() || time == QTime(0, 0) ? d : d + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

QString booleanText(bool v) {
    return v ? QStringLiteral("Wahr (True)") : QStringLiteral("Falsch (False)");
}

bool Grid::set(qint64 row, qint64 column, const QString& value) {
    if (++m_cells > AddressSources::MaxCells)
        return false;
    if (row < 0 || column < 0 || column >= AddressSources::MaxColumns || value.isEmpty())
        return true;
    QStringList& r = m_rows[row];
    while (r.size() <= column)
        r << QString();
    r[column] = value;
    return true;
}

bool Grid::count(qint64 cells) {
    m_cells += std::clamp<qint64>(cells, 0, AddressSources::MaxCells + 1);
    return m_cells <= AddressSources::MaxCells;
}

Records Grid::records() const {
    return m_rows.values();
}

} // namespace SourceCells
