/*
 * Qt Test suite that drives the TfrmRestTables dialog for user-defined columns against a fresh
 * TfrmDatenModul for every test. init points MX9_DATA_ROOT at a new temporary directory and builds
 * a FakeWindowUi. That fake records messages, questions and text prompts, and hands back scripted
 * answers and texts. Each test calls dialog handlers directly, then checks the list box, the
 * fake's records, the DropList table and the emitted signals.
 */
#include "TfrmDatenModul.h"
#include "TfrmRestTables.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/UiTestSupport.h"

namespace {

// Collects the list's texts in row order, so a comparison also checks ordering; an empty list
// gives an empty QStringList.
QStringList items(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A failing QVERIFY only returns from this helper, so the calling test keeps running after the
// failure is logged. itemClicked is emitted by hand because setCurrentItem alone does not emit it.
void select(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->setCurrentItem(found.first());
    emit list->itemClicked(found.first());
}

} // namespace

class RestTablesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test, so every test starts on an empty data root. The variable is set
    // before the data module is built and DataModuleCreate runs.
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        qputenv("MX9_DATA_ROOT", m_root->path().toLocal8Bit());
        m_ui = std::make_unique<uitest::FakeWindowUi>();
        m_dm = std::make_unique<TfrmDatenModul>(m_ui.get());
        m_dm->DataModuleCreate();
        QVERIFY(m_dm->DBConnection_ok);
        // Clears whatever DataModuleCreate reported, so each test's checks on messages see only
        // the dialog's output.
        m_ui->messages.clear();
    }
    // Destroys the data module before init replaces the fake UI it was given and removes the old
    // temporary directory.
    void cleanup() { m_dm.reset(); }

    void addRenameDeleteThroughTheDialog() {
        TfrmRestTables dlg(*m_dm, m_ui.get());
        dlg.openFor(m_dm->Geraet->Vkx_Vortan);
        // German names shown, the table's name kept behind them.
        QCOMPARE(dlg.ComboBox1->currentText(), QStringLiteral("Messdaten"));
        QCOMPARE(dlg.ComboBox1->currentData().toString(), QStringLiteral("Data"));
        QCOMPARE(dlg.ComboBox1->itemText(1), QStringLiteral("Adressen"));
        QCOMPARE(dlg.ComboBox3->itemText(0), QStringLiteral("alle Gerätetypen"));
        QVERIFY(!dlg.ComboBox1->isEnabled());
        QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("Vortan"));
        QVERIFY(!dlg.ComboBox3->isEnabled());

        QSignalSpy changed(&dlg, &TfrmRestTables::columnsChanged);
        dlg.ComboBox2->setCurrentIndex(UserColumns::Text);
        QVERIFY(dlg.DropDownText->isEnabled());
        dlg.EditName->setText("Test1");
        dlg.EditLength->setText("250");
        dlg.Bt_AddFieldClick();
        QCOMPARE(m_ui->messages, QStringList());
        QCOMPARE(items(dlg.ListBox1), QStringList{"Test1"});

        // Drop-down entries of the new text column, kept across a new name.
        select(dlg.ListBox1, "Test1");
        dlg.DropDownText->setPlainText("Meier,Schulz");
        // Scripted reply for the rename prompt, which the fake records in textRequests as title
        // and old name.
        m_ui->texts = {QStringLiteral("Test2")};
        dlg.Bt_RenameFieldClick();
        QCOMPARE(m_ui->textRequests, QStringList{"Spalte umbenennen|Test1"});
        QCOMPARE(items(dlg.ListBox1), QStringList{"Test2"});
        QSqlQuery q(m_dm->UniConnection1());
        // A column tied to one device type is keyed as underscore, type name, underscore, column
        // name.
        QVERIFY(q.exec("SELECT Text FROM DropList WHERE DropList = '_Vortan_Test2'") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Meier,Schulz"));

        dlg.ComboBox2->setCurrentIndex(UserColumns::Integer);
        QVERIFY(!dlg.DropDownText->isEnabled());
        dlg.EditName->setText("Test_1");
        dlg.Bt_AddFieldClick();
        // The underscore in "Test_1" is refused, so no column is added and columnsChanged is not
        // emitted.
        QCOMPARE(m_ui->messages, QStringList{"Sonderzeichen in Feldnamen nicht erlaubt!"});

        select(dlg.ListBox1, "Test2");
        // Answers are used in order: the first delete is declined and the column stays; the second
        // is confirmed.
        m_ui->answers = {false, true};
        dlg.Bt_DeleteFieldClick();
        QCOMPARE(items(dlg.ListBox1), QStringList{"Test2"});
        dlg.Bt_DeleteFieldClick();
        QCOMPARE(items(dlg.ListBox1), QStringList());
        QCOMPARE(m_ui->questions.first(),
                 QString::fromUtf8("Feld \"Test2\" wird in allen Modulen mit allen Daten gelöscht!"));
        QVERIFY(dlg.Bt_AddField->isEnabled());
        // Two adds were tried, but the refused one is not counted.
        QCOMPARE(changed.size(), 3); // add, rename, delete; refused commands change nothing

        QSignalSpy reopen(&dlg, &TfrmRestTables::reopenDevicePage);
        dlg.accept();
        QCOMPARE(reopen.size(), 1);
        // Accepting reports the device type the dialog was opened for, so the caller can reopen
        // that page.
        QCOMPARE(reopen[0][0].value<TVkxDeviceType_general>(), TVkxDeviceType_general::dtVORTAN);
    }

    // From the main menu: an address column needs no device type and is listed by its name; a measurement
    // column of one device type is listed with it.
    void addressColumnsWithoutDeviceType() {
        TfrmRestTables dlg(*m_dm, m_ui.get());
        dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findData(QStringLiteral("Addresses")));
        QVERIFY(!dlg.ComboBox3->isEnabled());
        QCOMPARE(dlg.ComboBox3->currentText(), QStringLiteral("alle Gerätetypen"));
        dlg.ComboBox2->setCurrentIndex(UserColumns::Text);
        dlg.EditName->setText("Telefon");
        dlg.Bt_AddFieldClick();
        QCOMPARE(m_ui->messages, QStringList());
        QCOMPARE(items(dlg.ListBox1), QStringList{"Telefon"});
        // Address columns need no device type, so their hidden key uses the "_all_" prefix instead
        // of a type name.
        QCOMPARE(dlg.ListBox1->item(0)->data(Qt::UserRole).toString(), QStringLiteral("_all_Telefon"));
        select(dlg.ListBox1, "Telefon");
        QCOMPARE(dlg.DropDownCaption->text(), QString::fromUtf8("Einträge für Drop-Down-Liste: Telefon"));

        dlg.ComboBox1->setCurrentIndex(dlg.ComboBox1->findData(QStringLiteral("Data")));
        QVERIFY(dlg.ComboBox3->isEnabled());
        dlg.ComboBox3->setCurrentIndex(dlg.ComboBox3->findData(QStringLiteral("Vortan")));
        dlg.EditName->setText("Pruefer");
        dlg.Bt_AddFieldClick();
        QCOMPARE(m_ui->messages, QStringList());
        QVERIFY(items(dlg.ListBox1).contains(QStringLiteral("Pruefer (Vortan)")));
    }

    void zimbaHasNoColumnsOfItsOwn() {
        TfrmRestTables dlg(*m_dm, m_ui.get());
        dlg.openFor(m_dm->Geraet->Vkx_Zimba);
        // An index of -1 means no device type is selected, which makes the add below fail.
        QCOMPARE(dlg.ComboBox3->currentIndex(), -1);
        dlg.ComboBox2->setCurrentIndex(UserColumns::Integer);
        dlg.EditName->setText("Test1");
        dlg.Bt_AddFieldClick();
        QCOMPARE(m_ui->messages, QStringList{QString::fromUtf8("Bitte Gerätetyp wählen.")});
    }

private:
    // Members are destroyed in reverse order, so at teardown the data module goes first, then the
    // fake UI it refers to, then the directory.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<uitest::FakeWindowUi> m_ui;
    std::unique_ptr<TfrmDatenModul> m_dm;
};

QTEST_MAIN(RestTablesTest)
#include "qt_rest_tables.moc"
