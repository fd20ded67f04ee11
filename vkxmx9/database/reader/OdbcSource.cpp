#include "OdbcSource.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace OdbcSource {

namespace {

const QString ConnectionName = QStringLiteral("mx9-odbc-source");

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

// The driver's message: the data source's own text where it gives one, else the driver's.
QString driverMessage(const QSqlError& e) {
    const QString database = e.databaseText().trimmed();
    return database.isEmpty() ? e.driverText().trimmed() : database;
}

// The one connection of this process, opened; false with *error.
bool open(const SourceProcess::DataSource& source, QString* error) {
    QSqlDatabase db = QSqlDatabase::contains(ConnectionName)
                          ? QSqlDatabase::database(ConnectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QODBC"), ConnectionName);
    if (db.isOpen())
        return true;
    const QString shown = SourceProcess::withoutPassword(source.name);
    if (!db.isValid())
        return SourceCells::failed(
            error, text("Die Datenquelle %1 konnte nicht geöffnet werden: %2")
                       .arg(shown, text("der ODBC-Treiber von Qt (libqt6sql6-odbc) ist nicht installiert.")));
    db.setDatabaseName(SourceProcess::connectionText(source));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!db.open())
        return SourceCells::failed(error, text("Die Datenquelle %1 konnte nicht geöffnet werden: %2")
                                              .arg(shown, driverMessage(db.lastError())));
    return true;
}

// A cell in the forms the import reads: numbers with a decimal comma, dates "dd.MM.yyyy", Booleans as the
// import's texts.
QString cellText(const QVariant& v, const QSqlField& field) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return SourceCells::germanNumber(v.toDouble());
    case QMetaType::QDate:
        return SourceCells::dateText(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return SourceCells::dateText(t.date(), t.time());
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return SourceCells::booleanText(v.toBool());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        break;
    }
    // Decimal columns come as their texts with a decimal point.
    if (field.metaType().id() == QMetaType::Double) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return SourceCells::germanNumber(d);
    }
    return v.toString();
}

} // namespace

bool connect(const SourceProcess::DataSource& source, QString* error) {
    return open(source, error);
}

std::optional<QStringList> tables(const SourceProcess::DataSource& source, QString* error) {
    if (!open(source, error))
        return std::nullopt;
    const QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    QStringList names = db.tables(QSql::Tables) + db.tables(QSql::Views);
    names.removeDuplicates();
    return names;
}

bool read(const SourceProcess::DataSource& source, const QString& table, qint64 maxRecords,
          const std::function<void(qint64)>& announce, const std::function<void(const QStringList&)>& record,
          QString* error) {
    const std::optional<QStringList> names = tables(source, error);
    if (!names)
        return false;
    const QString shown = SourceProcess::withoutPassword(source.name);
    const QString name = table.isEmpty() ? names->value(0) : table;
    if (name.isEmpty() || !names->contains(name))
        return SourceCells::failed(error, SourceCells::noTable(shown, table));
    QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
    // Only a name the driver quotes whole is read: one it would split (at a ".") or leave open is refused.
    const QString quoted = db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
    const QChar q = quoted.isEmpty() ? QChar() : quoted.front();
    if (quoted.size() != name.size() + 2 || quoted.back() != q || (q != u'"' && q != u'`') ||
        quoted.mid(1, name.size()) != name || name.contains(q))
        return SourceCells::failed(
            error,
            text("Der Name der Tabelle %1 der Datenquelle %2 wird nicht unterstützt.").arg(name, shown));
    const auto refused = [&](const QSqlQuery& query) {
        return SourceCells::failed(error,
                                   text("Die Tabelle %1 der Datenquelle %2 konnte nicht gelesen werden: %3")
                                       .arg(name, shown, driverMessage(query.lastError())));
    };
    // The count announced is what the program holds the reader to: rows another user adds while the table is
    // read are left for the next import.
    qint64 count = 0;
    {
        QSqlQuery counting(db);
        if (!counting.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted) || !counting.next())
            return refused(counting);
        count = counting.value(0).toLongLong() + 1;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + quoted))
        return refused(query);
    const QSqlRecord columns = query.record();
    const int width = std::min(columns.count(), AddressSources::MaxColumns);
    announce(maxRecords >= 0 ? std::min(count, maxRecords) : count);
    QStringList captions;
    for (int c = 0; c < width; ++c)
        captions << columns.fieldName(c);
    if (maxRecords == 0)
        return true;
    record(captions);
    qint64 made = 1, cells = width;
    while ((maxRecords < 0 || made < maxRecords) && made < count && query.next()) {
        QStringList cellsOfRow;
        for (int c = 0; c < width; ++c)
            cellsOfRow << cellText(query.value(c), columns.field(c));
        cells += std::max(1, width);
        if (cells > AddressSources::MaxCells)
            return SourceCells::failed(error, SourceCells::tooManyCells(shown));
        // A cell or record past the program's budgets is refused by the caller, naming row and column.
        record(cellsOfRow);
        ++made;
    }
    if (query.lastError().isValid())
        return refused(query);
    return true;
}

} // namespace OdbcSource
