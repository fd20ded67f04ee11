#include "ExportWizard.h"
#include "ReadoutTables.h"
#include "TfrmTest.h"

#include "tests/UiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class TableWindowTest : public QObject {
    Q_OBJECT

private:
    static QStringList names(const QComboBox* box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    static void go(TfrmTest& w, int row) { w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(row, 1)); }
    // Exports the address list through the window's wizard: the kind chosen, only these columns ticked, the
    // target typed, Export pressed. Whether the wizard ran; *stayedOpen: whether it was still open after
    // Export (a refused export), when it is then closed.
    static bool exportAddresses(uitest::TestDatabase& db, ExportSpecification::Kind kind,
                                const QStringList& columns, const QString& target,
                                bool* stayedOpen = nullptr) {
        db.ui.messages.clear();
        TfrmTest w(*db.dm, &db.ui);
        w.setTable("Adressen");
        const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
            d.cobKind->setCurrentIndex(d.cobKind->findData(int(kind)));
            for (int i = 0; i < d.lwColumns->count(); ++i)
                d.lwColumns->item(i)->setCheckState(
                    columns.contains(d.lwColumns->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
            d.edFile->setText(target);
            d.buExport->click();
            if (stayedOpen)
                *stayedOpen = d.isVisible();
            if (d.isVisible())
                d.reject();
        });
        w.Button1->click();
        return exporting.ran();
    }

private slots:
    // Deleting a row asks first through the program's own message box, whose default answer is No: a stray
    // Enter keeps the row; Yes deletes it.
    void deleteQuestionDefaultsToNo() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, 'x')");
        TfrmTest w(*db.dm);
        w.setTable("Adressen");
        w.show();
        go(w, 0);
        QPushButton* remove = w.DBNavigator1->findChildren<QPushButton*>().at(5);
        for (const bool yes : {false, true}) {
            const uitest::OnModal<QMessageBox> asked([yes](QMessageBox& box) {
                QCOMPARE(box.defaultButton(), box.button(QMessageBox::No));
                if (yes)
                    box.button(QMessageBox::Yes)->click();
                else
                    QTest::keyClick(&box, Qt::Key_Return);
            });
            remove->click();
            QVERIFY(asked.ran());
            QCOMPARE(db.sql("SELECT COUNT(*) FROM Addresses"), yes ? QString("0") : QString("1"));
        }
    }

    void dataRowsDriveTheMeasuredDataTables() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Data (IntIncNo, Name, MeasuredData0) VALUES (11, 'a', X'78DA0300'), (12, 'b', "
               "NULL), "
               "(13, 'c', NULL)");
        QStandardItemModel messungen, m0, m1, m2, m3, m4;
        QList<qlonglong> loads;

        TfrmTest w(*db.dm, &db.ui);
        w.setMemoryTables({{"Messungen", &messungen},
                           {"Messdaten0", &m0},
                           {"Messdaten1", &m1},
                           {"Messdaten2", &m2},
                           {"Messdaten3", &m3},
                           {"Messdaten4", &m4}});
        w.LoadMessTable = [&loads](qlonglong row) { loads << row; };
        QCOMPARE(w.windowTitle(), QString("Test"));
        QCOMPARE(names(w.ComboBox1), QStringList({"Adressen", "Daten", "Design", "Dokumente", "DropList",
                                                  "Firma", "Reports", "Testgase", "VersionMX9", "Messdaten0",
                                                  "Messdaten1", "Messdaten2", "Messdaten3", "Messdaten4"}));

        w.setTable("Daten");
        w.show();
        QCOMPARE(w.ComboBox1->currentText(), QString("Daten"));
        QCOMPARE(w.tableModel()->rowCount(), 3);
        go(w, 0);
        go(w, 2);
        go(w, 1);
        QCOMPARE(loads, QList<qlonglong>({11, 13, 12}));
        // Blobs show their size and are not edited as text.
        const QAbstractItemModel* m = w.tableModel();
        int blobColumn = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == "MeasuredData0")
                blobColumn = c;
        QVERIFY(blobColumn > 0);
        QCOMPARE(m->index(0, blobColumn).data().toString(), QString("(BLOB 4)"));
        QVERIFY(!(m->flags(m->index(0, blobColumn)) & Qt::ItemIsEditable));

        // A measured-data table reloads from the current Data row; other tables stop the reloads.
        loads.clear();
        w.setTable("Messdaten2");
        QCOMPARE(w.tableModel(), static_cast<QAbstractItemModel*>(&m2));
        QCOMPARE(loads, QList<qlonglong>({12}));
        w.setTable("Adressen");
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, 'x'), (2, 'y')");
        w.DBNavigator1->findChildren<QPushButton*>().last()->click(); // refresh
        go(w, 0);
        go(w, 1);
        QCOMPARE(loads, QList<qlonglong>({12}));

        w.setTable("Daten");
        go(w, 0);
        w.close();
        go(w, 2);
        QCOMPARE(loads, QList<qlonglong>({12, 11}));
    }

    void sampleTablesFollowTheDataRows() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Data (IntIncNo, Name) VALUES (11, 'a'), (12, 'b')");
        ReadoutTables tables;
        tables.MakeMemoryTables();
        MemTable& samples = tables.Messdaten(0);
        MemTable::Row row(samples.fieldCount());
        row[0] = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        row[1] = 1.5;
        samples.appendRecord(row);
        samples.appendRecord(row);
        tables.SaveMessTable(*db.dm, 12);
        samples.emptyTable();

        TfrmTest w(*db.dm, &db.ui);
        w.setReadoutTables(tables);
        QVERIFY(!names(w.ComboBox1).contains("Messungen"));
        w.setTable("Daten");
        w.show();
        go(w, 1); // IntIncNo 12
        QCOMPARE(samples.recordCount(), 2);
        go(w, 0); // no samples stored
        QCOMPARE(samples.recordCount(), 0);
        go(w, 1);

        w.setTable("Messdaten0");
        QAbstractItemModel* m = w.DBGrid1->model();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("AD0"));
        QCOMPARE(m->index(0, 1).data().toString(), QString("1.5"));
        samples.setDisplayFormat(1, "0.00"); // shown in the format, edited as the value
        QCOMPARE(m->index(0, 1).data().toString(), QLocale().toString(1.5, 'f', 2));
        QCOMPARE(m->index(0, 1).data(Qt::EditRole).toDouble(), 1.5);
        QVERIFY(m->setData(m->index(1, 1), 2.25));
        QCOMPARE(samples.valueAt(1, 1).toDouble(), 2.25);
        QVERIFY(!m->setData(m->index(1, 1), "kein Wert"));
        QVERIFY(db.ui.messages.isEmpty());
    }

    void rawEditsReachTheDatabaseAndExportTheShownTable() {
        uitest::TestDatabase db;
        TfrmTest w(*db.dm, &db.ui);
        w.setTable("Firma");
        QAbstractItemModel* m = w.tableModel();
        QVERIFY(m->insertRow(0));
        QVERIFY(m->setData(m->index(0, 1), "Valmor"));
        QVERIFY(m->setData(m->index(0, 2), "Werk"));
        QVERIFY(qobject_cast<QSqlTableModel*>(m)->submitAll());
        QCOMPARE(db.sql("SELECT Type, Company FROM Company"), QString("Valmor|Werk"));

        // "Export": the export wizard on the shown table, with its columns. A specification saved by another
        // window (the device frame's, under its device key) is offered by its name and key, and loads here:
        // its columns in its order, as CSV into its file.
        QVERIFY(w.Button1->isEnabled());
        const QString target = db.tempPath() + "/firma.csv";
        ExportSpecification other;
        other.kind = ExportSpecification::Kind::Csv;
        other.columns = {"Company", "Type"};
        other.targetFile = target;
        QVERIFY(other.save(db.dm->IniDateiPfad + "/Kunde.EXP-Sorik"));
        QStringList columns;
        const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
            for (int i = 0; i < d.lwColumns->count(); ++i)
                columns << d.lwColumns->item(i)->text();
            const int entry = d.cobSpecification->findText("Kunde (Sorik)");
            QVERIFY(entry > 0);
            d.cobSpecification->setCurrentIndex(entry);
            d.specificationChosen();
            QCOMPARE(d.cobKind->currentText(), QStringLiteral("CSV"));
            QCOMPARE(d.lwColumns->item(0)->text(), QStringLiteral("Company"));
            QCOMPARE(d.lwColumns->item(1)->text(), QStringLiteral("Type"));
            d.buExport->click();
        });
        w.Button1->click();
        QVERIFY(exporting.ran());
        QVERIFY2(columns.contains("Company") && columns.contains("Type"), qPrintable(columns.join(',')));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                         "Company;Type\r\nWerk;Valmor\r\n"));
        // The written file is named, as the device frames' exports name theirs.
        QCOMPARE(db.ui.messages,
                 QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                             " wurde erfolgreich beendet."});
    }

    // An export the format cannot take says why once, with the warning icon, naming the file once and
    // counting rows as the list does (its caption row is no row of the list): the 4th row of the list is
    // "Zeile 4", a list of 70 000 rows has 70 000 rows. The wizard stays open and no file is written.
    void failedExportSaysWhyInTheListsOwnRows() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'Preis 5 €'), "
               "(5, 'e')");
        const QString wk1 = db.tempPath() + "/lang.wk1", xls = db.tempPath() + "/lang.xls";
        struct Case {
            QString file;
            ExportSpecification::Kind kind;
            int rows;
            QString reason;
        };
        const Case cases[] = {
            {wk1, ExportSpecification::Kind::Wks, 5,
             "Der Text in Zeile 4, Spalte \"Name\" enthält das Zeichen \"€\", das dieses Format nicht "
             "fasst."},
            {xls, ExportSpecification::Kind::Xls, 70000,
             "Die Tabelle hat 70000 Zeilen; dieses Format fasst höchstens 65535 Zeilen."},
        };
        for (const Case& c : cases) {
            db.sql(QString("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT OR IGNORE INTO Addresses (ID, Name) SELECT i, 'x' FROM n")
                       .arg(c.rows));
            db.ui.messages.clear();
            db.ui.problemDetails.clear();
            TfrmTest w(*db.dm, &db.ui);
            w.setTable("Adressen");
            bool stayedOpen = false;
            const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
                d.cobKind->setCurrentIndex(d.cobKind->findData(int(c.kind)));
                for (int i = 0; i < d.lwColumns->count(); ++i)
                    d.lwColumns->item(i)->setCheckState(
                        d.lwColumns->item(i)->text() == "Name" ? Qt::Checked : Qt::Unchecked);
                d.edFile->setText(c.file);
                d.buExport->click();
                stayedOpen = d.isVisible();
                d.reject();
            });
            w.Button1->click();
            QVERIFY(exporting.ran());
            QVERIFY(stayedOpen);
            QCOMPARE(db.ui.messages, QStringList{c.file + ": " + c.reason});
            QCOMPARE(db.ui.problemDetails, QStringList{QString()}); // the warning box, no details
            QVERIFY(!QFile::exists(c.file));
        }
    }

    // Every format the wizard offers, and the clipboard: the list's texts leave as they are stored, also
    // those it shows as a date or a time; a whole number beyond what a double holds keeps every digit (as a
    // text where the format's numbers are doubles); what a format changes is said with its places after the
    // success, in German and in English.
    void exportKeepsTheStoredValues() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, '2024-01-31'), (2, '14:05:09.5'), "
               "(3, '2023-12-24 18:30:00'), (4, '0012'), "
               "(5, 'Zeile' || char(13, 10) || 'zwei' || char(9) || 'x'), (9007199254740993, '1e5')");
        const QStringList kept = {"2024-01-31", "14:05:09.5", "2023-12-24 18:30:00",
                                  "0012",       "1e5",        "9007199254740993"};
        using K = ExportSpecification::Kind;
        const QString asText =
            "\n\nZahlen, die dieses Format nicht genau fasst, wurden als Text geschrieben: "
            "Zeile 6, Spalte \"ID\".";
        const QString blanks =
            "\n\nZeilenumbrüche, Tabulatoren und andere Steuerzeichen, die dieses Format nicht "
            "fasst, wurden als Leerzeichen geschrieben: Zeile 5, Spalte \"Name\".";
        // Separated text without quotes keeps the line break and the tab, and says that a reader splits
        // there.
        const QString splits = "\n\nTexte, die das Feld- oder Datensatztrennzeichen enthalten, wurden "
                               "unverändert geschrieben; wer die Datei liest, trennt sie dort: Zeile 5, "
                               "Spalte \"Name\".";
        struct Case {
            K kind;
            QString changes;
        };
        const Case cases[] = {
            {K::Text, splits},
            {K::Csv, ""},
            {K::Html, ""},
            {K::Xml, ""},
            {K::Xlsx, asText},
            {K::Ods, ""},
            {K::Clipboard, splits},
            {K::Sql, ""},
            {K::Rtf, ""},
            {K::Pdf, blanks},
            {K::Dbf, ""},
            {K::Sylk, blanks},
            {K::Dif, blanks},
            {K::Ldif, ""},
            {K::Sav, "\n\nSpalten mit Zahlen, die dieses Format nicht genau fasst, wurden ganz als Text "
                     "geschrieben: Zeile 6, Spalte \"ID\"."},
            {K::Docx, ""},
            {K::Xls, asText},
            {K::Wks, blanks + asText},
            {K::Quattro, blanks + asText}};
        const auto output = [](const QString& program, const QStringList& arguments) {
            QProcess p;
            p.start(program, arguments);
            if (!p.waitForFinished(60000) || p.exitCode() != 0)
                return "<" + program + " failed: " + QString::fromUtf8(p.readAllStandardError()) + ">";
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const auto readBack = [&](K kind, const QString& file) {
            const QString script = MX9_DATABASE_SOURCE_DIR "/tests/read_export.py";
            switch (kind) {
            case K::Clipboard:
                return QApplication::clipboard()->text();
            case K::Xlsx:
            case K::Xls:
            case K::Docx:
            case K::Dbf:
                return output(MX9_PYTHON3, {script, ExportSpecification::suffix(kind), file});
            case K::Ods:
                return output(MX9_PYTHON3,
                              {"-c",
                               "import sys, zipfile; "
                               "print(zipfile.ZipFile(sys.argv[1]).read('content.xml').decode())",
                               file});
            case K::Sav:
                return output("readstat", {file, "-"});
            case K::Wks:
            case K::Quattro:
                return output("wks2csv", {"-e", "CP850", file});
            default: {
                QFile f(file);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<no file>");
            }
            }
        };
        const auto exportAs = [&](K kind) {
            const QString target = db.tempPath() + "/liste." +
                                   (kind == K::Clipboard ? "txt" : ExportSpecification::suffix(kind));
            return exportAddresses(db, kind, {"ID", "Name"}, target) ? target : QString();
        };
        for (const Case& c : cases) {
            const QString what = ExportSpecification::kindName(c.kind);
            const QString target = exportAs(c.kind);
            QVERIFY2(!target.isEmpty(), qPrintable(what));
            QCOMPARE(db.ui.messages,
                     c.kind == K::Clipboard
                         ? QStringList{c.changes.mid(2)}
                         : QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                                       " wurde erfolgreich beendet." + c.changes});
            const QString file = readBack(c.kind, target);
            for (const QString& text : kept)
                QVERIFY2(file.contains(text), qPrintable(what + ": " + text + " not in\n" + file));
            QVERIFY2(!file.contains("31.01.2024"), qPrintable(what + ":\n" + file));
            if (c.kind == K::Text || c.kind == K::Clipboard)
                QVERIFY2(file.contains("Zeile\r\nzwei\tx"), qPrintable(what + ":\n" + file));
        }
        // In English the list shows its dates in the English form; the file keeps the stored text all the
        // same, and the message is English.
        db.dm->SetProgrammlanguage(3);
        const QString target = exportAs(K::Wks);
        db.dm->SetProgrammlanguage(1);
        QCOMPARE(
            db.ui.messages,
            QStringList{"The data export to the file " + QDir::toNativeSeparators(target) +
                        " finished successfully.\n\nLine breaks, tabs and other control characters, which "
                        "this format cannot hold, were written as blanks: row 5, column \"Name\".\n\nNumbers "
                        "this format cannot hold exactly were written as text: row 6, column \"ID\"."});
        const QString file = readBack(K::Wks, target);
        for (const QString& text : kept)
            QVERIFY2(file.contains(text), qPrintable(text + " not in\n" + file));
    }

    // Through the wizard, in German and in English: a text longer than an .xlsx cell holds is refused with
    // its place (the wizard stays open, no file is written); Word's manual line break in an XML export leaves
    // as a line break, which the success message says.
    void formatLimitsAreSaidInBothLanguages() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, 'a'), (2, 'Word' || char(11) || 'Umbruch'), "
               "(3, replace(hex(zeroblob(20000)), '0', 'x'))");
        using K = ExportSpecification::Kind;
        const QString xlsx = db.tempPath() + "/lang.xlsx", xml = db.tempPath() + "/liste.xml";
        const auto exportAs = [&](K kind, const QString& target) {
            bool stayedOpen = false;
            return exportAddresses(db, kind, {"Name"}, target, &stayedOpen) && stayedOpen;
        };
        struct Language {
            int number;
            QString refused, done;
        };
        const Language languages[] = {
            {1,
             "Der Text in Zeile 3, Spalte \"Name\" ist 40000 UTF-16-Codeeinheiten lang (ein Zeichen "
             "außerhalb "
             "der Grundebene, etwa ein Emoji, zählt zwei); dieses Format fasst höchstens 32767 in einer "
             "Zelle.",
             "Der Datenexport in die Datei " + QDir::toNativeSeparators(xml) +
                 " wurde erfolgreich beendet.\n\nManuelle Zeilenumbrüche und Seitenumbrüche (Steuerzeichen, "
                 "wie Word sie in kopiertem Text hinterlässt), die dieses Format nicht fasst, wurden als "
                 "Zeilenumbruch geschrieben: Zeile 2, Spalte \"Name\"."},
            {3,
             "The text in row 3, column \"Name\" is 40000 UTF-16 code units long (a character outside the "
             "basic "
             "plane, such as an emoji, counts two); this format holds at most 32767 in a cell.",
             "The data export to the file " + QDir::toNativeSeparators(xml) +
                 " finished successfully.\n\nManual line breaks and page breaks (control characters that "
                 "Word "
                 "leaves in copied text), which this format cannot hold, were written as line breaks: row 2, "
                 "column \"Name\"."},
        };
        for (const Language& l : languages) {
            db.dm->SetProgrammlanguage(l.number);
            QVERIFY(exportAs(K::Xlsx, xlsx));
            QCOMPARE(db.ui.messages, QStringList{xlsx + ": " + l.refused});
            QVERIFY(!QFile::exists(xlsx));
            QVERIFY(!exportAs(K::Xml, xml));
            QCOMPARE(db.ui.messages, QStringList{l.done});
        }
        db.dm->SetProgrammlanguage(1);
        // The XML file as expat reads it: the line break where Word's was.
        QProcess python;
        python.start(MX9_PYTHON3, {"-c",
                                   "import sys, xml.etree.ElementTree as E\n"
                                   "print(repr([r.find('Name').text for r in E.parse(sys.argv[1]).getroot()]"
                                   "[:2]))",
                                   xml});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "['a', 'Word\\nUmbruch']");
    }

    // A list of addresses whose names hold tabs, line breaks (LF and CR LF) and blanks at their ends or in a
    // row, exported through the wizard as OpenDocument and Word: LibreOffice Calc and Writer show every name
    // as the list holds it (a CR LF as one line break), and the export said nothing changed.
    void exportedListShowsInLibreOfficeAsTheListHoldsIt() {
        uitest::TestDatabase db;
        db.sql("INSERT INTO Addresses (ID, Name) VALUES (1, 'Spalte1' || char(9) || 'Spalte2'), "
               "(2, 'Zeile1' || char(10) || 'Zeile2'), (3, 'Zeile1' || char(13, 10) || 'Zeile2'), "
               "(4, '  vorn'), (5, 'hinten  '), (6, 'Müller  GmbH' || char(10) || char(9) || 'Abt. 3  ')");
        const QStringList shown{"Name",   "Spalte1\tSpalte2", "Zeile1\nZeile2",          "Zeile1\nZeile2",
                                "  vorn", "hinten  ",         "Müller  GmbH\n\tAbt. 3  "};
        QStringList files;
        for (const auto kind : {ExportSpecification::Kind::Ods, ExportSpecification::Kind::Docx}) {
            const QString target = db.tempPath() + "/liste." + ExportSpecification::suffix(kind);
            QVERIFY(exportAddresses(db, kind, {"Name"}, target));
            QCOMPARE(db.ui.messages,
                     QStringList{"Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                                 " wurde erfolgreich beendet."});
            files << target;
        }
        QDir(db.tempPath()).mkdir("gespeichert");
        QString error;
        const auto views = dbtest::openedInLibreOffice(
            MX9_PYTHON3, MX9_DATABASE_SOURCE_DIR "/tests/read_with_libreoffice.py", files,
            db.tempPath() + "/gespeichert", &error);
        QVERIFY2(views, qPrintable(error));
        for (const QString& file : files) {
            QStringList names;
            for (const QStringList& row : views->value(file).cells)
                names << row.value(0);
            QCOMPARE(names, shown);
        }
    }

    // The measurements table's dates and times, kept as texts in the file, reach a spreadsheet as a date and
    // a time, its numbers as numbers.
    void exportWritesDatesAndTimesAsValues() {
        uitest::TestDatabase db;
        QVERIFY(QSqlQuery(db.dm->UniConnection1())
                    .exec("INSERT INTO Data (Type, SerialNo, MenuNumber, StartDateMeas, StartTimeMeas) "
                          "VALUES ('Sorik', '4711', 18, '2019-05-14', '08:25:00')"));
        TfrmTest w(*db.dm, &db.ui);
        w.setTable("Daten");
        const QString target = db.tempPath() + "/daten.xlsx";
        const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
            d.cobKind->setCurrentIndex(d.cobKind->findData(int(ExportSpecification::Kind::Xlsx)));
            const QStringList wanted = {"SerialNo", "MenuNumber", "StartDateMeas", "StartTimeMeas"};
            for (int i = 0; i < d.lwColumns->count(); ++i)
                d.lwColumns->item(i)->setCheckState(
                    wanted.contains(d.lwColumns->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
            d.edFile->setText(target);
            d.buExport->click();
        });
        w.Button1->click();
        QVERIFY(exporting.ran());
        QCOMPARE(db.ui.messages.value(0), "Der Datenexport in die Datei " + QDir::toNativeSeparators(target) +
                                              " wurde erfolgreich beendet.");
        QProcess python;
        python.start(MX9_PYTHON3, {MX9_DATABASE_SOURCE_DIR "/tests/read_export.py", "xlsx", target});
        QVERIFY(python.waitForFinished(60000));
        const QStringList rows =
            QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3); // the sheet, the captions, the row
        const QStringList captions = rows[1].split(" | "), values = rows[2].split(" | ");
        QMap<QString, QString> cells;
        for (int c = 0; c < captions.size(); ++c)
            cells.insert(captions[c], values.value(c));
        const QMap<QString, QString> want = {{"'SerialNo'", "'4711'"},
                                             {"'MenuNumber'", "18"},
                                             {"'StartDateMeas'", "datetime.datetime(2019, 5, 14, 0, 0)"},
                                             {"'StartTimeMeas'", "datetime.time(8, 25)"}};
        QCOMPARE(cells, want);
    }
};

QTEST_MAIN(TableWindowTest)
#include "qt_table_window.moc"
