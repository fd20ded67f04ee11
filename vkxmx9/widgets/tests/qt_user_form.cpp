/*
 * Checks, against a data module opened once on a temporary data root, how user-defined columns
 * become form editors and how caption rows name the address fields. initTestCase must run first:
 * it sets the root and builds the one module that UserColumns, TableFieldSource and CreateUserForm
 * use in both tests. The first test adds columns for several device kinds, stores a row and a
 * drop-list text, then checks the editors' kinds, order, geometry and values. The second stores a
 * caption text in the Design table and checks the labels read from it.
 */
#include "TDBLabel.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"
#include "UserColumns.h"
#include "UserForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QtTest>

class UserFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        // The data root is put in the environment before the data module is made, and the module
        // is connected only after that.
        qputenv("MX9_DATA_ROOT", m_root.path().toLocal8Bit());
        m_dm = std::make_unique<TfrmDatenModul>();
        m_dm->DataModuleCreate();
        QVERIFY(m_dm->DBConnection_ok);
    }
    void cleanupTestCase() { m_dm.reset(); }

    void buildsEditorsForTheCurrentKindsFields() {
        UserColumns cols(*m_dm);
        const int vortan = UserColumns::deviceTypeItems().indexOf(QStringLiteral("Vortan"));
        // Kind 0 makes a column for every kind, stored as _all_Pruefer; an empty string back means
        // the column was added.
        QCOMPARE(cols.addColumn("Data", 0, "Pruefer", UserColumns::Text, "30"), QString());
        QCOMPARE(cols.addColumn("Data", vortan, "Zahl", UserColumns::Integer, ""), QString());
        QCOMPARE(cols.addColumn("Data", vortan, "Ok", UserColumns::CheckBox, ""), QString());
        QCOMPARE(cols.addColumn("Data", vortan, "Notiz", UserColumns::LongText, ""), QString());
        QCOMPARE(cols.addColumn("Data", vortan, "Lang", UserColumns::Text, "250"), QString());
        // Kind 3 is another device kind, so the Vortan form must leave this column out; the loop
        // at the end checks its object name _Tollex_Anders.
        QCOMPARE(cols.addColumn("Data", 3, "Anders", UserColumns::Text, "10"), QString());
        QCOMPARE(cols.refreshDropList(), QString());
        QSqlQuery q(m_dm->UniConnection1());
        // The drop-list text mixes a comma and a quoted entry holding a blank: it splits into
        // Meier, Dr. Schulz and Huber, the three combo items.
        QVERIFY(q.exec(
            "UPDATE DropList SET Text = 'Meier,\"Dr. Schulz\" Huber' WHERE DropList = '_all_Pruefer'"));
        QVERIFY(q.exec("INSERT INTO Data (IntIncNo, _all_Pruefer, _Vortan_Zahl, _Vortan_Ok, _Vortan_Notiz) "
                       "VALUES (1, 'Huber', 42, 1, 'zwei\nZeilen')"));

        TableFieldSource fields(*m_dm, "Data");
        fields.setDisplayLabel(u"_all_Pruefer", "Prüfer");
        QSqlTableModel model(nullptr, m_dm->UniConnection1());
        model.setTable("Data");
        QVERIFY(model.select());
        QDataWidgetMapper mapper;
        mapper.setModel(&model);
        QWidget container;
        container.resize(600, 800);

        const QList<QWidget*> w = CreateUserForm(&container, fields, &mapper, "Vortan", cols.dropListTexts());
        mapper.toFirst();
        // label+combo, label+edit, check box, label+memo, label+edit; the Tollex field gets none
        QCOMPARE(w.size(), 9);
        auto* label = qobject_cast<TDBLabel*>(w[0]);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Prüfer"));
        QCOMPARE(label->pos(), QPoint(5, 5));
        auto* combo = qobject_cast<QComboBox*>(w[1]);
        QVERIFY(combo);
        // An editor sits 2 pixels under its label, and the next field's first widget starts 5
        // pixels under that editor.
        QCOMPARE(combo->y(), label->geometry().bottom() + 1 + 2);
        QCOMPARE(combo->width(), 300);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(1), QStringLiteral("Dr. Schulz"));
        QCOMPARE(combo->currentText(), QStringLiteral("Huber"));
        QCOMPARE(w[2]->y(), combo->geometry().bottom() + 1 + 5);
        auto* number = qobject_cast<QLineEdit*>(w[3]);
        QVERIFY(number);
        QCOMPARE(number->width(), 100);
        QCOMPARE(number->text(), QStringLiteral("42"));
        auto* check = qobject_cast<QCheckBox*>(w[4]);
        QVERIFY(check);
        QCOMPARE(check->width(), 560);
        QCOMPARE(check->text(), QStringLiteral("Ok")); // without a caption: the name the user gave it
        QVERIFY(check->isChecked());
        auto* memo = qobject_cast<QPlainTextEdit*>(w[6]);
        QVERIFY(memo);
        QCOMPARE(memo->width(), 560);
        QCOMPARE(memo->toPlainText(), QStringLiteral("zwei\nZeilen"));
        QCOMPARE(w[8]->width(), 550); // 250 characters, cut to the container width - 50
        for (QWidget* e : w)
            QVERIFY(e->objectName() != QStringLiteral("_Tollex_Anders"));
    }

    void captionRowsSetTheAddressLabels() {
        QSqlQuery q(m_dm->UniConnection1());
        q.prepare("UPDATE Design SET Data = ? WHERE Name = 'Adressen_FIELDS'"); // made from Adressen.CDT
        // The Street line is empty, so its label falls back to the field name, dropping the "alt"
        // set below. Fehlt names no field, the BOM is skipped, and the UTF-8 bytes give ü.
        q.addBindValue(QByteArray("\xEF\xBB\xBFName=Nachname\r\nStreet=\r\nFehlt=X\r\nCity=Ort \xC3\xBC\r\n"
                                  "Street=Zweite\r\nName=Zweiter\r\n")); // the first line of a field decides
        QVERIFY(q.exec());
        QCOMPARE(q.numRowsAffected(), 1);
        TableFieldSource addresses(*m_dm, "Addresses");
        addresses.setDisplayLabel(u"Street", "alt");
        addresses.AdressenAfterOpen();
        QCOMPARE(addresses.fields()[addresses.fieldIndex(u"Name")].displayName(), QStringLiteral("Nachname"));
        QCOMPARE(addresses.fields()[addresses.fieldIndex(u"Street")].displayName(), QStringLiteral("Street"));
        QCOMPARE(addresses.fields()[addresses.fieldIndex(u"City")].displayName(), QStringLiteral("Ort ü"));
        // A caption text that is not UTF-8 still decodes: the single byte 0xFC gives ü.
        QCOMPARE(decodeCaptionText(QByteArray("City=Ort \xFC")), QStringLiteral("City=Ort ü"));
        // Blanks split like commas, an empty field between two commas stays, doubled quotes inside
        // quotes give one quote, and the trailing comma adds no item.
        QCOMPARE(UserColumns::parseCommaText(" a, b c,,\"d \"\"e\"\"\" ,"),
                 QStringList({"a", "b", "c", "", "d \"e\""}));
    }

private:
    QTemporaryDir m_root;
    // Declared after m_root, so it is destroyed before the temporary directory; cleanupTestCase
    // resets it even earlier.
    std::unique_ptr<TfrmDatenModul> m_dm;
};

QTEST_MAIN(UserFormTest)
#include "qt_user_form.moc"
