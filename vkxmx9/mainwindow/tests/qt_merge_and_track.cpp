// The device frame's merge of a combined KLV test and the Pelkin GPS track, through the frame's own menu
// entry and button, checked in the database file with the sqlite3 tool and in the written document with
// xmllint.
#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "DatabaseError.h"
#include "IniFile.h"
#include "MeasurementMerge.h"
#include "ReadoutTables.h"
#include "TFrame_all.h"
#include "XmllintCheck.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSqlRecord>
#include <QToolButton>

using G = TVkxDeviceType_general;
using uitest::sqlite3;

namespace {

struct Measurement {
    const char* barcode;
    const char* resultName9;
    const char* startDate;
    const char* startTime;
    const char* tag; // results, names and blobs are derived from it
};

// Inserts a KLV measurement; its results are tag*100+k, their names tag+"-k", its blobs tag+"0".."3".
qint64 addKlv(TfrmDatenModul& dm, const Measurement& m) {
    // Every insert goes through the data module's own connection, so the rows land in the database
    // the program under test has open.
    QSqlQuery q(dm.UniConnection1());
    // The stop date repeats the start date and the stop time is always 23:59:00. The merge test
    // later finds that time in ResultName22.
    QStringList columns = {"Type",          "Barcode1",     "ResultName9",  "StartDateMeas",
                           "StartTimeMeas", "StopDateMeas", "StopTimeMeas", "MenuName"};
    QVariantList values = {QStringLiteral("KLV"),
                           m.barcode ? QVariant(QString::fromLatin1(m.barcode)) : QVariant(),
                           QString::fromLatin1(m.resultName9),
                           QString::fromLatin1(m.startDate),
                           QString::fromLatin1(m.startTime),
                           QString::fromLatin1(m.startDate),
                           QStringLiteral("23:59:00"),
                           QStringLiteral("Menu ") + QLatin1String(m.tag)};
    // Only the tag's first character counts here, by its character code: tag "A" gives 65, so
    // Result1 is 6501 and Result45 is 6545.
    const int tag = QByteArray(m.tag).at(0);
    for (int k = 1; k <= 45; ++k) {
        // Column 9 is left out of the loop because ResultName9 already holds the strength or
        // tightness name from resultName9. Result9 is never written.
        if (k == 9)
            continue;
        columns << QStringLiteral("Result%1").arg(k) << QStringLiteral("ResultName%1").arg(k);
        // For tag "B" and k = 7 this binds Result7 = 6607 and ResultName7 = "B-7".
        values << tag * 100 + k << QStringLiteral("%1-%2").arg(QLatin1String(m.tag)).arg(k);
    }
    // The loop runs over MeasuredData0 to MeasuredData4, so tag "A" stores "A0" to "A4". The merge
    // test checks index 4 to see that the fifth blob is kept.
    for (int i = 0; i < 5; ++i) {
        columns << QStringLiteral("MeasuredData%1").arg(i);
        values << QByteArray(m.tag) + QByteArray::number(i);
    }
    // Both lists grow in step, so the placeholders match the columns one to one: 8 fixed columns,
    // 88 from the 44 result pairs and 5 blobs make 101 of each.
    q.prepare(QStringLiteral("INSERT INTO Data (%1) VALUES (%2)")
                  .arg(columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')));
    for (const QVariant& v : values)
        q.addBindValue(v);
    // A failed insert ends the whole test run, since every later check would rest on this row.
    if (!q.exec())
        qFatal("insert failed: %s", qPrintable(q.lastError().text()));
    // Callers treat this id as the row's IntIncNo when they look it up in the grid or compare it
    // in the database.
    return q.lastInsertId().toLongLong();
}

int rowOf(TfrmMain& window, qint64 key) {
    // This is a linear search through the window's data model, comparing each row's IntIncNo with
    // the key. It returns -1 when no row has that key.
    for (int r = 0; r < window.Daten()->rowCount(); ++r)
        if (window.Daten()->record(r).value(QStringLiteral("IntIncNo")).toLongLong() == key)
            return r;
    return -1;
}

// Marks the rows of the given keys in this order.
void mark(TFrame_all& frame, TfrmMain& window, const QList<qint64>& keys) {
    // Clearing first keeps earlier selections from adding to this mark. Rows are then selected one
    // call at a time, in the order given, because the merge cases depend on which row was marked
    // first.
    frame.DBGrid1->clearSelection();
    for (qint64 key : keys)
        frame.DBGrid1->selectionModel()->select(frame.DBGrid1->model()->index(rowOf(window, key), 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Dumping the whole Data table, sorted by key, lets a test compare it before and after an action
// and show that nothing was written.
const QString DataDump = QStringLiteral("SELECT * FROM Data ORDER BY IntIncNo");

} // namespace

// Each slot builds its own ProgramUnderTest on an empty folder, so no database or settings carry
// over between slots.
class MergeAndTrackTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function. Replacing the pointer deletes the previous
    // temporary folder.
    void init() { m_root = std::make_unique<QTemporaryDir>(); }

    // Strength test ("STER…" in any case) and tightness test become one row: the strength test's row with the
    // tightness test's series 0/1 as its 2/3, its results 1..21 as 25..45 and its start and stop as texts.
    void mergesIntoTheStrengthTest() {
        const struct {
            const char* name;
            const char* nameA;
            const char* nameB;
            // When true, row b is the one that stays; otherwise row a stays. The "Sterkte" case is
            // true, which shows that upper and lower case don't matter.
            bool bIsStrength; // the row that stays
        } cases[] = {
            {"strength test marked first", "STERKTE", "DICHTHEID", false},
            {"tightness test marked first", "DICHTHEID", "Sterkte", true},
            {"lower case counts", "sterkte", "DICHTHEID", false},
            {"neither: the second marked stays", "DICHT", "DICHT", true},
        };
        for (const auto& c : cases) {
            // Each case gets a fresh folder and program, so the keys and the message list start
            // over every time.
            QTemporaryDir root;
            ProgramUnderTest p(root.path());
            p.ui.messages.clear(); // the note that a new database was made
            const qint64 a = addKlv(*p.dm, {"4711", c.nameA, "2024-03-12", "10:00:00", "A"});
            const qint64 b = addKlv(*p.dm, {"4711", c.nameB, "2024-03-12", "10:00:00", "B"});
            // The document is attached to the row that will be removed, so the later check shows
            // that it moves to the surviving row s.
            QSqlQuery(p.dm->UniConnection1())
                .exec(QStringLiteral("INSERT INTO Documents (IncNo, Description) VALUES (%1, 'photo')")
                          .arg(c.bIsStrength ? a : b));
            p.click(G::dtKLV);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QVERIFY(frame);
            QVERIFY(frame->Messungenzusammenfhren1->isVisible());
            mark(*frame, *p.window, {a, b});
            frame->Messungenzusammenfhren1->trigger();
            // An empty message list shows that none of the refusals in the next test fired.
            QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));

            const qint64 s = c.bIsStrength ? b : a;
            const char* sTag = c.bIsStrength ? "B" : "A";
            const char* tTag = c.bIsStrength ? "A" : "B";
            const QString file = p.dm->DatabaseFileName;
            QCOMPARE(sqlite3(file, QStringLiteral("SELECT IntIncNo FROM Data")), QString::number(s));
            // With A as the strength test and B as the tightness test, the expected line is
            // "A0|A1|B0|B1|A4". Slots 2 and 3 now hold the tightness series, while slots 0, 1 and
            // 4 keep the strength test's own blobs.
            QCOMPARE(sqlite3(file, QStringLiteral(
                                       "SELECT CAST(MeasuredData0 AS TEXT), CAST(MeasuredData1 AS TEXT), "
                                       "CAST(MeasuredData2 AS TEXT), CAST(MeasuredData3 AS TEXT), "
                                       "CAST(MeasuredData4 AS TEXT) FROM Data")),
                     QStringList({QLatin1String(sTag) + u'0', QLatin1String(sTag) + u'1',
                                  QLatin1String(tTag) + u'0', QLatin1String(tTag) + u'1',
                                  QLatin1String(sTag) + u'4'})
                         .join(u'|'));
            // Here t and own are the result bases of the two tags. For strength A and tightness B,
            // own = 6500 and t = 6600, so the expected line is
            // "6501.0|6519.0|A-24|6601.0|B-1|6621.0|B-21". The sqlite3 tool prints the stored
            // reals with ".0".
            const int t = QByteArray(tTag).at(0) * 100;
            const int own = QByteArray(sTag).at(0) * 100;
            QCOMPARE(sqlite3(file,
                             QStringLiteral("SELECT Result1, Result19, ResultName24, Result25, ResultName25, "
                                            "Result45, ResultName45 FROM Data")),
                     QStringLiteral("%1.0|%2.0|%3-24|%4.0|%5-1|%6.0|%5-21")
                         .arg(own + 1)
                         .arg(own + 19)
                         .arg(QLatin1String(sTag))
                         .arg(t + 1)
                         .arg(QLatin1String(tTag))
                         .arg(t + 21));
            // Both rows share the same start and stop, so these texts show the format but not
            // which row they came from.
            QCOMPARE(sqlite3(file, QStringLiteral("SELECT ResultName20, ResultName22, MenuName FROM Data")),
                     QStringLiteral("10:00:00|23:59:00|Gecombineerde beproeving"));
            // The date text follows the current locale's short format, so the expected value is
            // built the same way instead of being a fixed string.
            QCOMPARE(sqlite3(file, QStringLiteral("SELECT ResultName21 FROM Data")),
                     QLocale().toString(QDate(2024, 3, 12), QLocale::ShortFormat));
            // The tightness test's document now belongs to the merged row.
            QCOMPARE(sqlite3(file, QStringLiteral("SELECT IncNo FROM Documents")), QString::number(s));
            // The list shows the merged row alone.
            QCOMPARE(p.window->Daten()->rowCount(), 1);
        }
    }

    // The checks refuse before anything is written.
    void refusals() {
        const struct {
            const char* name;
            Measurement a;
            Measurement b;
            // The case marks the first c.marked keys from a, b and the extra row "C", which share
            // barcode "1".
            int marked; // 1, 2 or 3 rows
            const char* message;
        } cases[] = {
            {"one row",
             {"1", "STER", "2024-03-12", "10:00:00", "A"},
             {"1", "D", "2024-03-12", "10:00:00", "B"},
             1,
             "Es können nur 2 Messungen zusammengeführt werden."},
            {"three rows",
             {"1", "STER", "2024-03-12", "10:00:00", "A"},
             {"1", "D", "2024-03-12", "10:00:00", "B"},
             3,
             "Es können nur 2 Messungen zusammengeführt werden."},
            {"other barcode",
             {"1", "STER", "2024-03-12", "10:00:00", "A"},
             {"2", "D", "2024-03-12", "10:00:00", "B"},
             2,
             "Es können nur Messungen mit gleichem PostCode zusammengeführt werden."},
            {"no barcode",
             {nullptr, "STER", "2024-03-12", "10:00:00", "A"},
             {nullptr, "D", "2024-03-12", "10:00:00", "B"},
             2,
             "Es können nur Messungen mit gleichem PostCode zusammengeführt werden."},
            {"strength test later",
             {"1", "STER", "2024-03-12", "10:00:01", "A"},
             {"1", "D", "2024-03-12", "10:00:00", "B"},
             2,
             "Startdatum Sterkte- und Dichtheitsbeproeving passen nicht zusammen"},
        };
        for (const auto& c : cases) {
            QTemporaryDir root;
            ProgramUnderTest p(root.path());
            p.ui.messages.clear(); // the note that a new database was made
            const qint64 a = addKlv(*p.dm, c.a);
            const qint64 b = addKlv(*p.dm, c.b);
            const qint64 third = addKlv(*p.dm, {"1", "D", "2024-03-12", "11:00:00", "C"});
            // This snapshot is taken after the three inserts, so any write by a refused merge
            // would show up as a difference.
            const QString before = sqlite3(p.dm->DatabaseFileName, DataDump);
            p.click(G::dtKLV);
            auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
            QList<qint64> keys = {a, b, third};
            mark(*frame, *p.window, keys.mid(0, c.marked));
            frame->Messungenzusammenfhren1->trigger();
            // The refusal comes as exactly one message, with nothing else shown.
            QCOMPARE(p.ui.messages, QStringList{QString::fromUtf8(c.message)});
            QCOMPARE(sqlite3(p.dm->DatabaseFileName, DataDump), before);
        }
    }

    // A failure while writing leaves both rows as they were: the database refusing the deletion at the last
    // step, and a failure just before the commit.
    void failureLeavesBothRows() {
        ProgramUnderTest p(m_root->path());
        p.ui.messages.clear(); // the note that a new database was made
        const qint64 a = addKlv(*p.dm, {"9", "STERKTE", "2024-03-12", "09:00:00", "A"});
        const qint64 b = addKlv(*p.dm, {"9", "DICHT", "2024-03-12", "10:00:00", "B"});
        const QString before = sqlite3(p.dm->DatabaseFileName, DataDump);
        // The trigger makes SQLite abort every DELETE on Data with the text "rows are kept". The
        // merge's final deletion therefore fails after its earlier writes.
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Data BEGIN "
                                         "SELECT RAISE(ABORT, 'rows are kept'); END")));
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        mark(*frame, *p.window, {a, b});
        frame->Messungenzusammenfhren1->trigger();
        // The trigger's text reaches the user in the single message. The dump and the grid's two
        // rows show that those earlier writes were undone.
        QCOMPARE(p.ui.messages.size(), 1);
        QVERIFY(p.ui.messages.first().contains(QStringLiteral("rows are kept")));
        QCOMPARE(sqlite3(p.dm->DatabaseFileName, DataDump), before);
        QCOMPARE(p.window->Daten()->rowCount(), 2);

        // Without the trigger the merge can get past the deletion, so the next call fails only in
        // the hook before the commit.
        QVERIFY(QSqlQuery(p.dm->UniConnection1()).exec(QStringLiteral("DROP TRIGGER keep")));
        bool thrown = false;
        try {
            // The merge is called directly here, with a hook that throws a DatabaseError. The test
            // expects that error to pass through unchanged and the table to match the snapshot.
            MeasurementMerge::merge(*p.dm, a, b, QStringLiteral("x"),
                                    [] { throw DatabaseError(QStringLiteral("late")); });
        } catch (const DatabaseError& e) {
            thrown = e.message() == QLatin1String("late");
        }
        QVERIFY(thrown);
        QCOMPARE(sqlite3(p.dm->DatabaseFileName, DataDump), before);
    }

    // The entry belongs to the KLV frame; for another family it is hidden and does nothing.
    void onlyForKlv() {
        ProgramUnderTest p(m_root->path());
        p.ui.messages.clear(); // the note that a new database was made
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T1"));
        p.addMeasurement(QStringLiteral("Tollex"), QStringLiteral("T2"));
        p.click(G::dtTOLLEX);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(!frame->Messungenzusammenfhren1->isVisible());
        QVERIFY(!frame->TntBitBtn3->isVisibleTo(frame));
        // Selecting both rows would satisfy the two-row rule, so the missing message and the
        // unchanged count show that the entry does nothing here.
        frame->DBGrid1->selectAll();
        frame->Messungenzusammenfhren1->trigger();
        QVERIFY(p.ui.messages.isEmpty());
        QCOMPARE(uitest::sqlite3(p.dm->DatabaseFileName, QStringLiteral("SELECT COUNT(*) FROM Data")),
                 QStringLiteral("2"));
        // For a non-Pelkin frame the KML writer returns false and leaves no file behind.
        QVERIFY(!frame->ErstelleKMLFile(QDir(m_root->path()).filePath(QStringLiteral("x.kml")), 12));
        QVERIFY(!QFile::exists(QDir(m_root->path()).filePath(QStringLiteral("x.kml"))));
    }

    // The Pelkin GPS button writes the current measurement's track into the settings folder and opens it; the
    // threshold comes from SET.INI. Without samples the file is written but not opened.
    void gpsTrackOfThePelkin() {
        ProgramUnderTest p(m_root->path());
        p.ui.messages.clear(); // the note that a new database was made
        // The threshold 5 is written before the program reads it. It shows up in the document name
        // "ALARM 5 ppm".
        IniFile(p.dm->IniDateiFileName)
            .writeInteger(QStringLiteral("PELKIN"), QStringLiteral("ALARMGPSPPM"), 5);
        p.addMeasurement(QStringLiteral("Pelkin"), QStringLiteral("P-empty"));
        // P-walk is added right after P-empty, so key - 1 below refers to P-empty.
        p.addMeasurement(QStringLiteral("Pelkin"), QStringLiteral("P-walk"));
        QSqlQuery last(p.dm->UniConnection1());
        QVERIFY(last.exec(QStringLiteral("SELECT IntIncNo FROM Data WHERE SerialNo = 'P-walk'")) &&
                last.next());
        const qint64 key = last.value(0).toLongLong();
        ReadoutTables& readout = p.dm->Readout;
        readout.MakeMemoryTables();
        MemTable& samples = readout.Messdaten(0);
        samples.emptyTable();
        // AD3 gets 12.6, 0 and 5. With the threshold at 5, only 12.6 is above it, which matches
        // the single alarm named "13ppm".
        const double rows[][5] = {{12.6, 5212, 3456, 1030, 0}, {0, 0, 0, 0, 0}, {5, 5215, 0, 1015, 0}};
        for (const auto& r : rows) {
            MemTable::Row values(samples.fieldCount());
            values[samples.fieldIndex(u"AD3")] = r[0];
            values[samples.fieldIndex(u"AD9")] = r[1];
            values[samples.fieldIndex(u"AD10")] = r[2];
            values[samples.fieldIndex(u"AD11")] = r[3];
            values[samples.fieldIndex(u"AD13")] = r[4];
            samples.appendRecord(values);
        }
        // The samples are stored under P-walk's key. The memory table is then reused for the other
        // measurement.
        readout.SaveMessTable(*p.dm, key);
        // The other measurement has a sample, but without a position.
        samples.emptyTable();
        MemTable::Row nowhere(samples.fieldCount());
        nowhere[samples.fieldIndex(u"AD3")] = 20.0;
        for (const char16_t* field : {u"AD9", u"AD10", u"AD11", u"AD13"})
            nowhere[samples.fieldIndex(field)] = 0.0;
        samples.appendRecord(nowhere);
        readout.SaveMessTable(*p.dm, key - 1);
        // Emptying the table keeps these samples from being what the button reads instead of the
        // stored ones.
        samples.emptyTable();

        p.click(G::dtPELKIN);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame->TntBitBtn3->isVisibleTo(frame));
        // Every click writes to this same file, so each later check reads what the latest click
        // produced.
        const QString kml = QDir(p.dm->IniDateiPfad).filePath(QStringLiteral("PelkinTmp.KML"));

        // The button works on the grid's current row, so that row is selected before each click.
        frame->DBGrid1->selectRow(rowOf(*p.window, key));
        frame->TntBitBtn3->click();
        QCOMPARE(p.ui.opened, QStringList{kml});
        QVERIFY2(p.ui.messages.isEmpty(), qPrintable(p.ui.messages.join(u'\n')));
        QFile f(kml);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        f.close();
        QVERIFY(text.contains(QStringLiteral("<name>ALARM 5 ppm </name>")));
        // One alarm above 5 ppm (5 itself is not above), and the route.
        QCOMPARE(text.count(QStringLiteral("<Placemark>")), 2);
        QVERIFY(text.contains(QStringLiteral("<name>ALARM 13ppm</name>")));
        // The route's points are separated by CRLF line ends inside the coordinates element.
        QVERIFY(text.contains(
            QStringLiteral("<coordinates>\r\n52.20576,10.5,0.0\r\n52.25,10.25,0.0\r\n</coordinates>")));
        const auto [code, said] = xmllintVerdict(kml);
        // A non-zero xmllint exit code fails the test and shows what xmllint reported.
        QVERIFY2(code == 0, qPrintable(said));

        p.ui.opened.clear();
        frame->DBGrid1->selectRow(rowOf(*p.window, key - 1));
        frame->TntBitBtn3->click();
        // For P-empty the file is still rewritten, now with an empty coordinates block, but it is
        // not opened and the user is told there is no GPS data.
        QVERIFY(p.ui.opened.isEmpty());
        QCOMPARE(p.ui.messages, QStringList{QStringLiteral("Keine GPS Daten vorhanden.")});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("<coordinates>\r\n</coordinates>")));
        f.close();

        // Without a program for the file the user is told where it lies.
        p.ui.messages.clear();
        // A false openResult makes the simulated open fail. The message then names the file's path
        // with the platform's native separators.
        p.ui.openResult = false;
        frame->DBGrid1->selectRow(rowOf(*p.window, key));
        frame->TntBitBtn3->click();
        QCOMPARE(
            p.ui.messages,
            QStringList{QStringLiteral("Kein Programm zum Anzeigen von KML-Dateien gefunden. Die Strecke "
                                       "liegt in %1.")
                            .arg(QDir::toNativeSeparators(kml))});
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(MergeAndTrackTest)
#include "qt_merge_and_track.moc"
