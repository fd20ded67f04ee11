/*
 * Turns the stored result fields of one measuring menu into a pivot table, with one row per
 * measurement and one column per result name and repetition, and writes it as tab-separated text.
 * build runs one joined query and keeps the rows of the chosen menu. It then walks them twice with
 * the same occurrence counter: the first walk creates the columns, the second fills the rows.
 * menus lists the menus a caller can pass to build, and writeExport writes a built table in the
 * fixed format of exportSpecification.
 */
#include "DvxResultPivot.h"

#include "DatabaseError.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "RecordCopy.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace DvxResultPivot {

namespace {
// Columns of the statement's rows.
enum Column {
    // Indexes into the SELECT list of resultFieldsSql, in its order. build copies indexes 0
    // through CResultMenuId, so a column added to the query needs an entry at the same position.
    CId,
    CStartTime,
    CStartDate,
    CEndTime,
    CEndDate,
    CDeviceMenu,
    CMenuId,
    CSerial,
    CDeviceName,
    CPhaseId,
    CPhase,
    CTime,
    CDate,
    CResultId,
    CResultType,
    CResult,
    CDisplayValue,
    CResultUnit,
    CResultMenuId
};
} // namespace

// Results with this name get occurrence 0 in build and therefore no column.
const QString& NotAssigned() {
    static const QString text = QStringLiteral("not assigned");
    return text;
}

// The export's own column names: each stays German in every language, as programs reading the
// export expect them.
const QStringList& fixedColumns() {
    static const QStringList columns = {QStringLiteral("ID"),          QStringLiteral("Start Zeit"),
                                        QStringLiteral("Start Datum"), QStringLiteral("End Zeit"),
                                        QStringLiteral("End Datum"),   QStringLiteral("Prüfung"),
                                        QStringLiteral("Gerätename"),  QStringLiteral("Serienummer")};
    return columns;
}

// The inner joins drop result fields that lack a measurement or result definition. The left join
// keeps measurements with an unknown device, giving a null DeviceName. ORDER BY meas.ID keeps each
// measurement's rows together, which build's occurrence counter relies on.
const QString& resultFieldsSql() {
    static const QString sql = QStringLiteral(
        "SELECT meas.ID, meas.Start_Time, meas.Start_Date, meas.End_Time, meas.End_Date, meas.DeviceMenu, "
        "meas.Menu_ID, meas.Serial, device.Name  as DeviceName, Phase_ID, rf.Phase, rf.Time, rf.Date, "
        "rf.Result_ID, rf.Result_type, re.Name as Result, rf.Display_Value, rf.Result_Unit, re.Menu_ID FROM "
        "Resultfields rf INNER JOIN Meas meas on rf.Meas_ID = meas.ID INNER JOIN Meas_Result re on "
        "rf.Result_ID = re.Result_ID LEFT JOIN devices device on meas.Device_ID = device.ID where "
        "meas.Menu_ID "
        "= re.Menu_ID ORDER BY meas.ID;");
    return sql;
}

QList<std::pair<int, QString>> menus(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT ID, Name FROM Device_Menu")))
        throw DatabaseError(q.lastError().text());
    QList<std::pair<int, QString>> list;
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return list;
}

void build(const QSqlDatabase& db, int menuId, MemTable& table) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(resultFieldsSql()))
        throw DatabaseError(q.lastError().text());
    QList<QList<QVariant>> rows;
    while (q.next()) {
        // The menu is filtered here rather than in SQL, so every call reads the whole join.
        if (q.value(CMenuId).toInt() != menuId)
            continue;
        QList<QVariant> values;
        for (int i = 0; i <= CResultMenuId; ++i)
            values << q.value(i);
        rows << values;
    }

    // Columns: each result name's n-th occurrence within a measurement has its column, made where it first
    // occurs, so a later measurement with more repetitions gets the columns it needs.
    QStringList names = fixedColumns();
    QSet<QString> taken(names.begin(), names.end());
    QHash<QPair<QString, int>, int> columnOf; // (result name, occurrence) -> column
    // Counting restarts whenever the ID changes: results X, X, Y of one measurement get 1, 2, 1.
    auto occurrences = [](const QList<QList<QVariant>>& all, auto&& visit) {
        QString meas;
        QHash<QString, int> seen;
        for (const QList<QVariant>& r : all) {
            if (r[CId].toString() != meas) {
                meas = r[CId].toString();
                seen.clear();
            }
            const QString name = r[CResult].toString();
            visit(r, name, name == NotAssigned() ? 0 : ++seen[name]);
        }
    };
    occurrences(rows, [&](const QList<QVariant>& r, const QString& name, int n) {
        // Unassigned results, repetitions above MaxRepeats and pairs that already have a column
        // get no new column.
        if (n == 0 || n > MaxRepeats || columnOf.contains({name, n}))
            return;
        // X's second occurrence becomes "X_2". A clash with a fixed column or an earlier column
        // appends the result ID, for example "X_2 (17)", then "_2", "_3" until the name is free.
        QString column = n == 1 ? name : name + u'_' + QString::number(n);
        if (taken.contains(column))
            column += QStringLiteral(" (%1)").arg(r[CResultId].toString());
        for (int extra = 2; taken.contains(column); ++extra)
            column += u'_' + QString::number(extra);
        taken.insert(column);
        // The new column's index is the size of names before it is appended.
        columnOf.insert({name, n}, names.size());
        names << column;
    });

    // Reopened with the new column list; every column holds variants.
    table.close();
    QList<FieldDef> fields;
    for (const QString& n : names)
        fields.append(FieldDef(n, TFieldType::ftVariant));
    table.setFields(fields);
    table.open();

    QList<QList<QVariant>> out;
    QHash<QString, int> rowOf;
    occurrences(rows, [&](const QList<QVariant>& r, const QString& name, int n) {
        const QString id = r[CId].toString();
        auto it = rowOf.find(id);
        if (it == rowOf.end()) {
            // A measurement's first row creates its output row with the eight fixed values in
            // fixedColumns order. Unassigned results create it too, so such a measurement still
            // appears with fixed values only.
            QList<QVariant> values(names.size());
            values[0] = id;
            values[1] = storedTime(r[CStartTime]);
            values[2] = storedDate(r[CStartDate]);
            values[3] = storedTime(r[CEndTime]);
            values[4] = storedDate(r[CEndDate]);
            values[5] = r[CDeviceMenu];
            values[6] = r[CDeviceName];
            values[7] = r[CSerial];
            it = rowOf.insert(id, out.size());
            out << values;
        }
        const auto column = columnOf.constFind({name, n});
        // Values without a column, such as unassigned results or those beyond MaxRepeats, are
        // dropped.
        if (column != columnOf.cend())
            out[*it][*column] = r[CDisplayValue];
    });
    // Rows are written in order of first appearance, which is the query's measurement ID order.
    for (const QList<QVariant>& values : out)
        table.appendRecord(values);
}

// The separators and formats are fixed literals, independent of the user's locale.
ExportSpecification exportSpecification() {
    ExportSpecification spec;
    spec.kind = ExportSpecification::Kind::Text;
    spec.fieldSeparator = QStringLiteral("\t");
    spec.recordSeparator = QStringLiteral("\r\n");
    spec.captions = true;
    spec.dateFormat = QStringLiteral("dd.MM.yyyy");
    spec.timeFormat = QStringLiteral("HH:mm:ss");
    spec.decimalSeparator = u',';
    spec.thousandsSeparator = QStringLiteral(".");
    spec.currencySymbol = QStringLiteral("\u20ac");
    spec.trueText = QStringLiteral("True");
    spec.falseText = QStringLiteral("False");
    return spec;
}

// Copies exportSpecification with the target file set; the return value and *error come from
// MeasuredDataExport::write.
bool writeExport(const MemTable& table, const QString& fileName, QString* error) {
    ExportSpecification spec = exportSpecification();
    spec.targetFile = fileName;
    return MeasuredDataExport::write(table, spec, fileName, {}, error);
}

} // namespace DvxResultPivot
