// The device frame's measurement list when it holds many more rows than one read brings in: the rows come
// from the database as the list shows them, while the current row, the marked rows, sorting, filtering,
// edits and the list export behave as with a short list.
#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "TFrame_all.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>

using G = TVkxDeviceType_general;

namespace {

constexpr int Rows = 700; // KLV measurements: several times what one read brings in

// KLV measurements 1..Rows with serial numbers in another order than the keys, a city in turn of three and
// a menu name after the key; two rows whose cities hold SQL quote and pattern characters; a Tollex row.
void fill(const ProgramUnderTest& p) {
    QSqlQuery q(p.dm->UniConnection1());
    QVERIFY2(q.exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO Data (Type, SerialNo, City, MenuName) SELECT 'KLV', printf('S%04d', (i * 37) % 701), "
                 "CASE i % 3 WHEN 0 THEN 'Aachen' WHEN 1 THEN 'Köln' ELSE 'Bonn' END, 'M' || i FROM n")
                 .arg(Rows - 2)),
             qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO Data (Type, SerialNo, City, MenuName) VALUES "
                                  "('KLV', 'Q1', 'O''Brien 100%', 'M699'), ('KLV', 'Q2', 'O''Brien 1000', 'M700'), "
                                  "('Tollex', 'T1', 'Aachen', 'T')")));
}

// The column of the list showing a field.
int columnOf(const TFrame_all& frame, const QString& field) {
    const QList<GridColumn> columns = frame.DBGrid1->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).fieldName == field)
            return c;
    return -1;
}

QStringList shownSerials(const TFrame_all& frame) {
    QStringList serials;
    const int column = columnOf(frame, QStringLiteral("SerialNo"));
    for (int r = 0; r < frame.DBGrid1->model()->rowCount(); ++r)
        serials << frame.DBGrid1->model()->index(r, column).data().toString();
    return serials;
}

qint64 keyAt(const ProgramUnderTest& p, int row) {
    return p.window->Daten()->record(row).value(QStringLiteral("IntIncNo")).toLongLong();
}

} // namespace

class LongListTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    // The frame opens on the newest measurement at the end of the list, its details showing it.
    void frameOpensOnTheLastRow() {
        ProgramUnderTest p(m_root->path());
        fill(p);
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QCOMPARE(frame->DBGrid1->model()->rowCount(), Rows);
        QCOMPARE(frame->DBGrid1->currentSourceRow(), Rows - 1);
        QCOMPARE(frame->MenuNameLabel->text(), QStringLiteral("M700"));
        QCOMPARE(frame->DBGrid1->model()->index(Rows - 1, columnOf(*frame, QStringLiteral("SerialNo"))).data(),
                 QVariant(QStringLiteral("Q2")));
        QCOMPARE(frame->DBGrid1->model()->index(0, columnOf(*frame, QStringLiteral("SerialNo"))).data(),
                 QVariant(QStringLiteral("S0037")));
    }

    // A title click sorts the whole list, a filter-bar text then filters it in that order, and the current
    // measurement stays current through both, far down the list. Filter texts are taken literally.
    void sortAndFilterKeepTheCurrentRow() {
        ProgramUnderTest p(m_root->path());
        fill(p);
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        const QString db = p.dm->DatabaseFileName;
        const auto expected = [&](const char* condition) {
            return uitest::sqlite3(db, QStringLiteral("SELECT SerialNo FROM Data WHERE Type = 'KLV' %1 "
                                                      "ORDER BY SerialNo, IntIncNo")
                                           .arg(QLatin1String(condition)))
                .split(u'\n', Qt::SkipEmptyParts);
        };
        frame->DBGrid1->selectRow(599); // key 600: Aachen
        const qint64 current = keyAt(p, 599);
        QCOMPARE(current, 600);

        const int serialColumn = columnOf(*frame, QStringLiteral("SerialNo"));
        emit frame->DBGrid1->horizontalHeader()->sectionClicked(serialColumn);
        QCOMPARE(shownSerials(*frame), expected(""));
        QCOMPARE(keyAt(p, frame->DBGrid1->currentSourceRow()), current);

        QLineEdit* city = frame->filterEdits.at(columnOf(*frame, QStringLiteral("City")));
        city->setText(QStringLiteral("Aachen"));
        QTRY_COMPARE(frame->DBGrid1->model()->rowCount(), (Rows - 2) / 3);
        QCOMPARE(shownSerials(*frame), expected("AND City = 'Aachen'"));
        QCOMPARE(keyAt(p, frame->DBGrid1->currentSourceRow()), current);
        QCOMPARE(frame->MenuNameLabel->text(), QStringLiteral("M600"));

        // Quote and percent sign are part of the text, not of the statement.
        city->setText(QStringLiteral("O'Brien 100%"));
        QTRY_COMPARE(shownSerials(*frame), QStringList{QStringLiteral("Q1")});
        city->setText(QStringLiteral("%"));
        QTRY_COMPARE(frame->DBGrid1->model()->rowCount(), 0);
        city->clear();
        QTRY_COMPARE(frame->DBGrid1->model()->rowCount(), Rows);
        QCOMPARE(shownSerials(*frame), expected(""));
    }

    // Marked rows far down the list are the ones deleted; an edit there is written; a new row is current
    // once saved; the list export holds every row.
    void markedRowsEditsAndExportFarDown() {
        ProgramUnderTest p(m_root->path());
        fill(p);
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        const QString db = p.dm->DatabaseFileName;

        frame->DBGrid1->clearSelection();
        for (int row : {5, 300, 650})
            frame->DBGrid1->selectionModel()->select(frame->DBGrid1->model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(frame->DBGrid1->markedSourceRows(), (QList<int>{5, 300, 650}));
        p.ui.answers = {true};
        frame->deleteMarkedRows();
        QCOMPARE(uitest::sqlite3(db, QStringLiteral("SELECT group_concat(IntIncNo) FROM Data WHERE IntIncNo IN "
                                                    "(5, 6, 7, 300, 301, 302, 650, 651, 652)")),
                 QStringLiteral("5,7,300,302,650,652"));
        QCOMPARE(frame->DBGrid1->model()->rowCount(), Rows - 3);

        // An edit of a row far down, as the details page makes it, written by "Speichern".
        frame->DBGrid1->selectRow(600);
        const qint64 edited = keyAt(p, 600);
        PagedSqlModel* daten = p.window->Daten();
        QVERIFY(daten->setData(daten->index(600, daten->fieldIndex(QStringLiteral("City"))), QStringLiteral("Trier")));
        QCOMPARE(frame->DBGrid1->model()->index(600, columnOf(*frame, QStringLiteral("City"))).data(),
                 QVariant(QStringLiteral("Trier")));
        QVERIFY(frame->post());
        QCOMPARE(uitest::sqlite3(db, QStringLiteral("SELECT City FROM Data WHERE IntIncNo = %1").arg(edited)),
                 QStringLiteral("Trier"));
        QCOMPARE(keyAt(p, frame->DBGrid1->currentSourceRow()), edited);

        // A new measurement: current after saving, as the newest row.
        frame->appendRecord();
        QCOMPARE(frame->DBGrid1->currentSourceRow(), Rows - 3);
        QVERIFY(daten->setData(daten->index(Rows - 3, daten->fieldIndex(QStringLiteral("SerialNo"))),
                               QStringLiteral("NEW")));
        QVERIFY(frame->post());
        QCOMPARE(frame->DBGrid1->model()->rowCount(), Rows - 2);
        QCOMPARE(daten->record(frame->DBGrid1->currentSourceRow()).value(QStringLiteral("SerialNo")).toString(),
                 QStringLiteral("NEW"));
        QCOMPARE(uitest::sqlite3(db, QStringLiteral("SELECT Type FROM Data WHERE SerialNo = 'NEW'")),
                 QStringLiteral("KLV"));

        // The export of the list: every row, the last ones too.
        const QString html = frame->DBGrid1->toHtml(QStringLiteral("Liste"));
        QCOMPARE(html.count(QStringLiteral("<tr>")), Rows - 2 + 1);
        QVERIFY(html.contains(QStringLiteral("<td>Q2</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>NEW</td>")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

QTEST_MAIN(LongListTest)
#include "qt_long_list.moc"
