// A family with 100 000 stored measurements in the working SQLite database, through the program's own classes
// (main window, device frame, list grid), each next to the raw sqlite3 C interface running the query that
// returns the same rows (every column of every row read), in the same run:
//  - showing the family's frame (device-bar click until the list is painted);
//  - sorting by a column (title click);
//  - a filter-bar filter on a second column (the sort still applying).
// Target: each at most 2x the raw query (ratio ours / raw reported).
// And the start of the program (data module with its checks and migrations, DVX data module, main window
// built, its start-up steps and shown) with that database, next to the same start with an empty database.
// Target: at most 1.5x.
// Each figure is the median of the rounds; the sides take turns at going first.
#include "DataGrid.h"
#include "FamilyReadouts.h"
#include "PagedSqlModel.h"
#include "ReadoutRegistry.h"
#include "TFrame_all.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "../RawSqlite.h"
#include "../Timing.h"

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 100000;
constexpr int OtherRows = 2000; // measurements of another family in the same table
constexpr int Rounds = 5;
constexpr int BlobBytes = 600;  // a stored measurement's packed samples

class QuietUi : public WindowUi {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    bool askYesNo(const QString&) override { return false; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return {}; }
    std::optional<QString> askText(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    bool openWithDesktop(const QString&) override { return false; }
};

class QuietDvxUi : public DvxDataUi {
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "dvx: %s\n", qPrintable(text)); }
    bool askYesNo(const QString&) override { return false; }
};

void settle() {
    // Layout, paint (the grid asks for the rows it shows) and deferred work.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The program as main() builds it on a settings folder: both data modules, the main window after its start-up
// steps, shown.
struct Program {
    explicit Program(const QString& root) {
        qputenv("MX9_DATA_ROOT", root.toLocal8Bit());
        dm = std::make_unique<TfrmDatenModul>(&ui);
        dm->DataModuleCreate();
        registerFamilyReadouts(readouts);
        dvx = std::make_unique<TFrmDVX_Datenmodul>(&dvxUi);
        window = std::make_unique<TfrmMain>(*dm, readouts, ui, QStringList{"VKXMX9"}, [] { return 13; });
        window->setDvxDataModule(dvx.get());
        window->FormCreate();
        window->resize(1280, 800);
        window->show();
        settle();
    }
    ~Program() {
        window.reset();
        dvx.reset();
        dm.reset();
    }
    TFrame_all* frame() const { return window->findChild<TFrame_all*>(); }

    QuietUi ui;
    QuietDvxUi dvxUi;
    ReadoutRegistry readouts;
    std::unique_ptr<TfrmDatenModul> dm;
    std::unique_ptr<TFrmDVX_Datenmodul> dvx;
    std::unique_ptr<TfrmMain> window;
};

// Fills the table Data of the database file with the measurements, raw, in one transaction.
void fill(const QString& file) {
    sqlite3* db = nullptr;
    checkSqlite(sqlite3_open(QFile::encodeName(file).constData(), &db), db);
    checkSqlite(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    checkSqlite(sqlite3_prepare_v2(db,
                                   "INSERT INTO Data (Type, SerialNo, Name, FirstName, Street, HouseNo, PostCode, "
                                   "City, StartDateMeas, StartTimeMeas, MenuNumber, MenuName, ResultName1, "
                                   "Result1, ResultName2, Result2, ResultName3, Result3, MeasuredData0) VALUES "
                                   "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                                   -1, &st, nullptr),
                db);
    const QStringList cities = {QStringLiteral("Köln"), QStringLiteral("Bad Weißensee"), QStringLiteral("Aachen")};
    QByteArray blob(BlobBytes, '\0');
    for (int i = 0; i < Rows + OtherRows; ++i) {
        for (int b = 0; b < blob.size(); ++b)
            blob[b] = char((i * 31 + b * 7) & 0xff);
        const QDate day = QDate(2015, 1, 1).addDays(i % 3650);
        const QList<QVariant> row = {
            i < Rows ? QStringLiteral("KLV") : QStringLiteral("Tollex"),
            // Serial numbers in another order than the rows', so that sorting moves rows.
            QStringLiteral("22DL%1").arg((i * 7919) % 100003, 6, 10, QChar(u'0')),
            QStringLiteral("Musterfrau %1").arg(i % 5000),
            QStringLiteral("Erika"),
            QStringLiteral("Hauptstraße"),
            qlonglong(1 + i % 200),
            QStringLiteral("%1").arg(10000 + i % 89999),
            cities[i % cities.size()],
            day.toString(Qt::ISODate),
            QStringLiteral("%1:%2:00").arg(8 + i % 10, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')),
            qlonglong(1 + i % 9),
            QStringLiteral("Belastungsprüfung"),
            QStringLiteral("Druck [mbar]"),
            100.0 + (i % 1000) / 10.0,
            QStringLiteral("Dauer [min]"),
            double(10 + i % 50),
            QStringLiteral("Leckrate [l/h]"),
            (i % 97) / 100.0,
            blob};
        insertRow(db, st, row);
    }
    sqlite3_finalize(st);
    checkSqlite(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// The raw side: the query with its values bound, every column of every row read as its storage type gives it.
int rawQuery(const QString& file, const char* sql, const QList<QVariant>& values) {
    sqlite3* db = nullptr;
    checkSqlite(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* st = nullptr;
    checkSqlite(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    bindRow(st, values);
    int rows = 0;
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sink += qint64(sqlite3_column_text(st, c)[0]) + sqlite3_column_bytes(st, c);
                break;
            case SQLITE_BLOB:
                sink += qint64(static_cast<const char*>(sqlite3_column_blob(st, c))[0]) + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The values were read: the sum keeps the compiler from dropping the reads.
    if (sink == 42)
        std::fputc(' ', stderr);
    return rows;
}

// Beside the ratio: the pass over the keys alone (the same condition and order, only the key column read),
// which the list cannot go below.
void report(const char* what, const QList<double>& ours, const QList<double>& raw, const QList<double>& keys) {
    QList<double> ratios;
    for (int i = 0; i < ours.size(); ++i)
        ratios << ours[i] / raw[i];
    std::printf("%-20s ours %7.1f ms   raw sqlite3 %7.1f ms   ratio %.2f (target <= 2.0)   keys alone %6.1f ms\n",
                what, median(ours) * 1000, median(raw) * 1000, median(ratios), median(keys) * 1000);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir emptyRoot;
    QTemporaryDir fullRoot;
    QString file;
    {
        // Creates the database (and its DVX twin) the program works with, then fills it.
        Program created(fullRoot.path());
        file = created.dm->DatabaseFileName;
    }
    fill(file);
    { Program warmUp(emptyRoot.path()); }

    // Start-up.
    QList<double> startFull, startEmpty;
    for (int round = 0; round < Rounds; ++round) {
        const auto full = [&] { startFull << seconds([&] { Program p(fullRoot.path()); }); };
        const auto empty = [&] { startEmpty << seconds([&] { Program p(emptyRoot.path()); }); };
        if (round % 2) {
            full();
            empty();
        } else {
            empty();
            full();
        }
    }

    // The list.
    const char* typeFilter = "SELECT * FROM Data WHERE Upper(Type)=UPPER('KLV')";
    const QByteArray sortedSql = QByteArray(typeFilter) + " ORDER BY SerialNo";
    const QByteArray filteredSql = QByteArray(typeFilter) + " AND City LIKE ? ESCAPE '!' ORDER BY SerialNo";
    const QList<QVariant> filterValue = {QStringLiteral("Aachen%")};
    const auto keysOnly = [](const QByteArray& sql) {
        return QByteArray(sql).replace("SELECT *", "SELECT IntIncNo") + (sql.contains("ORDER BY") ? "" : " ORDER BY IntIncNo");
    };
    QList<double> showKeys, sortKeys, filterKeys;
    QList<double> showOurs, showRaw, sortOurs, sortRaw, filterOurs, filterRaw;
    int shownRows = 0, sortedRows = 0, filteredRows = 0;
    int listRows = 0, listFiltered = 0;
    Program p(fullRoot.path());
    QToolButton* klv = p.window->buttonOf(TVkxDeviceType_general::dtKLV);
    for (int round = 0; round < Rounds; ++round) {
        const bool rawFirst = round % 2;
        const auto raw = [&](QList<double>& times, const char* sql, const QList<QVariant>& values, int& rows) {
            times << seconds([&] { rows = rawQuery(file, sql, values); });
        };
        if (rawFirst)
            raw(showRaw, typeFilter, {}, shownRows);
        // A new frame lists the family in the order of the keys.
        p.window->Daten()->setSort(-1, Qt::AscendingOrder);
        showOurs << seconds([&] {
            p.window->JvOutlookBar1Pages0ButtonsClick(klv);
            settle();
        });
        TFrame_all* frame = p.frame();
        listRows = frame->DBGrid1->model()->rowCount();
        if (!rawFirst)
            raw(showRaw, typeFilter, {}, shownRows);

        if (rawFirst)
            raw(sortRaw, sortedSql.constData(), {}, sortedRows);
        sortOurs << seconds([&] {
            frame->DBGrid1TitleClick(QStringLiteral("SerialNo"));
            settle();
        });
        if (!rawFirst)
            raw(sortRaw, sortedSql.constData(), {}, sortedRows);

        QLineEdit* cityFilter = nullptr;
        for (QLineEdit* edit : std::as_const(frame->filterEdits))
            if (edit->property("field").toString() == QLatin1String("City"))
                cityFilter = edit;
        if (!cityFilter) {
            std::fprintf(stderr, "the list has no City column\n");
            return 1;
        }
        if (rawFirst)
            raw(filterRaw, filteredSql.constData(), filterValue, filteredRows);
        filterOurs << seconds([&] {
            cityFilter->setText(QStringLiteral("Aachen"));
            frame->applyFilterBar();
            settle();
        });
        listFiltered = frame->DBGrid1->model()->rowCount();
        if (!rawFirst)
            raw(filterRaw, filteredSql.constData(), filterValue, filteredRows);
    }
    for (int round = 0; round < Rounds; ++round) {
        showKeys << seconds([&] { rawQuery(file, keysOnly(typeFilter).constData(), {}); });
        sortKeys << seconds([&] { rawQuery(file, keysOnly(sortedSql).constData(), {}); });
        filterKeys << seconds([&] { rawQuery(file, keysOnly(filteredSql).constData(), filterValue); });
    }
    if (listRows != shownRows || listFiltered != filteredRows || sortedRows != shownRows) {
        std::fprintf(stderr, "rows differ: list %d/%d, raw %d/%d\n", listRows, listFiltered, shownRows, filteredRows);
        return 1;
    }
    std::printf("%d measurements of the family (%d of another), median of %d rounds\n", Rows, OtherRows, Rounds);
    report("frame shown", showOurs, showRaw, showKeys);
    report("sorted by a column", sortOurs, sortRaw, sortKeys);
    report("filter-bar filter", filterOurs, filterRaw, filterKeys);
    QList<double> startRatios;
    for (int i = 0; i < startFull.size(); ++i)
        startRatios << startFull[i] / startEmpty[i];
    std::printf("%-20s %d measurements %7.1f ms   empty %7.1f ms   ratio %.2f (target <= 1.5)\n",
                "main window shown", Rows + OtherRows, median(startFull) * 1000, median(startEmpty) * 1000,
                median(startRatios));
    return 0;
}
