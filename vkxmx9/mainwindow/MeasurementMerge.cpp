/*
 * Merges two measurement rows of table Data into one. The two rows are loaded by IntIncNo and
 * checked: they must differ, share a non-empty Barcode1, and the strength row must not start
 * later. Chosen fields of the tightness row T are then copied into the strength row S. One
 * transaction writes S, moves T's Documents rows to S, deletes T and runs the optional
 * beforeCommit. Any exception rolls all of it back and passes the exception on.
 */
#include "MeasurementMerge.h"

#include "DatabaseError.h"
#include "RecordCopy.h"
#include "TfrmDatenModul.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

namespace MeasurementMerge {

namespace {

// An invalid date falls back to 30 Dec 1899 and an invalid time to midnight, so a row without a
// stored start compares earlier than any later stored start.
QDateTime startOf(const SqlRow& row) {
    const QDate date = storedDate(row.value(u"StartDateMeas"));
    const QTime time = storedTime(row.value(u"StartTimeMeas"));
    return QDateTime(date.isValid() ? date : QDate(1899, 12, 30), time.isValid() ? time : QTime(0, 0));
}

// Empty text for an invalid date; otherwise the short format of the default QLocale.
QString dateText(const QVariant& value) {
    const QDate d = storedDate(value);
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

// 24-hour text such as "14:05:09"; empty for an invalid time.
QString timeText(const QVariant& value) {
    const QTime t = storedTime(value);
    return t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// Values are bound by position in list order. A failed statement throws DatabaseError with the
// driver's text and the SQL, which the caller's catch turns into a rollback.
void exec(QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed() + QStringLiteral("\n") + sql);
}

} // namespace

// Only the first four characters count: "Sterk" and "sTeR" match, while "STE" (too short) and
// "XSTER" do not.
bool isStrengthTest(const QString& resultName9) {
    return resultName9.left(4).toUpper() == QLatin1String("STER");
}

Outcome merge(TfrmDatenModul& dataModule, qint64 a, qint64 b, const QString& menuName,
              const std::function<void()>& beforeCommit) {
    const QString key = QStringLiteral("IntIncNo");
    SqlRow rowA(dataModule, QStringLiteral("Data"));
    SqlRow rowB(dataModule, QStringLiteral("Data"));
    // The same key twice, or a key with no row, ends here before anything is compared or written.
    if (a == b || !rowA.load(key, a) || !rowB.load(key, b))
        return Outcome::NotTwoRows;
    const QString barcode = rowA.value(u"Barcode1").toString();
    if (barcode.isEmpty() || barcode != rowB.value(u"Barcode1").toString())
        return Outcome::BarcodeMismatch;
    const bool aIsStrength = isStrengthTest(rowA.value(u"ResultName9").toString());
    // When neither row is a strength test, b becomes S. S is a reference into rowA or rowB, so the
    // setValue calls below change that loaded row, which update() writes later.
    SqlRow& s = aIsStrength ? rowA : rowB;
    const SqlRow& t = aIsStrength ? rowB : rowA;
    const qint64 sKey = aIsStrength ? a : b;
    const qint64 tKey = aIsStrength ? b : a;
    // Only a strictly later start is refused; equal starts are merged.
    if (startOf(s) > startOf(t))
        return Outcome::StartsLater;

    // S's own series 0 and 1 stay; T's series 0 and 1 become S's 2 and 3.
    s.setValue(u"MeasuredData2", t.value(u"MeasuredData0"));
    s.setValue(u"MeasuredData3", t.value(u"MeasuredData1"));
    // k runs 1..21 onto 25..45, for example T's Result1 becomes S's Result25 and T's Result21
    // becomes S's Result45.
    for (int k = 1; k <= 21; ++k) {
        s.setValue(QStringLiteral("Result%1").arg(k + 24), t.value(QStringLiteral("Result%1").arg(k)));
        s.setValue(QStringLiteral("ResultName%1").arg(k + 24),
                   t.value(QStringLiteral("ResultName%1").arg(k)));
    }
    s.setValue(u"ResultName20", timeText(t.value(u"StartTimeMeas")));
    s.setValue(u"ResultName21", dateText(t.value(u"StartDateMeas")));
    s.setValue(u"ResultName22", timeText(t.value(u"StopTimeMeas")));
    s.setValue(u"ResultName23", dateText(t.value(u"StopDateMeas")));
    s.setValue(u"MenuName", menuName);

    QSqlDatabase db = dataModule.UniConnection1();
    if (!db.transaction())
        throw DatabaseError(db.lastError().text().trimmed());
    try {
        // beforeCommit runs after all three writes, so an exception from it also undoes them.
        s.update(key, sKey);
        exec(db, QStringLiteral("UPDATE Documents SET IncNo = ? WHERE IncNo = ?"), {sKey, tKey});
        exec(db, QStringLiteral("DELETE FROM Data WHERE IntIncNo = ?"), {tKey});
        if (beforeCommit)
            beforeCommit();
        if (!db.commit())
            throw DatabaseError(db.lastError().text().trimmed());
    } catch (...) {
        // The rollback's own result is ignored; the original exception is what reaches the caller.
        db.rollback();
        throw;
    }
    return Outcome::Merged;
}

} // namespace MeasurementMerge
