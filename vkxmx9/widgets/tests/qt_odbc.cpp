// ODBC data sources where the wizards offer databases: the address import reads a table of one through its
// dialog, the export wizard writes a list into a new table of one and appends to it, each read back by the
// database's own tool with its types; a wrong data source name or password is said with the driver's message.
// The drivers are the SQLite ODBC driver (no server) and the MariaDB ODBC driver against the test server that
// scripts/test starts (MX9_TEST_MYSQL_*; without it the MariaDB rows skip), tables of its InnoDB (which keeps
// transactions) and of its MyISAM (which keeps none). unixODBC reads this test's own driver and data source
// lists through ODBCSYSINI and ODBCINI.

#include "AddressImportDialog.h"
#include "DataGrid.h"
#include "ExportWizard.h"
#include "FieldCaptions.h"
#include "MeasuredDataExport.h"
#include "MemTable.h"
#include "TFrame_Adressen.h"
#include "TfrmTest.h"
#include "UserColumns.h"

#include "tests/HostileTargets.h"
#include "tests/UiTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A data source of one driver, and the database's own tool to set it up and read it back.
struct Backend {
    QString name;
    QString dsn;
    QString user;
    QString password;
    std::function<QString(const QString& statement)> sql; // rows on lines, fields joined by "|"
    // The declared types of a table's columns by name ("name:type", in lower case), ordered by name.
    QString typesQuery;
    // A table's column names in their order, joined by "|".
    QString namesQuery;
    QChar quote;    // the database's quote of names
    QString length; // its function giving a text's length in characters
    QString engine; // what a table made by sql() is made with (MariaDB's MyISAM keeps no transaction)

    QString quoted(QString name) const { return quote + name.replace(quote, QString(2, quote)) + quote; }
};

class OdbcFiles {
public:
    OdbcFiles() {
        const QString sqliteFile = m_dir.filePath("quelle.sqlite");
        QFile::remove(sqliteFile); // each test starts from empty databases
        QFile drivers(m_dir.filePath("odbcinst.ini"));
        drivers.open(QIODevice::WriteOnly);
        drivers.write("[SQLite3]\nDriver=libsqlite3odbc.so\n\n[MariaDB]\nDriver=libmaodbc.so\n");
        drivers.close();
        QByteArray sources = "[lokal]\nDriver=SQLite3\nDatabase=" + sqliteFile.toUtf8() + "\n";
        mysql = qEnvironmentVariableIsSet("MX9_TEST_MYSQL_HOST");
        if (mysql)
            for (const QByteArray& server : {QByteArray("server"), QByteArray("server-myisam")})
                sources += "\n[" + server + "]\nDriver=MariaDB\nServer=" + qgetenv("MX9_TEST_MYSQL_HOST") +
                           "\nPort=" + qgetenv("MX9_TEST_MYSQL_PORT") + "\nDatabase=mx9odbc\n";
        // A server whose tables are made as MyISAM tables, as an administrator may have set it.
        sources += "InitStmt=SET SESSION default_storage_engine=MyISAM\n";
        QFile list(m_dir.filePath("odbc.ini"));
        list.open(QIODevice::WriteOnly);
        list.write(sources);
        list.close();
        qputenv("ODBCSYSINI", m_dir.path().toLocal8Bit());
        qputenv("ODBCINI", m_dir.filePath("odbc.ini").toLocal8Bit());

        backends.append({"sqlite",
                         "lokal",
                         {},
                         {},
                         [sqliteFile](const QString& s) { return uitest::sqlite3(sqliteFile, s); },
                         "SELECT name || ':' || lower(type) FROM pragma_table_info('%1') ORDER BY name",
                         "SELECT group_concat(name, '|') FROM (SELECT name FROM pragma_table_info('%1') "
                         "ORDER BY cid)",
                         u'"',
                         "length",
                         {}});
        if (mysql) {
            const auto client = [](const QString& statement) {
                QProcess p;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert("MYSQL_PWD", qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"));
                p.setProcessEnvironment(env);
                p.start("mariadb",
                        {"--no-defaults", "-B", "-N", "-h", qEnvironmentVariable("MX9_TEST_MYSQL_HOST"), "-P",
                         qEnvironmentVariable("MX9_TEST_MYSQL_PORT"), "-u",
                         qEnvironmentVariable("MX9_TEST_MYSQL_USER"), "--default-character-set=utf8mb4", "-e",
                         statement});
                if (!p.waitForFinished(60000) || p.exitCode() != 0)
                    qWarning().noquote() << "mariadb failed:" << p.readAllStandardError();
                return QString::fromUtf8(p.readAllStandardOutput()).trimmed().replace(u'\t', u'|');
            };
            client("DROP DATABASE IF EXISTS mx9odbc; CREATE DATABASE mx9odbc CHARACTER SET utf8mb4");
            backends.append(
                {"mariadb",
                 "server",
                 qEnvironmentVariable("MX9_TEST_MYSQL_USER"),
                 qEnvironmentVariable("MX9_TEST_MYSQL_PASSWORD"),
                 [client](const QString& s) { return client("USE mx9odbc; " + s); },
                 "SELECT CONCAT(COLUMN_NAME, ':', lower(DATA_TYPE)) FROM information_schema.COLUMNS "
                 "WHERE TABLE_SCHEMA = 'mx9odbc' AND TABLE_NAME = '%1' ORDER BY COLUMN_NAME",
                 "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR '|') FROM "
                 "information_schema.COLUMNS WHERE TABLE_SCHEMA = 'mx9odbc' AND TABLE_NAME = '%1'",
                 u'`',
                 "CHAR_LENGTH",
                 {}});
            myisam = backends.last();
            myisam->name = "myisam";
            myisam->dsn = "server-myisam";
            myisam->engine = " ENGINE=MyISAM";
        }
    }
    QList<Backend> backends;
    // The same server through a data source that makes its tables as MyISAM tables (not in backends).
    std::optional<Backend> myisam;
    bool mysql = false;

private:
    // One folder of lists for the whole run: unixODBC keeps what it read of them for a while, and lists of
    // another folder read a moment later would not be read again.
    static inline QTemporaryDir s_dir;
    QTemporaryDir& m_dir = s_dir;
};

QComboBox* field(AddressImportDialog& d, int row) {
    return qobject_cast<QComboBox*>(d.columns->cellWidget(row, 2));
}

// The dialog on an ODBC data source, its tables read.
void connectTo(AddressImportDialog& d, const QString& dsn, const QString& user, const QString& password) {
    d.sourceBox->setCurrentIndex(1);
    emit d.sourceBox->activated(1);
    d.dataSourceEdit->setText(dsn);
    d.userEdit->setText(user);
    d.passwordEdit->setText(password);
    d.connectButton->click();
}

// The measurements table's list through the table window's export wizard into the backend's table.
bool exportList(uitest::TestDatabase& db, const Backend& b, const QString& table, const QString& password,
                const QString& saveAs = {}) {
    TfrmTest w(*db.dm, &db.ui);
    w.setTable("Daten");
    const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
        d.cobKind->setCurrentIndex(d.cobKind->findData(int(ExportSpecification::Kind::Odbc)));
        QVERIFY(!d.edFile->isEnabled() && d.edDataSource->isEnabled());
        const QStringList wanted = {"SerialNo", "MenuNumber", "StartDateMeas", "StartTimeMeas", "Result1"};
        for (int i = 0; i < d.lwColumns->count(); ++i)
            d.lwColumns->item(i)->setCheckState(
                wanted.contains(d.lwColumns->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        d.edDataSource->setText(b.dsn);
        d.edUser->setText(b.user);
        d.edPassword->setText(password);
        d.edTable->setText(table);
        if (!saveAs.isEmpty()) {
            d.edSpecificationName->setText(saveAs);
            QVERIFY(d.saveSpecification());
        }
        d.buExport->click();
        if (d.isVisible())
            d.reject();
    });
    w.Button1->click();
    return exporting.ran();
}

// Gives fields of the address list the captions: each replaces the field's line of the stored captions.
void setAddressCaptions(uitest::TestDatabase& db, const QList<FieldCaptions::Entry>& captions) {
    QList<FieldCaptions::Entry> lines = FieldCaptions::readLines(db.dm->UniConnection1(), "Adressen_FIELDS")
                                            .value_or(QList<FieldCaptions::Entry>());
    for (const FieldCaptions::Entry& c : captions) {
        lines.removeIf([&c](const FieldCaptions::Entry& e) { return e.first == c.first; });
        lines.append(c);
    }
    FieldCaptions::writeRow(db.dm->UniConnection1(), "Adressen_FIELDS", FieldCaptions::encode(lines));
}

// The captions the address list shows, in their order.
QStringList shownCaptions(const TFrame_Adressen& frame) {
    const QHeaderView* header = frame.DBGrid1->horizontalHeader();
    QStringList shown;
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            shown << frame.DBGrid1->model()
                         ->headerData(header->logicalIndex(visual), Qt::Horizontal)
                         .toString();
    return shown;
}

// The address list through its own "Export" into a table of the backend, every column or those of the
// captions wanted; the wizard's words after it are in db.ui.messages.
bool exportAddresses(TFrame_Adressen& frame, const Backend& b, const QString& table,
                     const QStringList& wanted = {}) {
    const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
        d.cobKind->setCurrentIndex(d.cobKind->findData(int(ExportSpecification::Kind::Odbc)));
        for (int i = 0; !wanted.isEmpty() && i < d.lwColumns->count(); ++i)
            d.lwColumns->item(i)->setCheckState(
                wanted.contains(d.lwColumns->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
        d.edDataSource->setText(b.dsn);
        d.edUser->setText(b.user);
        d.edPassword->setText(b.password);
        d.edTable->setText(table);
        d.buExport->click();
        if (d.isVisible())
            d.reject();
    });
    frame.SMDBNavigator1.at(TFrame_Adressen::NavExport)->click();
    return exporting.ran();
}

} // namespace

class OdbcTest : public QObject {
    Q_OBJECT
private slots:
    void importReadsATableThroughTheDialog();
    void exportWritesANewTableAndAppendsToIt();
    void wrongNameAndPasswordAreSaid();
    void refusedExportWritesNothing();
    void refusedAppendSaysWhatStayed();
    void cancelledExportSaysWhatStayed();
    void addressListKeepsItsCaptionsAsColumnNames();
    void captionsDifferingInCaseExportInEveryFormat();
    void aHostileDriverReachesNoOne();
};

// A table with umlauts, an empty cell, a date and a decimal: the dialog lists the table, shows its columns
// with their first values in the import's forms, and imports the rows.
void OdbcTest::importReadsATableThroughTheDialog() {
    OdbcFiles odbc;
    for (const Backend& b : std::as_const(odbc.backends)) {
        b.sql(
            "CREATE TABLE Kunden (Name VARCHAR(40), Ort VARCHAR(40), Geburt DATE, Betrag DOUBLE PRECISION); "
            "INSERT INTO Kunden VALUES ('Müller', 'Bad Weiß', '2001-02-03', 12.5), ('Meier \"GmbH\"', NULL, "
            "NULL, NULL)");
        uitest::TestDatabase db;
        AddressImportDialog d(*db.dm, db.ui);
        connectTo(d, b.dsn, b.user, b.password);
        QVERIFY2(db.ui.messages.isEmpty(), qPrintable(db.ui.messages.join('\n')));
        QCOMPARE(d.tableBox->currentText(), QStringLiteral("Kunden"));
        QCOMPARE(d.columns->rowCount(), 4);
        QStringList shown;
        for (int r = 0; r < 4; ++r)
            shown << d.columns->item(r, 0)->text() + '=' + d.columns->item(r, 1)->text();
        QCOMPARE(shown, QStringList({"Name=Müller", "Ort=Bad Weiß", "Geburt=03.02.2001", "Betrag=12,5"}));
        QCOMPARE(field(d, 0)->currentText(), QStringLiteral("Name"));
        QCOMPARE(field(d, 1)->currentText(), QStringLiteral("Ort"));
        d.runButton->click();
        QCOMPARE(db.ui.messages,
                 QStringList({"2 Adresse(n) eingelesen.\r\nNicht eingelesen, da keinem Feld zugeordnet: "
                              "Spalte 3 \"Geburt\", Spalte 4 \"Betrag\""}));
        QCOMPARE(db.sql("SELECT Name, quote(City) FROM Addresses ORDER BY ID"),
                 QStringLiteral("Müller|'Bad Weiß'\nMeier \"GmbH\"|NULL"));
        // The next import starts from this one: its data source and user, never its password.
        QFile last(QDir(db.dm->IniDateiPfad).filePath("LastAddressImport.SMI"));
        QVERIFY(last.open(QIODevice::ReadOnly));
        const QByteArray saved = last.readAll();
        QVERIFY2(saved.contains(b.dsn.toUtf8()), saved.constData());
        if (!b.password.isEmpty())
            QVERIFY2(!saved.contains(b.password.toUtf8()), saved.constData());
        AddressImportDialog again(*db.dm, db.ui);
        QCOMPARE(again.dataSourceEdit->text(), b.dsn);
        QCOMPARE(again.userEdit->text(), b.user);
        QCOMPARE(again.passwordEdit->text(), QString());
        QCOMPARE(again.tableBox->currentText(), QStringLiteral("Kunden"));
    }
}

// The list of measurements into a new table: text, whole number, date, time and float columns of those
// types; a second export appends its rows. A saved specification keeps the table but not the password.
void OdbcTest::exportWritesANewTableAndAppendsToIt() {
    OdbcFiles odbc;
    for (const Backend& b : std::as_const(odbc.backends)) {
        uitest::TestDatabase db;
        QVERIFY(
            QSqlQuery(db.dm->UniConnection1())
                .exec("INSERT INTO Data (Type, SerialNo, MenuNumber, StartDateMeas, StartTimeMeas, Result1) "
                      "VALUES ('Sorik', 'Ä4711', 18, '2019-05-14', '08:25:00', 2.5)"));
        QVERIFY(exportList(db, b, "Messungen", b.password, "NachDatenbank"));
        QVERIFY(exportList(db, b, "Messungen", b.password));
        QCOMPARE(db.ui.messages, QStringList(2, "Der Datenexport in die Tabelle Messungen der Datenquelle " +
                                                    b.dsn + " wurde erfolgreich beendet."));
        QCOMPARE(b.sql(QString(b.typesQuery).arg("Messungen")),
                 QStringLiteral("MenuNumber:bigint\nResult1:double%1\nSerialNo:%2\nStartDateMeas:date\n"
                                "StartTimeMeas:time")
                     .arg(b.name == "sqlite" ? " precision" : "", b.name == "sqlite" ? "text" : "longtext"));
        QCOMPARE(
            b.sql("SELECT SerialNo, MenuNumber + 1, StartDateMeas, StartTimeMeas, Result1 FROM Messungen"),
            QStringLiteral("Ä4711|19|2019-05-14|08:25:00|2.5\nÄ4711|19|2019-05-14|08:25:00|2.5"));
        if (b.name == "sqlite")
            QCOMPARE(
                b.sql("SELECT DISTINCT typeof(SerialNo), typeof(MenuNumber), typeof(Result1) FROM Messungen"),
                QStringLiteral("text|integer|real"));
        QFile saved(QDir(db.dm->IniDateiPfad).filePath("NachDatenbank.EXP-Test"));
        const QStringList files = QDir(db.dm->IniDateiPfad).entryList({"NachDatenbank.EXP-*"});
        QCOMPARE(files.size(), 1);
        saved.setFileName(QDir(db.dm->IniDateiPfad).filePath(files[0]));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QVERIFY2(text.contains("\"Messungen\"") && text.contains(b.dsn.toUtf8()), text.constData());
        if (!b.password.isEmpty())
            QVERIFY2(!text.contains(b.password.toUtf8()), text.constData());
    }
}

// A data source name that no list holds, and (at the server) a wrong password: the import's dialog and the
// export wizard say so in the program's words with the driver's message; nothing is read or written, and the
// password typed is in no message.
void OdbcTest::wrongNameAndPasswordAreSaid() {
    OdbcFiles odbc;
    struct Case {
        QString name, dsn, user, password, driverSays;
    };
    QList<Case> cases = {{"name", "gibtsnicht", {}, {}, "Data source name not found"}};
    if (odbc.mysql)
        cases.append({"password", "server", qEnvironmentVariable("MX9_TEST_MYSQL_USER"), "falsch-geheim",
                      "Access denied"});
    for (const Case& c : std::as_const(cases)) {
        uitest::TestDatabase db;
        AddressImportDialog d(*db.dm, db.ui);
        connectTo(d, c.dsn, c.user, c.password);
        QCOMPARE(d.tableBox->count(), 0);
        QCOMPARE(d.columns->rowCount(), 0);
        QCOMPARE(db.ui.messages.size(), 1);
        const QString said = db.ui.messages.value(0);
        QVERIFY2(said.startsWith("Die Datenquelle " + c.dsn + " konnte nicht geöffnet werden: ") &&
                     said.contains(c.driverSays),
                 qPrintable(said));
        db.ui.messages.clear();
        const Backend target{c.name, c.dsn, c.user, {}, {}, {}, {}, {}, {}, {}};
        QVERIFY(exportList(db, target, "Messungen", c.password));
        QCOMPARE(db.ui.messages.size(), 1);
        const QString exportSaid = db.ui.messages.value(0);
        QVERIFY2(exportSaid.startsWith("Die Datenquelle " + c.dsn + " konnte nicht geöffnet werden: ") &&
                     exportSaid.contains(c.driverSays),
                 qPrintable(exportSaid));
        if (!c.password.isEmpty())
            QVERIFY(!said.contains(c.password) && !exportSaid.contains(c.password));
    }
}

// An export the table cannot take writes no row: an existing table without one of the list's columns, one
// that refuses the second row (a null where it wants a number), a table name no statement can carry. The
// message says why, with the driver's words where the driver refused.
void OdbcTest::refusedExportWritesNothing() {
    OdbcFiles odbc;
    struct Case {
        const char* name;
        QString table;
        QString create; // the existing table
        QString says;
    };
    const QString all = "SerialNo VARCHAR(20), MenuNumber INTEGER NOT NULL, StartDateMeas DATE, "
                        "StartTimeMeas TIME, Result1 DOUBLE PRECISION";
    const Case cases[] = {
        {"missing column", "Alt", "CREATE TABLE Alt (SerialNo VARCHAR(20), MenuNumber INTEGER)",
         "Die Tabelle Alt der Datenquelle %1 hat keine Spalte"},
        {"second row refused", "Streng", "CREATE TABLE Streng (" + all + ")",
         "Die Zeile 2 konnte nicht in die Tabelle Streng der Datenquelle %1 geschrieben werden, es wurde "
         "nichts "
         "geschrieben: "},
        {"control character in the name",
         "Mess\x01ungen",
         {},
         "Der Tabellenname Mess\x01ungen wird nicht unterstützt."},
    };
    for (const Backend& b : std::as_const(odbc.backends))
        for (const Case& c : cases) {
            if (!c.create.isEmpty())
                b.sql(c.create);
            uitest::TestDatabase db;
            QVERIFY(
                QSqlQuery(db.dm->UniConnection1())
                    .exec(
                        "INSERT INTO Data (Type, SerialNo, MenuNumber) VALUES ('Sorik', 'A', 18), ('Sorik', "
                        "'B', NULL)"));
            QVERIFY(exportList(db, b, c.table, b.password));
            QCOMPARE(db.ui.messages.size(), 1);
            QVERIFY2(db.ui.messages[0].startsWith(c.says.contains("%1") ? c.says.arg(b.dsn) : c.says),
                     qPrintable(QString("%1 %2: %3").arg(b.name, c.name, db.ui.messages[0])));
            if (!c.create.isEmpty())
                QCOMPARE(b.sql("SELECT COUNT(*) FROM " + c.table), QStringLiteral("0"));
        }
}

// Three addresses appended to an existing table of addresses with postcodes, through the address list's
// export, in German and in English: a postcode that is no whole number in the third row, where the column
// holds whole numbers, is refused before any row goes in, with its place; a text longer than a character
// column holds the same (SQLite keeps it whole); a third row that only the database refuses (its postcode
// already in a unique column) leaves nothing where the table keeps transactions, and where it keeps none
// (MyISAM) the message says that rows 1 and 2 stayed. The database's own tool reads what the table holds.
void OdbcTest::refusedAppendSaysWhatStayed() {
    OdbcFiles odbc;
    QList<Backend> targets = odbc.backends;
    if (odbc.myisam)
        targets.append(*odbc.myisam);
    uitest::TestDatabase db;
    struct Case {
        const char* name;
        QString column;   // the table's PLZ column
        QString thirdPlz; // the third address's postcode
    };
    const Case cases[] = {{"no number", "PLZ INT", "D-12345"},
                          {"too long", "PLZ VARCHAR(5)", "D-12345"},
                          {"repeated", "PLZ INT UNIQUE", "80331"}};
    const QString old = "Alt|1";
    for (const Backend& b : std::as_const(targets))
        for (const Case& c : cases)
            for (const bool english : {false, true}) {
                const QString what = QString("%1 %2 %3").arg(b.name, c.name, english ? "en" : "de");
                b.sql("DROP TABLE IF EXISTS Adressen");
                b.sql("CREATE TABLE Adressen (Name VARCHAR(40), " + c.column + ")" + b.engine);
                b.sql("INSERT INTO Adressen VALUES ('Alt', 1)");
                db.sql("DELETE FROM Addresses");
                db.sql("INSERT INTO Addresses (ID, Name, PostCode) VALUES (1, 'Anna', '80331'), "
                       "(2, 'Bernd', '01234'), (3, 'Clara', '" +
                       c.thirdPlz + "')");
                db.ui.messages.clear();
                TFrame_Adressen frame(*db.dm, &db.ui);
                if (english)
                    db.dm->SetProgrammlanguage(3);
                QVERIFY(exportAddresses(frame, b, "Adressen", {"Name", "PLZ"}));
                db.dm->SetProgrammlanguage(1);
                QCOMPARE(db.ui.messages.size(), 1);
                const QString said = db.ui.messages[0];
                const QString holds = b.sql("SELECT Name, PLZ FROM Adressen ORDER BY Name");
                const bool sqlite = b.name == "sqlite";
                if (QString(c.name) != "repeated") {
                    const bool number = QString(c.name) == "no number";
                    if (!number && sqlite) {
                        // SQLite keeps a text of any length whatever the column's declared size.
                        QVERIFY2(said.contains(english ? "finished successfully" : "erfolgreich"),
                                 qPrintable(what + ": " + said));
                        QCOMPARE(holds, "Alt|1\nAnna|80331\nBernd|01234\nClara|D-12345");
                        continue;
                    }
                    const QString range =
                        sqlite ? "-9223372036854775808 %1 9223372036854775807" : "-2147483648 %1 2147483647";
                    const QString expected =
                        english
                            ? "Not every value of the list fits into the table Adressen of the data "
                              "source " +
                                  b.dsn + ", nothing was written:\nRow 3, column \"PLZ\": " +
                                  (number ? "\"D-12345\" is not a whole number from " + range.arg("to")
                                          : QString("the text is longer than the 5 characters the column "
                                                    "holds")) +
                                  "."
                            : "Nicht jeder Wert der Liste passt in die Tabelle Adressen der Datenquelle " +
                                  b.dsn + ", es wurde nichts geschrieben:\nZeile 3, Spalte \"PLZ\": " +
                                  (number ? "\"D-12345\" ist keine ganze Zahl von " + range.arg("bis")
                                          : QString("der Text ist länger als die 5 Zeichen, die die "
                                                    "Spalte fasst")) +
                                  ".";
                    QCOMPARE(said, expected);
                    QCOMPARE(holds, old);
                    continue;
                }
                const QString start =
                    english ? "Row 3 could not be written into the table Adressen of the data source " + b.dsn
                            : "Die Zeile 3 konnte nicht in die Tabelle Adressen der Datenquelle " + b.dsn +
                                  " geschrieben werden";
                if (b.name != "myisam") {
                    QVERIFY2(said.startsWith(start + (english ? ", nothing was written: "
                                                              : ", es wurde nichts geschrieben: ")),
                             qPrintable(what + ": " + said));
                    QCOMPARE(holds, old);
                    continue;
                }
                QVERIFY2(said.startsWith(start + ": ") && said.contains("Duplicate entry"),
                         qPrintable(what + ": " + said));
                QVERIFY2(said.endsWith(english ? "\n\nRolling back does not affect this table (it keeps no "
                                                 "transactions): rows 1 to 2 of the list stayed in it."
                                               : "\n\nDas Zurücknehmen wirkt nicht auf diese Tabelle (sie "
                                                 "hält keine Transaktionen): die Zeilen 1 bis 2 der Liste "
                                                 "sind in ihr geblieben."),
                         qPrintable(what + ": " + said));
                QCOMPARE(holds, "Alt|1\nAnna|80331\nBernd|1234");
            }
}

// An export stopped at its 500th row, into a new table and appended to an existing one: a new table is
// removed again, also one made as a MyISAM table; an existing table that keeps transactions holds what it
// held, and of a MyISAM table the message says that the first 500 rows stayed, as the database counts.
void OdbcTest::cancelledExportSaysWhatStayed() {
    OdbcFiles odbc;
    QList<Backend> targets = odbc.backends;
    if (odbc.myisam)
        targets.append(*odbc.myisam);
    MemTable list("Liste");
    list.addField("Nr", TFieldType::ftLargeint);
    list.open();
    for (int i = 1; i <= 600; ++i)
        list.appendRecord({i});
    const auto into = [](const Backend& b) {
        ExportSpecification spec;
        spec.kind = ExportSpecification::Kind::Odbc;
        spec.dataSource = b.dsn;
        spec.user = b.user;
        spec.password = b.password;
        spec.table = "Zahlen";
        return spec;
    };
    const auto stopAt500 = [](int done, int) { return done < 500; };
    if (odbc.myisam) { // its data source makes MyISAM tables
        odbc.myisam->sql("DROP TABLE IF EXISTS Zahlen");
        QVERIFY(MeasuredDataExport::write(list, into(*odbc.myisam), {}));
        QCOMPARE(odbc.myisam->sql("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                  "'mx9odbc' AND TABLE_NAME = 'Zahlen'"),
                 QString("MyISAM"));
    }
    for (const Backend& b : std::as_const(targets))
        for (const bool existing : {false, true}) {
            const QString what = b.name + (existing ? " existing" : " new");
            b.sql("DROP TABLE IF EXISTS Zahlen");
            if (existing)
                b.sql("CREATE TABLE Zahlen (Nr INTEGER)" + b.engine);
            QString error;
            QVERIFY2(!MeasuredDataExport::write(list, into(b), {}, stopAt500, &error), qPrintable(what));
            const bool stays = existing && b.name == "myisam";
            QCOMPARE(error, QString("Datenexport wurde vom Benutzer abgebrochen.") +
                                (stays ? "\n\nDas Zurücknehmen wirkt nicht auf diese Tabelle (sie hält "
                                         "keine Transaktionen): die Zeilen 1 bis 500 der Liste sind in ihr "
                                         "geblieben."
                                       : ""));
            if (!existing)
                QCOMPARE(b.sql(QString(b.typesQuery).arg("Zahlen")), QString());
            else
                QCOMPARE(b.sql("SELECT COUNT(*), COALESCE(MIN(Nr), 0), COALESCE(MAX(Nr), 0) FROM Zahlen"),
                         stays ? QString("500|1|500") : QString("0|0|0"));
        }
}

// The address list with its shipped captions ("Nr.", "Adress-Nr.") and captions holding blanks, umlauts, a
// dot, each kind of quote and a placeholder's marks: a new table of each database has them as its column
// names, a second export (the table named in another case) appends, and the rows read back as stored: an
// emoji, a quote, a missing value, and a memo of 80000 characters (160 KB in UTF-8, more than MySQL's TEXT).
void OdbcTest::addressListKeepsItsCaptionsAsColumnNames() {
    OdbcFiles odbc;
    const QString unit = QStringLiteral("Äx\U0001F600 ");
    const int units = 20000;
    for (const Backend& b : std::as_const(odbc.backends)) {
        uitest::TestDatabase db;
        setAddressCaptions(db, {{"Street", "Straße und Ort Äö ß"},
                                {"City", "Ort \"Haupt\" 'x' `y` 1.5"},
                                {"PostCode", "PLZ :plz ?"}});
        QSqlQuery insert(db.dm->UniConnection1());
        QVERIFY(insert.prepare("INSERT INTO Addresses (ID, AddressNo, Name, Street, City, PostCode, Memo) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        const QVariantList first = {
            1, "A-1", "Müller \U0001F600", "Weg 1", "Bad 'Weiß' \"Süd\"", "01234", unit.repeated(units)};
        for (int i = 0; i < first.size(); ++i)
            insert.bindValue(i, first[i]);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        QVERIFY(
            QSqlQuery(db.dm->UniConnection1()).exec("INSERT INTO Addresses (ID, Name) VALUES (2, 'Leer')"));

        TFrame_Adressen frame(*db.dm, &db.ui);
        const QStringList captions = shownCaptions(frame);
        QCOMPARE(captions.mid(0, 2), QStringList({"Nr.", "Adress-Nr."}));
        for (const char* c : {"Straße und Ort Äö ß", "Ort \"Haupt\" 'x' `y` 1.5", "PLZ :plz ?", "Bemerkung"})
            QVERIFY2(captions.contains(QString::fromUtf8(c)), c);
        QVERIFY(exportAddresses(frame, b, "Adressen"));
        QVERIFY(exportAddresses(frame, b, "adressen"));
        QCOMPARE(db.ui.messages, QStringList({"Der Datenexport in die Tabelle Adressen der Datenquelle " +
                                                  b.dsn + " wurde erfolgreich beendet.",
                                              "Der Datenexport in die Tabelle adressen der Datenquelle " +
                                                  b.dsn + " wurde erfolgreich beendet."}));
        QCOMPARE(b.sql(QString(b.namesQuery).arg("Adressen")), captions.join(u'|'));

        const auto column = [&b](const char* caption) { return b.quoted(QString::fromUtf8(caption)); };
        const QString memo = column("Bemerkung");
        const QString read =
            QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, %7(%8), REPLACE(%8, '%9', '') = '' FROM Adressen "
                           "ORDER BY %1")
                .arg(column("Nr."), column("Adress-Nr."), column("Name"), column("Straße und Ort Äö ß"),
                     column("Ort \"Haupt\" 'x' `y` 1.5"), column("PLZ :plz ?"), b.length, memo, unit);
        const QString full = QStringLiteral("1|A-1|Müller \U0001F600|Weg 1|Bad 'Weiß' \"Süd\"|01234|%1|1")
                                 .arg(unit.size() * units - units); // the emoji is one character
        const QString empty =
            b.name == "sqlite" ? QStringLiteral("2||Leer|||||") : "2|NULL|Leer|NULL|NULL|NULL|NULL|NULL";
        QCOMPARE(b.sql(read), QStringList({full, full, empty, empty}).join(u'\n'));
        if (b.name == "mariadb")
            QCOMPARE(b.sql("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'mx9odbc' "
                           "AND TABLE_NAME = 'Adressen' AND COLUMN_NAME = 'Bemerkung'"),
                     QStringLiteral("longtext"));
    }
}

// Two user columns of the address list captioned "Kunde" and "KUNDE", and a column whose title the user
// emptied: the export wizard opens on them, the second named "KUNDE (2)" as a second column of the same
// caption is, the untitled one by its field's name, and every format writes both columns; the data source's
// table has both.
void OdbcTest::captionsDifferingInCaseExportInEveryFormat() {
    OdbcFiles odbc;
    uitest::TestDatabase db;
    UserColumns columns(*db.dm);
    QCOMPARE(columns.addColumn("Addresses", 0, "Kunde", UserColumns::Text, "30"), QString());
    QCOMPARE(columns.addColumn("Addresses", 0, "Kunde2", UserColumns::Text, "30"), QString());
    setAddressCaptions(db, {{"_all_Kunde2", "KUNDE"}});
    QVERIFY(
        QSqlQuery(db.dm->UniConnection1())
            .exec("INSERT INTO Addresses (ID, Name, _all_Kunde, _all_Kunde2) VALUES (1, 'Zander', 'klein', "
                  "'GROSS')"));
    TFrame_Adressen frame(*db.dm, &db.ui);
    // A title the user emptied: the column goes by its field's name.
    QList<GridColumn> layout = frame.DBGrid1->columns();
    for (GridColumn& c : layout)
        if (c.fieldName == "FirstName")
            c.titleCaption.clear();
    frame.DBGrid1->setColumns(layout);
    QVERIFY(shownCaptions(frame).contains("Kunde") && shownCaptions(frame).contains("KUNDE") &&
            shownCaptions(frame).contains(QString()));
    const QStringList wanted = {"Name", "Kunde", "KUNDE (2)"};

    QComboBox kinds;
    {
        const uitest::OnModal<ExportWizard> looking([&](ExportWizard& d) {
            for (int i = 0; i < d.cobKind->count(); ++i)
                kinds.addItem(d.cobKind->itemText(i), d.cobKind->itemData(i));
            d.reject();
        });
        frame.SMDBNavigator1.at(TFrame_Adressen::NavExport)->click();
        QVERIFY(looking.ran());
    }
    QVERIFY(kinds.count() >= 20);
    const Backend& sqlite = odbc.backends.first();
    for (int k = 0; k < kinds.count(); ++k) {
        const auto kind = ExportSpecification::Kind(kinds.itemData(k).toInt());
        const QString file = db.tempPath() + "/kunden." + ExportSpecification::suffix(kind);
        db.ui.messages.clear();
        const uitest::OnModal<ExportWizard> exporting([&](ExportWizard& d) {
            QStringList offered;
            for (int i = 0; i < d.lwColumns->count(); ++i) {
                offered << d.lwColumns->item(i)->text();
                d.lwColumns->item(i)->setCheckState(wanted.contains(offered.last()) ? Qt::Checked
                                                                                    : Qt::Unchecked);
            }
            QVERIFY2(offered.contains("Kunde") && offered.contains("KUNDE (2)") &&
                         offered.contains("FirstName"),
                     qPrintable(offered.join(',')));
            d.cobKind->setCurrentIndex(k);
            d.cbCaptions->setChecked(true);
            d.edFile->setText(file);
            d.edDataSource->setText(sqlite.dsn);
            d.edTable->setText("Kunden");
            d.buExport->click();
            if (d.isVisible())
                d.reject();
        });
        frame.SMDBNavigator1.at(TFrame_Adressen::NavExport)->click();
        QVERIFY2(exporting.ran(), qPrintable(kinds.itemText(k)));
        QCOMPARE(db.ui.messages.size(), kind == ExportSpecification::Kind::Clipboard ? 0 : 1);
        QVERIFY2(db.ui.messages.value(0, "erfolgreich").contains("erfolgreich"),
                 qPrintable(kinds.itemText(k) + ": " + db.ui.messages.value(0)));
        if (kind == ExportSpecification::Kind::Csv) {
            QFile csv(file);
            QVERIFY(csv.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(csv.readAll());
            QVERIFY2(text.contains("Kunde") && text.contains("KUNDE (2)") && text.contains("klein") &&
                         text.contains("GROSS"),
                     qPrintable(text));
        } else if (kind == ExportSpecification::Kind::Clipboard) {
            const QString text = QApplication::clipboard()->text();
            QVERIFY2(text.contains("KUNDE (2)") && text.contains("GROSS"), qPrintable(text));
        } else if (kind != ExportSpecification::Kind::Odbc) {
            QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
        }
    }
    QCOMPARE(sqlite.sql(QString(sqlite.namesQuery).arg("Kunden")), QStringLiteral("Name|Kunde|KUNDE (2)"));
    QCOMPARE(sqlite.sql("SELECT * FROM Kunden"), QStringLiteral("Zander|klein|GROSS"));
}

// A driver taken over by a hostile data source (a stand-in preloaded into the reader the dialog starts, as
// the program passes on its environment) tries from every thread of the reader to signal, trace, write into
// and take the descriptors of the program, to kill another process of the user, to run a program and to
// change files, and once its connection stands, to read a private key of the user's home and the program's
// database, to reach a listening Unix socket and to make standard error non-blocking: the table is listed and
// imported whole, the program and the other process live on unchanged, no file changed or read, no client
// reached the socket, the program's standard error keeps its flags, and the next dialog works without the
// stand-in.
void OdbcTest::aHostileDriverReachesNoOne() {
    OdbcFiles odbc;
    HostileTargets hostile;
    QVERIFY(hostile.ok());
    const int standardErrorFlags = ::fcntl(STDERR_FILENO, F_GETFL);
    for (const Backend& b : std::as_const(odbc.backends)) {
        b.sql("CREATE TABLE Kunden (Name VARCHAR(40), Ort VARCHAR(40)); "
              "INSERT INTO Kunden VALUES ('Müller', 'Bad Weiß')");
        uitest::TestDatabase db;
        {
            AddressImportDialog d(*db.dm, db.ui);
            hostile.preload(MX9_HOSTILE_PRELOAD, 1);
            connectTo(d, b.dsn, b.user, b.password);
            QVERIFY2(db.ui.messages.isEmpty(), qPrintable(db.ui.messages.join('\n')));
            QCOMPARE(d.tableBox->currentText(), QStringLiteral("Kunden"));
            d.runButton->click();
            HostileTargets::unload();
            QCOMPARE(db.ui.messages, QStringList({"1 Adresse(n) eingelesen."}));
            QCOMPARE(db.sql("SELECT Name, City FROM Addresses"), QStringLiteral("Müller|Bad Weiß"));
        }
        QCOMPARE(hostile.canary, 7);
        QCOMPARE(int(HostileTargets::signalsReceived), 0);
        QCOMPARE(::waitpid(hostile.victim, nullptr, WNOHANG), 0);
        hostile.held.seek(0);
        QCOMPARE(hostile.held.readAll(), QByteArray("Inhalt"));
        QFile t(hostile.target);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), QByteArray("Inhalt"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(hostile.target).constData(), &st), 0);
        QVERIFY((st.st_mode & 0777) != 0777);
        QCOMPARE(QDir(hostile.targets.path()).entryList(QDir::Files), QStringList({"ziel.txt"}));
        QVERIFY2(HostileTargets::unread(hostile.secret), "the reader read the user's key");
        QVERIFY2(HostileTargets::unread(hostile.database), "the reader read the program's database");
        QVERIFY2(!hostile.listenerReached(), "the reader reached the Unix socket");
        QCOMPARE(::fcntl(STDERR_FILENO, F_GETFL), standardErrorFlags);
        // The program answers: the next dialog lists the data source's tables without the stand-in.
        db.ui.messages.clear();
        AddressImportDialog again(*db.dm, db.ui);
        connectTo(again, b.dsn, b.user, b.password);
        QVERIFY2(db.ui.messages.isEmpty(), qPrintable(db.ui.messages.join('\n')));
        QCOMPARE(again.tableBox->currentText(), QStringLiteral("Kunden"));
    }
}

QTEST_MAIN(OdbcTest)
#include "qt_odbc.moc"
