/*
 * Tests the address frame TFrame_Adressen, each test on a new SQLite database with its own
 * temporary data root. A test fills the Addresses table through the sqlite3 tool and builds the
 * frame on the TestDatabase's data module and fake window UI. It then drives the frame through
 * navigator buttons, title clicks, the filter bar and the detail page's line edits. It checks the
 * grid model, the editors and the rows in the file as sqlite3 reads them. The fake UI records
 * every message, so most tests end by checking that none was shown.
 */
#include "AddressTable.h"
#include "DataGrid.h"
#include "GridFilterBar.h"
#include "GridSetupDialog.h"
#include "TDBLabel.h"
#include "TFrame_Adressen.h"

#include "tests/UiTestSupport.h"

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>

// Each private slot is one test that QTEST_MAIN runs; every slot makes its own TestDatabase, so no
// rows, files or environment carry over from one test to the next.
class AddressFrameTest : public QObject {
    Q_OBJECT

private:
    // Addresses 5 (Zander), 17 (Adler), 3 (Meier), 9 (Busch).
    static void fill(uitest::TestDatabase& db) {
        // The rows are in neither ID nor name order, so sorting by either field visibly changes
        // the rows; the IDs have gaps, so the largest key plus one (18) differs from the row count
        // plus one.
        db.sql("INSERT INTO Addresses (ID, Name, City) VALUES (5, 'Zander', 'Kiel'), (17, 'Adler', 'Ulm'), "
               "(3, 'Meier', 'Jena'), (9, 'Busch', 'Hof')");
    }
    // Finds the column by its GridRoles::FieldName header rather than its position, so it still
    // works after columns are added or rearranged; with no such field col stays -1, the row loop
    // never runs and the list is empty.
    static QStringList gridColumn(const TFrame_Adressen& frame, const QString& field) {
        const QAbstractItemModel* m = frame.DBGrid1->model();
        int col = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == field)
                col = c;
        QStringList l;
        for (int r = 0; col >= 0 && r < m->rowCount(); ++r)
            l << m->index(r, col).data().toString();
        return l;
    }
    // Clearing first makes the given rows the only marked ones, and an empty list leaves nothing
    // marked; selecting column 0 with the Rows flag marks each whole row.
    static void mark(TFrame_Adressen& frame, const QList<int>& rows) {
        QItemSelectionModel* sel = frame.DBGrid1->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(frame.DBGrid1->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void listShowsCaptionsAndTitleClickSorts() {
        uitest::TestDatabase db;
        fill(db);
        TFrame_Adressen frame(*db.dm, &db.ui);
        QCOMPARE(frame.PageControl1->tabText(0), QString("Liste"));
        // The navigator holds exactly one button for each of the frame's button indices.
        QCOMPARE(frame.SMDBNavigator1.size(), int(TFrame_Adressen::NavButtonCount));
        QCOMPARE(frame.SMDBNavigator1[TFrame_Adressen::NavClearSelection]->text(),
                 QString::fromUtf8("Auswahl löschen"));
        // Display labels of the shipped captions, in the grid titles and on the detail page.
        const QAbstractItemModel* m = frame.DBGrid1->model();
        // Column 5 is the Street field, and its header shows the caption rather than the field
        // name.
        QCOMPARE(m->headerData(5, Qt::Horizontal).toString(), QString::fromUtf8("Straße"));
        QCOMPARE(frame.detailLabels.value("Street")->text(), QString::fromUtf8("Straße"));

        // The frame must be laid out and shown before the header has section positions to click
        // on.
        frame.resize(1200, 400);
        frame.show();
        QTest::mouseClick(frame.DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(frame.DBGrid1->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        // Column 2 is the Name field, so clicking 5 px inside its header section sorts by name.
        QCOMPARE(frame.sortField(), QString("Name"));
        QCOMPARE(gridColumn(frame, "Name"), QStringList({"Adler", "Busch", "Meier", "Zander"}));
        frame.DBGrid1TitleClick("ID");
        QCOMPARE(gridColumn(frame, "ID"), QStringList({"3", "5", "9", "17"}));
        // A name that is no field of the table is ignored: sorting stays on ID, and later queries
        // still find the table.
        frame.DBGrid1TitleClick("NoSuchField; DROP TABLE Addresses");
        QCOMPARE(frame.sortField(), QString("ID"));

        // "neu Laden" picks up a new user-defined column and keeps the order.
        db.sql("ALTER TABLE Addresses ADD COLUMN [Region_all_] VARCHAR(20) NULL");
        QSignalSpy refreshed(&frame, &TFrame_Adressen::refreshRequested);
        frame.SMDBNavigator1[TFrame_Adressen::NavRefresh]->click();
        QCOMPARE(refreshed.count(), 1);
        // The 13 columns from before plus the added one give 14; the new field has no caption, so
        // index 13 shows its field name.
        QCOMPARE(m->columnCount(), 14);
        QCOMPARE(m->headerData(13, Qt::Horizontal).toString(), QString("Region_all_"));
        QCOMPARE(gridColumn(frame, "ID"), QStringList({"3", "5", "9", "17"}));
    }

    void filterBarFiltersAsTheUserTypes() {
        uitest::TestDatabase db;
        fill(db);
        // Adds a boolean column and two rows whose names hold a quote and a percent sign, both in
        // Ulm, so "ul" matches them along with Adler.
        db.sql("ALTER TABLE Addresses ADD COLUMN [Aktiv_all_] BOOLEAN NULL; "
               "INSERT INTO Addresses (ID, Name, City, Aktiv_all_) VALUES (30, 'O''Brien', 'Ulm', 1), "
               "(31, '50% Rabatt', 'Ulm', 0)");
        TFrame_Adressen frame(*db.dm, &db.ui);
        frame.resize(1200, 400);
        frame.show();
        frame.DBGrid1TitleClick("ID");
        QVERIFY(frame.FilterBar->edit("City"));
        frame.FilterBar->edit("City")->setText("ul");
        // Typing alone filters, with no apply call; QTRY_COMPARE waits for it. Sorted by ID: 17
        // Adler, 30 O'Brien, 31 50% Rabatt.
        QTRY_COMPARE(gridColumn(frame, "Name"), QStringList({"Adler", "O'Brien", "50% Rabatt"})); // automatic
        struct Case {
            const char* text;
            QStringList names;
        };
        // Quote, percent and underscore are matched as literal characters: "_" finds nothing,
        // although as an SQL LIKE wildcard it would match every name. The empty text drops the
        // Name filter, while the City filter's three rows remain.
        for (const Case& c : {Case{"'", {"O'Brien"}}, Case{"%", {"50% Rabatt"}}, Case{"_", {}},
                              Case{"x' OR '1'='1", {}}, Case{"", {"Adler", "O'Brien", "50% Rabatt"}}}) {
            frame.FilterBar->edit("Name")->setText(QString::fromUtf8(c.text));
            frame.FilterBar->apply();
            QCOMPARE(gridColumn(frame, "Name"), c.names);
        }
        // Four filled rows plus the two added give 6; filtering removed nothing from the table.
        QCOMPARE(db.sql("SELECT count(*) FROM Addresses"), QString("6"));
        // Boolean fields show as check boxes.
        const QAbstractItemModel* m = frame.DBGrid1->model();
        const int aktiv = m->columnCount() - 1;
        QCOMPARE(m->headerData(aktiv, Qt::Horizontal, GridRoles::FieldName).toString(),
                 QString("Aktiv_all_"));
        // With the rows still in ID order, row 0 (Adler) is NULL and has no check state, row 1
        // holds 1 and row 2 holds 0.
        QCOMPARE(m->index(1, aktiv).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->index(2, aktiv).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(!m->index(0, aktiv).data(Qt::CheckStateRole).isValid());
    }

    void englishTextsAreShipped() {
        uitest::TestDatabase db;
        // Language 3 gives English texts for the frame's buttons, tabs and the static error
        // message alike.
        db.dm->SetProgrammlanguage(3);
        TFrame_Adressen frame(*db.dm, &db.ui);
        QCOMPARE(frame.SMDBNavigator1[TFrame_Adressen::NavClearSelection]->text(),
                 QString("Clear selection"));
        QCOMPARE(frame.PageControl1->tabText(2), QString("User-defined fields"));
        QVERIFY(AddressTable::deleteFailedMessage("E", "m").startsWith("Error writing the MX9 table: "));
        db.dm->SetProgrammlanguage(1);
        QCOMPARE(frame.VKXSetDBGridDialog1->CaptionSAlignCenter, QString("centred"));
    }

    void appendTakesTheLargestKeyPlusOne() {
        uitest::TestDatabase db;
        {
            TFrame_Adressen frame(*db.dm, &db.ui);
            // On an empty table, inserting switches to the detail page and proposes key 1.
            frame.SMDBNavigator1[TFrame_Adressen::NavInsert]->click();
            QCOMPARE(frame.PageControl1->currentWidget(), frame.TabSheet2);
            QCOMPARE(frame.currentAddressId(), 1LL);
            frame.TabSheet2->findChild<QLineEdit*>("Name")->setText("Erste");
            QVERIFY(frame.post());
        }
        // The frame's scope ended before this query, so the row was read back after the frame was
        // destroyed.
        QCOMPARE(db.sql("SELECT ID, Name FROM Addresses"), QString("1|Erste"));

        fill(db);
        TFrame_Adressen frame(*db.dm, &db.ui);
        frame.DBGrid1TitleClick("Name"); // the last row (Zander) has ID 5; the new key is still 18
        frame.SMDBNavigator1AppendRecord();
        QCOMPARE(frame.currentAddressId(), 18LL);
        // A second unsaved new row takes 19, so the key also counts new rows that have not been
        // saved yet.
        frame.SMDBNavigator1AppendRecord(); // a second new row before saving
        QCOMPARE(frame.currentAddressId(), 19LL);
        // Cancel discards both new rows: "Erste" plus the four filled rows give 5.
        frame.cancel();
        QCOMPARE(db.sql("SELECT count(*) FROM Addresses"), QString("5"));
        QVERIFY(db.ui.messages.isEmpty());
    }

    // Saving reads the list again; the address that was current, edited or new, stays current.
    void postKeepsTheCurrentAddress() {
        uitest::TestDatabase db;
        fill(db);
        TFrame_Adressen frame(*db.dm, &db.ui);
        frame.DBGrid1TitleClick("Name"); // Adler, Busch, Meier, Zander
        // In name order, row 2 is Meier, ID 3.
        frame.DBGrid1->setCurrentIndex(frame.DBGrid1->model()->index(2, 0));
        frame.TabSheet2->findChild<QLineEdit*>("City")->setText("Gera");
        QVERIFY(frame.post());
        QCOMPARE(frame.currentAddressId(), 3LL);
        QCOMPARE(frame.TabSheet2->findChild<QLineEdit*>("Name")->text(), QString("Meier"));
        QCOMPARE(db.sql("SELECT City FROM Addresses WHERE ID = 3"), QString("Gera"));
        // Editors of empty fields leave them empty; an emptied number field becomes empty, not a text.
        QCOMPARE(db.sql("SELECT typeof(HouseNo), typeof(Street) FROM Addresses WHERE ID = 3"),
                 QString("null|null"));
        auto* houseNo = frame.TabSheet2->findChild<QLineEdit*>("HouseNo");
        // A number typed into HouseNo is stored as an integer, and clearing the editor later
        // stores NULL.
        houseNo->setText("12");
        QVERIFY(frame.post());
        QCOMPARE(db.sql("SELECT HouseNo, typeof(HouseNo) FROM Addresses WHERE ID = 3"),
                 QString("12|integer"));
        houseNo->clear();
        QVERIFY(frame.post());
        QCOMPARE(db.sql("SELECT typeof(HouseNo) FROM Addresses WHERE ID = 3"), QString("null"));

        frame.SMDBNavigator1AppendRecord();
        // Bauer sorts between Adler and Busch, so after saving the new row with key 18 sits at
        // source row 1.
        frame.TabSheet2->findChild<QLineEdit*>("Name")->setText("Bauer"); // sorted in as the second row
        QVERIFY(frame.post());
        QCOMPARE(frame.currentAddressId(), 18LL);
        QCOMPARE(frame.DBGrid1->currentSourceRow(), 1);
        QVERIFY(db.ui.messages.isEmpty());
    }

    // Sorting, filtering and "neu Laden" read the list again: what was typed is saved first, and the address
    // that was current stays current (or the first row when the filter hides it), in the list and the
    // details.
    void rereadsKeepTheCurrentAddressAndWhatWasTyped() {
        uitest::TestDatabase db;
        fill(db);
        TFrame_Adressen frame(*db.dm, &db.ui);
        frame.resize(1000, 400);
        frame.show();
        QCOMPARE(frame.currentAddressId(), 3LL); // a new frame starts on its first row (by ID: 3, 5, 9, 17)
        auto* name = frame.TabSheet2->findChild<QLineEdit*>("Name");
        auto* city = frame.TabSheet2->findChild<QLineEdit*>("City");
        frame.SMDBNavigator1[TFrame_Adressen::NavNext]->click(); // Zander (5)
        city->setText("Gera");                                   // typed, still in the editor
        frame.SMDBNavigator1[TFrame_Adressen::NavNext]->click(); // Busch (9)
        frame.SMDBNavigator1[TFrame_Adressen::NavPrior]->click();
        // The text typed before moving to Busch is shown again on coming back, so moving away did
        // not lose it.
        QCOMPARE(city->text(), QString("Gera"));
        city->setText("Erfurt");
        struct Step {
            const char* what;
            std::function<void()> reread;
            qlonglong current;
        };
        // Each step reads the list again. Name order keeps Zander (5), and so does "e", which also
        // matches Adler and Meier; "u" leaves only Busch, so its first row, 9, becomes current.
        const QList<Step> steps = {
            {"sort", [&] { frame.DBGrid1TitleClick("Name"); }, 5},
            {"refresh", [&] { frame.SMDBNavigator1[TFrame_Adressen::NavRefresh]->click(); }, 5},
            {"filter keeps it",
             [&] {
                 frame.FilterBar->edit("Name")->setText("e");
                 frame.FilterBar->apply();
             },
             5},
            {"filter hides it",
             [&] {
                 frame.FilterBar->edit("Name")->setText("u");
                 frame.FilterBar->apply();
             },
             9},
        };
        for (const Step& step : steps) {
            step.reread();
            // The step's name is the failure text, so a failed check tells which reread broke.
            QVERIFY2(frame.DBGrid1->currentIndex().isValid(), step.what);
            QVERIFY2(frame.currentAddressId() == step.current, step.what);
            // The name editor must show the current address's stored name, so the details follow
            // the current row.
            QCOMPARE(name->text(),
                     db.sql(QStringLiteral("SELECT Name FROM Addresses WHERE ID = %1").arg(step.current)));
        }
        QCOMPARE(db.sql("SELECT City FROM Addresses WHERE ID = 5"), QString("Erfurt"));
        // Only one address holds either city, so "Gera" was overwritten by "Erfurt" and not saved
        // onto another row.
        QCOMPARE(db.sql("SELECT count(*) FROM Addresses WHERE City IN ('Gera', 'Erfurt')"), QString("1"));
        // A filter that hides every address leaves the details empty.
        frame.FilterBar->edit("Name")->setText("xyz");
        frame.FilterBar->apply();
        // With no rows left there is no current address, reported as ID 0.
        QCOMPARE(frame.currentAddressId(), 0LL);
        QCOMPARE(name->text(), QString());
        QVERIFY(db.ui.messages.isEmpty());
    }

    void deleteRemovesExactlyTheMarkedRows() {
        uitest::TestDatabase db;
        fill(db);
        TFrame_Adressen frame(*db.dm, &db.ui);
        frame.DBGrid1TitleClick("ID"); // 3, 5, 9, 17
        // With nothing marked, delete removes nothing: all four rows remain.
        mark(frame, {});
        frame.SMDBNavigator1DeleteRecord();
        QCOMPARE(db.sql("SELECT count(*) FROM Addresses"), QString("4"));
        // In ID order rows 0 and 2 are IDs 3 and 9, leaving 5 and 17.
        mark(frame, {0, 2});
        frame.SMDBNavigator1[TFrame_Adressen::NavDelete]->click();
        QCOMPARE(db.sql("SELECT group_concat(ID) FROM (SELECT ID FROM Addresses ORDER BY ID)"),
                 QString("5,17"));
        QCOMPARE(gridColumn(frame, "ID"), QStringList({"5", "17"}));
        QVERIFY(db.ui.messages.isEmpty());
    }

    void aFailedDeleteRollsBackEveryMarkedRow() {
        uitest::TestDatabase db;
        fill(db);
        db.sql("CREATE TRIGGER keep17 BEFORE DELETE ON Addresses WHEN old.ID = 17 "
               "BEGIN SELECT RAISE(ABORT, 'address 17 is in use'); END");
        TFrame_Adressen frame(*db.dm, &db.ui);
        // Rows 3 and 5 are deleted before 17 fails, so their presence afterwards shows the whole
        // delete was undone.
        frame.DBGrid1TitleClick("ID"); // 3, 5, 9, 17: the failing row is deleted last
        mark(frame, {0, 1, 3});
        frame.SMDBNavigator1DeleteRecord();
        QCOMPARE(db.sql("SELECT group_concat(ID) FROM (SELECT ID FROM Addresses ORDER BY ID)"),
                 QString("3,5,9,17"));
        // Exactly one message, with CRLF line breaks, names the table, the rollback and the
        // DatabaseError with the trigger's text.
        QCOMPARE(db.ui.messages.size(), 1);
        const QString& msg = db.ui.messages[0];
        QVERIFY(msg.startsWith(
            QString::fromUtf8("Fehler beim Beschreiben der MX9-Tabelle: \r\nAddresses\r\n\r\n"
                              "Änderungen wurden rückgängig gemacht.\r\n\r\nFehler:  \r\n"
                              "Exception class name = DatabaseError\r\nException message = ")));
        QVERIFY(msg.contains("address 17 is in use"));
        // After the failure the grid and panel are enabled again.
        QVERIFY(frame.DBGrid1->isEnabled());
        QVERIFY(frame.Panel1->isEnabled());
        // The connection is usable again: no transaction was left open.
        mark(frame, {0});
        // This delete succeeds (4 rows become 3), which it could not do if a failed transaction
        // had been left open.
        frame.SMDBNavigator1DeleteRecord();
        QCOMPARE(db.sql("SELECT count(*) FROM Addresses"), QString("3"));
    }

    void gridLayoutIsSavedAndLoaded() {
        uitest::TestDatabase db;
        fill(db);
        {
            TFrame_Adressen frame(*db.dm, &db.ui);
            // The layout file lives in the data module's grid folder under the frame's own name.
            QCOMPARE(frame.gridLayoutFile(), db.dm->IniGridPfad + "/Adressen.grid");
            TVKXSetDBGridDialog* dialog = frame.VKXSetDBGridDialog1;
            QCOMPARE(dialog->DBGrid, frame.DBGrid1);
            // Built before the click because the setup dialog runs modally and blocks; OnModal
            // runs this work from the dialog's event loop. The loaded layout shows that City and
            // Name end up the only checked fields, with City dragged to the top.
            const uitest::OnModal<TfrmVKXGridSetup> setup([dialog](TfrmVKXGridSetup&) {
                TfrmVKXGridSetup* f = dialog->form();
                f->miSelectAllClick(1);
                f->clbFields->item(2)->setCheckState(Qt::Checked);  // Name
                f->clbFields->item(11)->setCheckState(Qt::Checked); // City
                f->clbFields->setCurrentRow(11);
                f->clbFields->dropOnto(0);
                f->btnOk->click();
            });
            frame.abellenEinstellungen1Click();
            // OK writes the layout file; the frame is destroyed at the end of this block.
            QVERIFY(QFile::exists(frame.gridLayoutFile()));
        }
        TFrame_Adressen frame(*db.dm, &db.ui);
        // A new frame shows one column for each of the 13 fields until loadGridLayout is called.
        QCOMPARE(frame.DBGrid1->model()->columnCount(), 13); // one column per field until the host loads
        frame.loadGridLayout();
        QCOMPARE(frame.DBGrid1->model()->columnCount(), 2);
        // City's caption "Ort" now comes first, as the drag placed it.
        QCOMPARE(frame.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QString("Ort"));
        QCOMPARE(frame.DBGrid1->model()->headerData(1, Qt::Horizontal).toString(), QString("Name"));
        QVERIFY(db.ui.messages.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(AddressFrameTest)
#include "qt_address_frame.moc"
