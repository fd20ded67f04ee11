/*
 * Drives the column caption dialog TfrmSpaltenbeschriftung against a test database. It checks that
 * the dialog lists a table's field names beside their captions and writes edited captions into the
 * Design row named after the table plus "_FIELDS". A shift-click reveals an import button whose
 * file import replaces a device's caption row, and a failing save is reported while the dialog
 * stays open. Each slot builds its own uitest::TestDatabase, so no state passes between tests.
 */
#include "AppFolders.h"
#include "TfrmSpaltenbeschriftung.h"

#include "tests/UiTestSupport.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class CaptionEditorTest : public QObject {
    Q_OBJECT

private:
    // Reads the texts of column c from top to bottom; every row of the table must hold an item in
    // that column.
    static QStringList column(const QTableWidget* t, int c) {
        QStringList l;
        for (int r = 0; r < t->rowCount(); ++r)
            l << t->item(r, c)->text();
        return l;
    }

private slots:
    void editsAndSavesTheAddressCaptions() {
        uitest::TestDatabase db;
        // For the Adressen table the title and the Design row still follow the table's name,
        // whatever device type is set.
        db.dm->Geraet->AktGeraeteTyp = &db.dm->Geraet->Vkx_Tollex;
        TfrmSpaltenbeschriftung dlg(*db.dm, &db.ui);
        dlg.Tabelle = "Adressen";
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QString("Adressen"));
        QCOMPARE(dlg.ValueListEditor1->horizontalHeaderItem(0)->text(), QString("Spalte"));
        QCOMPARE(dlg.ValueListEditor1->horizontalHeaderItem(1)->text(), QString::fromUtf8("Überschrift"));
        // Column 0 holds the field names and column 1 their captions; only the first three rows
        // are compared.
        QCOMPARE(column(dlg.ValueListEditor1, 0).mid(0, 3), QStringList({"ID", "AddressNo", "Name"}));
        QCOMPARE(column(dlg.ValueListEditor1, 1).mid(0, 3), QStringList({"Nr.", "Adress-Nr.", "Name"}));
        // The field-name column cannot be edited; only the captions can.
        QVERIFY(!(dlg.ValueListEditor1->item(0, 0)->flags() & Qt::ItemIsEditable));

        // Row 3 is the field FirstName, as the stored line below shows.
        dlg.ValueListEditor1->item(3, 1)->setText(QString::fromUtf8("Křestní jméno"));
        dlg.BitBtn2->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The blob is read through hex() so its exact bytes arrive as Latin-1 text and are turned
        // back into bytes unchanged.
        const QByteArray stored = QByteArray::fromHex(
            db.sql("SELECT hex(Data) FROM Design WHERE Name = 'Adressen_FIELDS'").toLatin1());
        // Captions are stored as "Field=Caption" lines ending in CRLF and encoded in UTF-8, so the
        // Czech characters survive.
        QVERIFY(stored.contains(QString::fromUtf8("\r\nFirstName=Křestní jméno\r\n").toUtf8()));
        QVERIFY(db.ui.messages.isEmpty());
    }

    void shiftClickRevealsTheImportButton() {
        uitest::TestDatabase db;
        TfrmSpaltenbeschriftung dlg(*db.dm, &db.ui);
        dlg.Tabelle = "Adressen";
        dlg.show();
        QVERIFY(!dlg.Bt_LoadFromFile->isVisible());
        const QPoint cell = dlg.ValueListEditor1->visualItemRect(dlg.ValueListEditor1->item(1, 1)).center();
        // A shift-click on a caption cell shows the import button; the plain click below hides it
        // again.
        QTest::mouseClick(dlg.ValueListEditor1->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell);
        QVERIFY(dlg.Bt_LoadFromFile->isVisible());
        QTest::mouseClick(dlg.ValueListEditor1->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QVERIFY(!dlg.Bt_LoadFromFile->isVisible());
    }

    void importFromTheDocumentViewWritesTheDeviceRow() {
        uitest::TestDatabase db;
        db.dm->Geraet->AktGeraeteTyp = &db.dm->Geraet->Vkx_Vortan;
        // The file is named after the device type with the CDT suffix, matching the filter the
        // file request offers.
        const QString path = db.tempPath() + "/Vortan.CDT";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Description=Beschreibung \x96 kurz\r\nInfo=\r\nNoSuchField=x\r\n"); // code page 1252
        }
        TfrmSpaltenbeschriftung dlg(*db.dm, &db.ui);
        dlg.Tabelle = "Dokumente";
        dlg.show();
        // For the Dokumente table the title comes from the device type, not from the table name.
        QCOMPARE(dlg.windowTitle(), QString("Vortan"));
        const QString before = db.sql("SELECT hex(Data) FROM Design WHERE Name = 'Vortan_FIELDS'");

        dlg.Bt_LoadFromFile->click(); // cancelled: nothing changes
        // The file request is recorded as "title|folder|filter"; with no file queued it is
        // answered with nothing.
        QCOMPARE(db.ui.fileRequests,
                 QStringList({"Aus Datei laden|" + AppFolders::programFolder() + "|CDT (Vortan.CDT)"}));
        QCOMPARE(db.sql("SELECT hex(Data) FROM Design WHERE Name = 'Vortan_FIELDS'"), before);

        db.ui.files.push_back(path);
        dlg.Bt_LoadFromFile->click();
        // The unknown NoSuchField line adds no row, and Info, which has an empty value in the
        // file, keeps its field name as its caption.
        QCOMPARE(column(dlg.ValueListEditor1, 0),
                 QStringList({"ID", "IncNo", "Description", "Info", "Document"}));
        QCOMPARE(column(dlg.ValueListEditor1, 1),
                 QStringList({"ID", "IncNo", QString::fromUtf8("Beschreibung – kurz"), "Info", "Document"}));
        // The device row takes the file's lines verbatim, NoSuchField included, converted from
        // code page 1252 to UTF-8 behind a byte-order mark.
        QCOMPARE(QByteArray::fromHex(
                     db.sql("SELECT hex(Data) FROM Design WHERE Name = 'Vortan_FIELDS'").toLatin1()),
                 QByteArray("\xEF\xBB\xBF"
                            "Description=Beschreibung \xE2\x80\x93 kurz\r\nInfo=\r\nNoSuchField=x\r\n"));
        // The import writes only the device row; the dialog's own row is not written until OK.
        QCOMPARE(db.sql("SELECT count(*) FROM Design WHERE Name = 'Vortan_FIELDS_DOK'"), QString("0"));

        // OK afterwards stores the list under the dialog's own row.
        dlg.BitBtn2->click();
        QCOMPARE(db.sql("SELECT count(*) FROM Design WHERE Name = 'Vortan_FIELDS_DOK'"), QString("1"));
    }

    void aFailedSaveIsReportedAndTheDialogStays() {
        uitest::TestDatabase db;
        // The trigger aborts every update of Design, so the save on OK fails inside the database.
        db.sql("CREATE TRIGGER no_design BEFORE UPDATE ON Design BEGIN SELECT RAISE(ABORT, 'Design is "
               "read-only'); END");
        TfrmSpaltenbeschriftung dlg(*db.dm, &db.ui);
        dlg.Tabelle = "Adressen";
        dlg.show();
        dlg.BitBtn2->click();
        // The dialog stays open after the failed save and reports a single message that carries
        // the exception's class and the database's text.
        QVERIFY(dlg.isVisible());
        QCOMPARE(db.ui.messages.size(), 1);
        QVERIFY(db.ui.messages[0].startsWith("Exception class name = DatabaseError\r\nException message = "));
        QVERIFY(db.ui.messages[0].contains("Design is read-only"));
    }
};

QTEST_MAIN(CaptionEditorTest)
#include "qt_caption_editor.moc"
