// Storing 1000 read DVX measurements (measurement row, file row and results each) into a new DVX database,
// reported as a ratio to the same rows inserted with the raw sqlite3 C interface in one transaction, in the
// same run. Target: >= 0.8.
#include "DvxReadoutArea.h"
#include "RecordCopy.h"
#include "TFrmDVX_Datenmodul.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../RawSqlite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Number of measurements imported into the read-out area, taken in turn from the generated files.
constexpr int Measurements = 1000;
// Each side's result is its best time over this many rounds.
constexpr int Rounds = 20;

// The rows of the read-out area in the form the database keeps them, per table.
struct Rows {
    // The database columns that the table has, in the order the caller lists them.
    QStringList columns;
    // One list per stored row, holding the values in the order of columns.
    QList<QList<QVariant>> values;
};

// Columns the table lacks are skipped, so each value list matches rows.columns. Values are taken
// from the stored rows and put into the form sqlite keeps. When fixedId is not empty, the row's
// first value is replaced with a fresh GUID. Only its emptiness matters, not its text. This relies
// on ID coming first in dbColumns.
Rows rowsOf(const MemTable& t, const QStringList& dbColumns, const QString& fixedId = {}) {
    Rows rows;
    QList<int> index;
    for (const QString& c : dbColumns) {
        const int i = t.fieldIndex(c);
        if (i >= 0) {
            rows.columns << c;
            index << i;
        }
    }
    for (int r = 0; r < t.storedRowCount(); ++r) {
        QList<QVariant> v;
        for (const int i : index)
            v << sqliteStoredForm(t.storedValue(r, i));
        if (!fixedId.isEmpty())
            v[0] = TFrmDVX_Datenmodul::newGuid();
        rows.values << v;
    }
    return rows;
}

// All tables go in inside one transaction. Each table gets one prepared statement that is reused
// for every row: bind, step, reset. Any failing call ends the process through checkSqlite. With
// three columns the SQL is, for example, INSERT INTO [Meas_Data] ([ID], [Data], [Meas_ID]) VALUES
// (?,?,?).
void rawInsert(const QString& file, const QList<std::pair<QString, Rows>>& tables) {
    sqlite3* db = nullptr;
    checkSqlite(sqlite3_open(QFile::encodeName(file).constData(), &db), db);
    checkSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const auto& [table, rows] : tables) {
        QStringList marks(rows.columns.size(), QStringLiteral("?"));
        const QByteArray sql = QStringLiteral("INSERT INTO [%1] ([%2]) VALUES (%3)")
                                   .arg(table, rows.columns.join(QStringLiteral("], [")), marks.join(u','))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        checkSqlite(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
        for (const QList<QVariant>& row : rows.values) {
            bindRow(st, row);
            checkSqlite(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("MX9_DATA_ROOT", dir.path().toLocal8Bit());
    QProcess p;
    // The generator writes the read-out files into the temporary directory, which is also the data
    // root set above.
    p.start(QStringLiteral(MX9_PYTHON3), {QStringLiteral(MX9_READOUT_GENERATOR), dir.path()});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "generator failed\n");
        return 1;
    }
    QList<QByteArray> files;
    for (int n = 0; n < 5; ++n) {
        QFile f(dir.path() + QStringLiteral("/readout_%1.kjw").arg(n));
        f.open(QIODevice::ReadOnly);
        files << f.readAll();
    }

    // The read-out area is read once; each round stores a copy of it into a new database.
    TFrmDVX_Datenmodul reader;
    reader.SetDatabaseFile(dir.path() + QStringLiteral("/reader.DVX"));
    reader.OpenDBConnection();
    DvxReadoutArea source;
    const DvxReadoutArea::Device device{QStringLiteral("{D}"), QStringLiteral("Quenda3"), 100};
    // Measurement i uses file i modulo 5, so measurement 7, for example, is imported from
    // readout_2.kjw.
    for (int i = 0; i < Measurements; ++i)
        source.ImportMeasFile(reader.MEAS_Import, files[i % files.size()], device, false, reader);
    const int results = source.Resultfields.storedRowCount();
    // Only Meas_Data asks for new IDs, so its rows get fresh GUIDs in place of the area's IDs.
    auto rowsOfSource = [&](const MemTable& t, const QStringList& columns, bool newIds) {
        return rowsOf(t, columns, newIds ? QStringLiteral("new") : QString());
    };
    // These rows are built once, outside the rounds. So the raw side's conversion is never timed,
    // and every round inserts the same rows into its own new file.
    const QList<std::pair<QString, Rows>> tables = {
        {QStringLiteral("Meas"),
         rowsOfSource(source.Meas,
                      {QStringLiteral("ID"), QStringLiteral("Menu_ID"), QStringLiteral("DeviceMenu"),
                       QStringLiteral("Start_Time"), QStringLiteral("Start_Date"),
                       QStringLiteral("Soft_Version"), QStringLiteral("End_Date"), QStringLiteral("End_Time"),
                       QStringLiteral("Device_ID"), QStringLiteral("Serial"), QStringLiteral("Name"),
                       QStringLiteral("Street"), QStringLiteral("HouseNo"), QStringLiteral("Postcode"),
                       QStringLiteral("City"), QStringLiteral("Inspector"), QStringLiteral("Device_Typ")},
                      false)},
        {QStringLiteral("Meas_Data"),
         rowsOfSource(source.MeasData,
                      {QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Meas_ID")}, true)},
        {QStringLiteral("Resultfields"),
         rowsOfSource(source.Resultfields,
                      {QStringLiteral("ID"), QStringLiteral("Phase_ID"), QStringLiteral("Phase"),
                       QStringLiteral("Time"), QStringLiteral("Date"), QStringLiteral("Result_ID"),
                       QStringLiteral("Result_Type"), QStringLiteral("Meas_ID"),
                       QStringLiteral("Integer_Value"), QStringLiteral("Display_Value"),
                       QStringLiteral("Datetime_Value"), QStringLiteral("Float_Value"),
                       QStringLiteral("String_Value"), QStringLiteral("Result_Unit")},
                      false)}};

    double best = 1e9;
    double bestRaw = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        const QString ours = dir.path() + QStringLiteral("/ours%1.DVX").arg(round);
        const QString raw = dir.path() + QStringLiteral("/raw%1.DVX").arg(round);
        TFrmDVX_Datenmodul dm;
        // CreateDatabase gives the raw file its schema before dm is pointed at its own file. That
        // way rawInsert finds the tables it inserts into.
        dm.SetDatabaseFile(raw);
        dm.CreateDatabase();
        dm.SetDatabaseFile(ours);
        dm.OpenDBConnection();
        DvxReadoutArea area;
        // Storing empties the area, so each round fills a new area with a copy of the source rows.
        // Every measurement row is marked for saving.
        for (int r = 0; r < source.Meas.storedRowCount(); ++r) {
            MemTable::Row row = source.Meas.storedRow(r);
            row[source.Meas.fieldIndex(u"Save")] = true;
            area.Meas.appendRecord(row);
        }
        for (int r = 0; r < source.MeasData.storedRowCount(); ++r)
            area.MeasData.appendRecord(source.MeasData.storedRow(r));
        for (int r = 0; r < source.Resultfields.storedRowCount(); ++r)
            area.Resultfields.appendRecord(source.Resultfields.storedRow(r));

        // The two take turns at going first, so that neither meets the other's writes still on their way to
        // the disk more often.
        auto timed = [](auto&& work) {
            const auto t0 = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        auto storeOurs = [&] {
            best =
                std::min(best, timed([&] { dm.SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields); }));
        };
        auto storeRaw = [&] { bestRaw = std::min(bestRaw, timed([&] { rawInsert(raw, tables); })); };
        if (round % 2 == 0) {
            storeOurs();
            storeRaw();
        } else {
            storeRaw();
            storeOurs();
        }
        // If every marked measurement was stored, no row is left in Meas.
        if (area.Meas.recordCount() != 0) {
            std::fprintf(stderr, "not everything was stored\n");
            return 1;
        }
        // Both files are removed, so that files from earlier rounds do not pile up in the
        // directory.
        QFile::remove(ours);
        QFile::remove(raw);
    }
    // The ratio is the raw time over ours, so 1 means equal speed: for example, raw 40 ms against
    // ours 50 ms gives 0.80.
    std::printf(
        "store %d DVX measurements (%d results): %.1f ms; raw sqlite3 bulk insert %.1f ms; ratio %.2f "
        "(target >= 0.8)\n",
        Measurements, results, best * 1000, bestRaw * 1000, bestRaw / best);
    return 0;
}
