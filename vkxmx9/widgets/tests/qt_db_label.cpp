/*
 * Checks TDBLabel, which shows the display label of a named field of its data source. The label
 * follows a changed label when it repaints and shows it as plain text. It is empty without a
 * source or with an unknown field, and it becomes unbound when its source is deleted.
 */
#include "MemTable.h"
#include "TDBLabel.h"

#include <QtTest>

class DBLabelTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheDisplayLabelAndFollowsChanges() {
        MemTable table(QStringLiteral("Messungen"));
        table.addField(QStringLiteral("SerialNo"), TFieldType::ftString, 20);
        table.open();
        TDBLabel label;
        label.setDataSource(&table);
        // The field name matches regardless of case: "serialno" finds SerialNo.
        label.setDataField(QStringLiteral("serialno"));
        QCOMPARE(label.text(), QStringLiteral("SerialNo"));
        QVERIFY(label.Field());

        table.setDisplayLabel(0, QStringLiteral("Serien-Nr. & <b>Typ</b>"));
        // The label picks up the changed display label only when it paints, which grab() forces.
        label.grab(); // a repaint
        QCOMPARE(label.text(), QStringLiteral("Serien-Nr. & <b>Typ</b>"));
        // Plain text, so the ampersand and the markup show literally.
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }

    void emptyWithoutFieldOrSource() {
        MemTable table;
        table.addField(QStringLiteral("A"), TFieldType::ftFloat);
        TDBLabel label;
        label.setDataField(QStringLiteral("A"));
        QCOMPARE(label.text(), QString());
        label.setDataSource(&table);
        QCOMPARE(label.text(), QStringLiteral("A"));
        label.setDataField(QStringLiteral("Missing"));
        QCOMPARE(label.text(), QString());
        // An unknown field leaves the label with no field as well as no text.
        QVERIFY(!label.Field());
    }

    void freedSourceLeavesTheLabelUnbound() {
        auto* table = new MemTable;
        table->addField(QStringLiteral("A"), TFieldType::ftFloat);
        TDBLabel label;
        label.setDataSource(table);
        label.setDataField(QStringLiteral("A"));
        QCOMPARE(label.text(), QStringLiteral("A"));
        // Deleting the table clears the label's source by itself, so the next paint finds no
        // source and shows nothing.
        delete table;
        QVERIFY(!label.DataSource());
        label.grab();
        QCOMPARE(label.text(), QString());
    }
};

QTEST_MAIN(DBLabelTest)
#include "qt_db_label.moc"
